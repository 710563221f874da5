// Stand-in until the game-2 video producer lands: it watches nothing.
#include "games/kd2/kd2_video_stub.h"

void kd2_video_reset(void) {}

void kd2_video_observe(uint32_t) {}
