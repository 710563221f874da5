// Stand-in until the game-2 video producer lands: it watches nothing, never
// sees the title screen and draws no visor, so its options are not kept.
#include "games/kd2/kd2_video_stub.h"

void kd2_video_reset(void) {}

void kd2_video_observe(uint32_t) {}

int kd2_video_title_active(const GenesisMachine*) { return 0; }

void kd2_video_visor_offset(int32_t) {}

int kd2_video_free_hud(int32_t flag) { return flag != 0 ? 1 : 0; }
