// Stand-in for the bio and stat overlay's observer, which the retire hook
// calls; the bio-overlay module replaces this header and its .cpp.
#pragma once

#include <cstdint>

// One of the game's creature-bio text routines is about to run at pc.
void kd2_bio_overlay_observe(uint32_t pc);
