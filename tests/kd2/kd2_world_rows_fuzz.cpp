// Random work RAM, VRAM, VDP registers and capture records through the battle
// rows' entry points: the producer's scanline (with its capture; on some
// rows the title screen with its logo parked, and the plane occupancy probe
// on), world_row with and without a record, and the sprite ownership walk;
// and every third iteration a whole frame of the battle fixture (its noise
// terrain, a random camera, plane and HUD side, world sprites in view)
// through scanline with the renderer's own capture records. Invariants: no
// call writes past the row's width; a composed row's world band equals the
// renderer's native pixels; at least a tenth of the rows are composed. Built
// with the sanitizers it finds reads outside a buffer. Arguments: the
// iteration count (CTest runs a short seeded one; run longer by hand) and
// the seed. Exit 1 on a broken invariant.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "games/kd2/kd2_video.h"
#include "games/kd2/kd2_video_internal.h"
#include "games/kd2/kd2_visor.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/game_video.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp_render.h"
#include "tests/kd2/kd2_battle_fixture.h"

namespace {

const uint32_t* fetch(void* context) { return static_cast<const uint32_t*>(context); }

enum : int { GUARD = 64 };
constexpr uint32_t SENTINEL = 0x5A5A5A5Au;
uint32_t out[768 + GUARD];

void guard(int width) {
  for (int x = width; x < 768 + GUARD; ++x) out[x] = SENTINEL;
}
bool guard_kept(int width) {
  for (int x = width; x < 768 + GUARD; ++x)
    if (out[x] != SENTINEL) return false;
  return true;
}

uint32_t colour(const GenesisVdp* vdp, uint8_t index) {
  const int mode = index & GVDP_INDEX_HIGHLIGHT ? GENESIS_DAC_HIGHLIGHT
                   : index & GVDP_INDEX_SHADOW  ? GENESIS_DAC_SHADOW
                                                : GENESIS_DAC_NORMAL;
  return genesis_dac_colors[mode][genesis_dac_index(vdp->cram[index & 0x3F])];
}

int broken(const char* what, long it, int line) {
  fprintf(stderr, "[kd2-world-rows-fuzz] iteration %ld line %d: %s\n", it, line, what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? strtol(argv[1], nullptr, 10) : 100;
  std::mt19937 rng(argc > 2 ? uint32_t(strtoul(argv[2], nullptr, 10)) : 20261219u);
  static GenesisVdp vdp;
  static GvdpCapturedRow row;
  static uint32_t native[320];
  auto fill = [&](uint8_t* p, size_t n, int sparse) {
    for (size_t i = 0; i < n; ++i) p[i] = sparse && rng() % 4 ? 0 : uint8_t(rng());
  };
  unsigned composed = 0, rows = 0;
  kd2_video_reset();
  for (long it = 0; it < iterations; ++it) {
    if (it % 3 == 2) {
      // A whole frame of the battle fixture.
      Kd2BattleSpec spec;
      spec.seed = rng();
      spec.terrain_a = rng() & 1;
      spec.plane_rows = rng() & 1 ? 64 : 32;
      spec.cell_x = int32_t(2 + rng() % 30);
      spec.cell_y = int32_t(2 + rng() % 30);
      spec.scroll_x = int32_t(rng() % 256) - 128;
      spec.scroll_y = int32_t(rng() % 128) - 64;
      if (rng() % 4 == 0) spec.shift_x = int32_t(rng() % 9) - 4;  // a prediction off now and then
      Kd2Battle b(spec);
      for (int n = 0; n < 8; ++n) {
        // World sprites: 4 x 4 cells, palette 1, tiles from $370.
        const int t = 0x370 + int(rng() % 0xF0);
        for (int k = 0; k < 16; ++k)
          for (int y = 0; y < 8; ++y) b.vdp.pattern_row(t + k, y, rng() & 0x77777777u);
        b.vdp.sprite(n, int(rng() % 400) - 40, int(rng() % 260) - 20, 4, 4, n < 7 ? n + 1 : 0,
                     uint16_t(0x2000 | t | (rng() & 0x9800)));
      }
      b.install_ram();
      g_ram[0x2A89] |= 0x08;  // no effects: random draw lists would own the sprites
      kd2v::s.world_scene = 1;
      kd2v::s.hud_on_left = 0;
      kd2v::s.visor_offset = int32_t(rng() % 13) - 6;
      kd2v::s.free_hud = int32_t(rng() & 1);
      kd2v::s.trace_enabled = 0;
      const int width = 321 + int(rng() % 448);
      Kd2VisorFrame f;
      kd2_visor_layout(width, kd2v::s.visor_offset, &f);
      for (int line = 0; line < 224; ++line) {
        const GvdpCapturedRow rec = b.capture(line);
        uint8_t idx[GVDP_ROW_MAX];
        gvdp_compose_captured(&rec, idx);
        for (int x = 0; x < 320; ++x) native[x] = colour(b.vdp.vdp, idx[rec.left_bar + uint32_t(x)]);
        guard(width);
        kd2_video.scanline(b.vdp.vdp, line, 320, out, width, fetch, native, &rec);
        if (!guard_kept(width)) return broken("scanline wrote past the row", it, line);
        ++rows;
        if (!kd2v::s.ready || kd2v::s.rejected) continue;
        ++composed;
        for (int x = 0; x < 216; ++x) {
          const int X = x + f.world_shift;
          if (X >= 0 && X < width && out[X] != native[x]) return broken("the band differs from the native row", it, line);
        }
      }
      continue;
    }
    fill(g_ram, GLUE_RAM_SIZE, int(it & 1));
    fill(reinterpret_cast<uint8_t*>(&vdp), offsetof(GenesisVdp, cmd_pending), int(it & 2));
    fill(reinterpret_cast<uint8_t*>(&row), sizeof row, 0);
    row.left_bar %= 600;
    row.display_enabled = 1;
    if (it % 3 == 0) {
      // A camera pointer, HUD words and planes that pass, so the rows are composed.
      g_ram[0x2A56] = 0x00;
      g_ram[0x2A57] = 0xFF;
      g_ram[0x2C08] &= 63;
      g_ram[0x2C09] &= 31;
      const uint32_t pair = g_ram[0x2A58] << 8 | g_ram[0x2A59];
      g_ram[pair] = uint8_t(1 + rng() % 33);
      g_ram[(pair + 1) & 0xFFFF] = uint8_t(1 + rng() % 33);
      const uint8_t hud[8] = {0xE0, 0x36, 0xE0, 0x04, 0x00, 0xD8, 0x00, 0x10};
      memcpy(g_ram + 0x2A5A, hud, 8);
      g_ram[0x0286] = 0;
      vdp.regs[2] = 0x30;
      vdp.regs[4] = 0x07;
      vdp.regs[16] = 0x01;
    }
    kd2v::s.world_scene = int32_t(rng() % 4);
    kd2v::s.visor_offset = int32_t(rng() % 13) - 6;
    kd2v::s.free_hud = int32_t(rng() & 1);
    kd2v::s.trace_enabled = it % 4 == 1 ? 2 : 0;
    if (it % 8 == 1) kd2v::s.probe_frames = 29;  // this frame is probed
    if (it % 5 == 2) {
      // The title screen with the logo's sprites 20 and 24 parked.
      kd2v::s.world_scene = 0;
      vdp.regs[1] |= 0x40;
      vdp.regs[4] |= 0x07;
      vdp.regs[16] = uint8_t((vdp.regs[16] & ~3) | 1);
      for (uint32_t at : {0xE580u, 0xE5BEu, 0xE5FEu}) vdp.vram[at] = 0x20, vdp.vram[at + 1] = 0x75;
      vdp.vram[0x0EA0] = 0x44;
      const uint32_t sat = (uint32_t(vdp.regs[5]) * 512) & 0xFFFF;
      const uint16_t attrs[2] = {0x24B5, 0x26D8};
      for (int k = 0; k < 2; ++k) {
        const uint32_t e = sat + 8 * (20 + 4 * uint32_t(k));
        vdp.vram[(e + 4) & 0xFFFF] = uint8_t(attrs[k] >> 8), vdp.vram[(e + 5) & 0xFFFF] = uint8_t(attrs[k]);
        vdp.vram[(e + 6) & 0xFFFF] = 0, vdp.vram[(e + 7) & 0xFFFF] = 60;
      }
    }
    for (int i = 0; i < 320; ++i) native[i] = rng();
    const int width = 321 + int(rng() % 448);
    for (int line : {0, 1, 7, 100, 215, 223}) {
      guard(width);
      kd2_video.scanline(&vdp, line, 320, out, width, fetch, native, &row);
      if (!guard_kept(width)) return broken("scanline wrote past the row", it, line);
      ++rows;
      composed += kd2v::s.ready && !kd2v::s.rejected;
    }
    kd2v::ownership_walk();
    kd2v::capture(&vdp);
    guard(width);
    kd2v::world_row(int(rng() % 480) - 128, width, nullptr, out);
    kd2v::world_row(int(rng() % 224), width, &row, out);
    if (!guard_kept(width)) return broken("world_row wrote past the row", it, -1);
  }
  printf("kd2 world rows fuzz: %ld iterations, %u of %u rows composed\n", iterations, composed, rows);
  if (iterations >= 3 && composed * 10 < rows) {
    fprintf(stderr, "[kd2-world-rows-fuzz] fewer than a tenth of the rows composed\n");
    return 1;
  }
  return 0;
}
