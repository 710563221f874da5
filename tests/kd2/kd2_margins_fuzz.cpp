// Random stored rows, VDP states, work RAM, scene flags and canvases (320..768
// x 224..480, any top) through the margins' choice and each treatment. Built
// with the sanitizers it finds reads outside the stored rows, VRAM or RAM and
// writes outside the canvas; the columns between the width and the pitch must
// keep their guard value. Arguments: the iteration count (CTest runs a short
// seeded one; run longer by hand) and an optional seed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "games/kd2/kd2_video.h"
#include "games/kd2/kd2_video_internal.h"
#include "games/kd2/kd2_wide_menu.h"
#include "runtime/cpu/glue.h"

namespace {

void vram16(GenesisVdp* vdp, uint32_t at, uint16_t v) {
  vdp->vram[at & 0xFFFF] = uint8_t(v >> 8);
  vdp->vram[(at + 1) & 0xFFFF] = uint8_t(v);
}

}  // namespace

int main(int argc, char** argv) {
  using kd2v::s;
  const long iterations = argc > 1 ? strtol(argv[1], nullptr, 10) : 100;
  std::mt19937 rng(argc > 2 ? uint32_t(strtoul(argv[2], nullptr, 10)) : 20261219u);
  static GenesisVdp vdp;
  constexpr uint32_t GUARD = 0x00ABCDEFu;
  const uint32_t palette[4] = {0xFF000000u, 0xFF003131u, 0xFF575731u, 0xFF005731u};
  unsigned seen[32] = {};
  kd2_video_reset();
  for (long it = 0; it < iterations; ++it) {
    for (uint8_t& b : vdp.vram) b = rng() % 4 ? 0 : uint8_t(rng());
    for (uint16_t& v : vdp.vsram) v = uint16_t(rng() & 0x07FF);
    for (uint8_t& r : vdp.regs) r = uint8_t(rng());
    if (rng() % 2) vdp.regs[4] = 7, vdp.regs[16] = 1, vdp.regs[2] = 0x30;
    // Now and then the words of a screen.
    switch (rng() % 5) {
      case 0: vram16(&vdp, 0xE000, 0x607D), vram16(&vdp, 0xE104, 0x6082), vram16(&vdp, 0xE106, 0x6083),
              vram16(&vdp, 0xEC84, 0x7082); break;
      case 1: for (uint32_t i = 0; i < 4; ++i) vram16(&vdp, 0xC000 + 2 * i, uint16_t(0x6075 + (i & 1)));
              vram16(&vdp, 0xC000 + 86, 0x6076); break;
      case 2: vram16(&vdp, 0xE000, 0x6075), vram16(&vdp, 0xE002, 0x6076), vram16(&vdp, 0xE004, 0x6075); break;
      default: break;
    }
    memset(g_ram, 0, GLUE_RAM_SIZE);
    for (int k = 0; k < 64; ++k) g_ram[rng() % GLUE_RAM_SIZE] = uint8_t(rng());
    if (rng() % 3 == 0) g_ram[0x0278] = 0, g_ram[0x0279] = 0xFF, g_ram[0x027A] = 0x02, g_ram[0x027B] = 0x92,
                        g_ram[0x0292] = 6;
    // Rows: noise, few colours, or a 112-column repeat.
    const int kind = int(rng() % 3);
    for (int y = 0; y < 224; ++y) {
      s.native_valid[y] = uint8_t(rng() % 16 != 0 || kind);
      for (int x = 0; x < 320; ++x)
        kd2v::native_image[y][x] = kind == 0 ? uint32_t(rng()) : kind == 1 ? palette[rng() % 4]
                                                                              : palette[((x % 112) ^ y) & 3];
    }
    const int width = 320 + int(rng() % 449), height = 224 + int(rng() % 257);
    const int top = int(rng() % uint32_t(height - 223)), pitch = width + int(rng() % 9);
    s.wide_w = rng() % 2 ? width : 398;
    for (int y = 0; y < 224; ++y) {
      s.wide_valid[y] = uint8_t(rng() % 2);
      for (int x = 0; x < 768; ++x) kd2v::wide_image[y][x] = palette[rng() % 4];
    }
    s.world_scene = int(rng() % 6) == 0 ? int(1 + rng() % 3) : 0;
    s.briefing_scene = rng() % 8 == 0;
    s.results_scene = rng() % 8 == 0;
    s.title_sky = rng() % 4 == 0;
    s.ready = int(rng() % 2);
    s.dialogue_hold = int(rng() % 121);
    s.background = palette[rng() % 4];
    for (uint32_t& b : kd2v::line_background) b = palette[rng() % 4];
    s.sky_base = uint32_t(rng());
    kd2_wide_menu_frame(&vdp);

    std::vector<uint32_t> canvas(size_t(pitch) * size_t(height), GUARD);
    for (int r = 0; r < height; ++r)
      for (int x = 0; x < width; ++x) canvas[size_t(r) * size_t(pitch) + size_t(x)] = uint32_t(rng()) | 0xFF000000u;
    const int which = int(rng() % 8);
    if (which == 0) {
      kd2v::fade_menu_edges(canvas.data(), pitch, width, height, top);
    } else if (which == 1) {
      kd2v::fill_menu_margins(&vdp, canvas.data(), pitch, width, height, top, rng() % 6);
    } else {
      kd2v::treat_margins(&vdp, canvas.data(), pitch, width, height, top);
      ++seen[kd2v::margin_treatment() & 31];
    }
    if (s.dialogue_hold < 0 || s.dialogue_hold > 120) {
      fprintf(stderr, "[kd2-margins-fuzz] iteration %ld: dialogue hold %d\n", it, s.dialogue_hold);
      return 1;
    }
    for (int r = 0; r < height; ++r)
      for (int x = width; x < pitch; ++x)
        if (canvas[size_t(r) * size_t(pitch) + size_t(x)] != GUARD) {
          fprintf(stderr, "[kd2-margins-fuzz] iteration %ld: column %d of row %d past width %d written\n", it, x, r,
                  width);
          return 1;
        }
  }
  printf("[kd2-margins-fuzz] %ld iterations; treatments:", iterations);
  for (int t = 0; t < 32; ++t)
    if (seen[t]) printf(" %d=%u", t, seen[t]);
  printf("\n");
  return 0;
}
