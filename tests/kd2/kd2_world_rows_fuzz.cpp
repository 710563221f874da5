// Random work RAM, VRAM, VDP registers and capture records through the battle
// rows' entry points: the producer's scanline (with its capture; on some
// rows the title screen with its logo parked, and the plane occupancy probe
// on), world_row with and without a record, and the sprite ownership walk. Built with the
// sanitizers it finds reads outside a buffer. Argument: the iteration count
// (CTest runs a short seeded one; run longer by hand).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "games/kd2/kd2_video.h"
#include "games/kd2/kd2_video_internal.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/game_video.h"
#include "runtime/machine/vdp_render.h"

namespace {

const uint32_t* fetch(void* context) { return static_cast<const uint32_t*>(context); }

}  // namespace

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? strtol(argv[1], nullptr, 10) : 100;
  std::mt19937 rng(argc > 2 ? uint32_t(strtoul(argv[2], nullptr, 10)) : 20261219u);
  static GenesisVdp vdp;
  static GvdpCapturedRow row;
  static uint32_t native[320], out[768];
  auto fill = [&](uint8_t* p, size_t n, int sparse) {
    for (size_t i = 0; i < n; ++i) p[i] = sparse && rng() % 4 ? 0 : uint8_t(rng());
  };
  unsigned composed = 0;
  kd2_video_reset();
  for (long it = 0; it < iterations; ++it) {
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
      kd2_video.scanline(&vdp, line, 320, out, width, fetch, native, &row);
      composed += kd2v::s.ready && !kd2v::s.rejected;
    }
    kd2v::ownership_walk();
    kd2v::capture(&vdp);
    kd2v::world_row(int(rng() % 480) - 128, width, nullptr, out);
    kd2v::world_row(int(rng() % 224), width, &row, out);
  }
  printf("kd2 world rows fuzz: %ld iterations, %u rows composed\n", iterations, composed);
  return 0;
}
