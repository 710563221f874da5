// The title palette of game 1's HD title art: game content, not part of this
// build, so the table is empty and the feature stays off.
#include "games/kd1/kd1_title_art.h"

const uint16_t kd1_title_reference[64] = {};
const uint32_t kd1_title_reference_count = 0;
