// Stand-in until the game-1 video producer lands: it watches nothing, keeps
// the language it is told and has no enhanced view.
#include "games/kd1/kd1_video_stub.h"

namespace {
int s_english;
}  // namespace

void kd1_video_reset(void) {}

void kd1_video_observe(uint32_t) {}

void kd1_video_set_english(int english) { s_english = english ? 1 : 0; }

int kd1_video_english(void) { return s_english; }

int kd1_video_enhanced(void) { return 0; }

void kd1_video_set_visor_offset_tiles(int32_t) {}
