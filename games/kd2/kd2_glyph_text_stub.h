// Stand-in for the glyph text cells' observer, which the retire hook calls;
// the glyph-text module replaces this header and its .cpp.
#pragma once

#include <cstdint>

// The game's glyph drawing routine is about to run at pc.
void kd2_glyph_text_observe(uint32_t pc);
