// Stand-in for the game-1 scene tracker's kind query, which the title test
// calls; the scene module replaces this header and its .cpp.
#pragma once

#include <cstdint>

// The scene now showing: 0 none known, 2 the title screen, ...
uint32_t kd1_scenes_kind(void);
