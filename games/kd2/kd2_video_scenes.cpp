// Game 2's scene flags from 16 program counters of the game's own code (the
// retire hook calls the observer only at those), the producer epoch of the
// game's object update, and the title-screen test from VDP registers and
// VRAM. The observer runs on the game fiber between guest instructions; it
// only sets flags, which the producer reads on its next rows and frames.
#include "games/kd2/kd2_video.h"
#include "games/kd2/kd2_video_internal.h"
#include "runtime/cpu/glue.h"

namespace {

using kd2v::s;

// A new battle starts from no learned correction and no held frame.
void battle_reset(void) {
  s.heal_pending = 0;
  s.have_k = 0;
  s.held_valid = 0;
}

uint32_t vram_word(const GenesisVdp* vdp, uint32_t at) { return uint32_t(vdp->vram[at]) << 8 | vdp->vram[at + 1]; }

}  // namespace

void kd2_video_observe(uint32_t pc) {
  switch (pc) {
    case 0x003B64:
      s.briefing_scene = 1;
      s.title_sky = 0;
      break;
    case 0x003B66: s.briefing_scene = 0; break;
    case 0x003BB0:
      s.world_scene = 1;
      s.title_sky = s.actor_effect_active = s.pause_active = s.results_scene = s.briefing_scene = 0;
      battle_reset();
      break;
    case 0x003BB4:
    case 0x007308:
    case 0x00F728: s.world_scene = 0; break;
    case 0x003C70: s.results_scene = 1; break;
    case 0x003C78: s.results_scene = 0; break;
    case 0x00425C: s.pause_active = 1; break;
    case 0x004422: s.pause_active = 0; break;
    case 0x00734E:
      s.world_scene = 3;
      battle_reset();
      break;
    case 0x00C158: s.actor_effect_active = (g_ram[kd2v::RAM_MODAL] & kd2v::MODAL_BITS) == 0; break;
    case 0x00C298: s.actor_effect_active = 0; break;
    case 0x00F794: s.world_scene = 2; break;  // the demo keeps what it learned
    case 0x0146C0: s.producer_dirty_since_epoch = 1; break;
    case 0x015220:
      if (s.producer_dirty_since_epoch) ++s.producer_epoch;
      s.producer_dirty_since_epoch = 0;
      break;
    default: break;
  }
}

uint32_t kd2_video_producer_epoch(void) { return s.producer_epoch; }

uint32_t kd2_video_producer_dirty(void) { return s.producer_dirty_since_epoch; }

// Display on, no battle or briefing, plane B at $E000, planes 64 cells wide,
// and the title's name-table words and tile byte in VRAM.
int kd2_video_title_active(const GenesisVdp* vdp) {
  if (!vdp || !(vdp->regs[1] & 0x40) || s.world_scene != 0 || s.briefing_scene != 0) return 0;
  if ((vdp->regs[4] & 7) != 7 || (vdp->regs[16] & 3) != 1) return 0;
  constexpr uint32_t kTitleWords[] = {0xE580, 0xE5BE, 0xE5FE};
  for (uint32_t at : kTitleWords)
    if (vram_word(vdp, at) != 0x2075) return 0;
  return vdp->vram[0x0EA0] == 0x44;
}
