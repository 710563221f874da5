// Stand-in until the game-1 video producer lands: it passes the PCs and the
// reset on to the scene tracker and the intro fade (the first thing the
// producer's own observer does), keeps the language it is told and has no
// enhanced view.
#include "games/kd1/kd1_video_stub.h"

#include "games/kd1/kd1_effects.h"
#include "games/kd1/kd1_scenes.h"

namespace {
int s_english;
}  // namespace

void kd1_video_reset(void) {
  kd1_scenes_reset();
  kd1_intro_fade_reset();
}

void kd1_video_observe(uint32_t pc) {
  kd1_scenes_observe(pc);
  kd1_intro_fade_observe(pc);
}

void kd1_video_set_english(int english) { s_english = english ? 1 : 0; }

int kd1_video_english(void) { return s_english; }

int kd1_video_enhanced(void) { return 0; }

void kd1_video_set_visor_offset_tiles(int32_t) {}
