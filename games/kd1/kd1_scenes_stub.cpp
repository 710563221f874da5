// Stand-in until the game-1 scene tracker lands: no scene is known.
#include "games/kd1/kd1_scenes_stub.h"

uint32_t kd1_scenes_kind(void) { return 0; }
