// Random VDP states, canvas widths, offsets, lines and margin modes through
// the widened menus: frame preparation, the edge pool, plane pixels and rows.
// Built with the sanitizers it finds reads outside VRAM or the row. Checks
// that a refused row is left alone and an accepted one is written exactly at
// its written positions, and that rows of plane B alone (modes 1 and 4,
// without shadow/highlight) show kd2_wide_menu_plane_pixel's pixels, which
// the row fetches a cell at a time. Arguments: the iteration count (CTest runs a short
// seeded one; run longer by hand) and an optional seed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "games/kd2/kd2_wide_menu.h"
#include "games/kd2/kd2_wide_menu_internal.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp.h"

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? strtol(argv[1], nullptr, 10) : 200;
  std::mt19937 rng(argc > 2 ? uint32_t(strtoul(argv[2], nullptr, 10)) : 20261219u);
  static GenesisVdp vdp;
  constexpr uint32_t SENTINEL = 0x00ABCDEFu;  // no ARGB colour the rows write (alpha 0)
  std::vector<uint32_t> row(800);
  unsigned drawn = 0, refused = 0, extended = 0;
  for (long it = 0; it < iterations; ++it) {
    // Sparse VRAM now and then, so occupancy runs and empty columns occur.
    const int sparse = int(rng() % 3);
    for (uint8_t& b : vdp.vram) b = sparse && rng() % (sparse == 1 ? 4 : 40) ? 0 : uint8_t(rng());
    for (uint16_t& c : vdp.cram) c = uint16_t(rng() & 0x0EEE);
    for (uint16_t& v : vdp.vsram) v = uint16_t(rng() & 0x07FF);
    for (uint8_t& r : vdp.regs) r = uint8_t(rng());
    if (rng() % 4) vdp.regs[12] |= 1;
    if (rng() % 4) vdp.regs[1] |= 0x40;
    // Now and then a plane with a dense run of columns and rows and empty
    // ones around it, so runs are extended.
    if (it % 3 == 0) {
      vdp.regs[16] = uint8_t(rng() % 2 ? 0x01 : 0x11);
      const uint32_t base = (uint32_t(rng() % 2 ? vdp.regs[4] : vdp.regs[2] >> 3) & 7) * 0x2000;
      const uint32_t rows = vdp.regs[16] == 0x11 ? 64 : 32, first = rng() % 64, count = 30 + rng() % 30;
      const uint32_t top = rng() % rows, height = rows / 2 + rng() % (rows / 2);
      for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < 64; ++c) {
          const bool on = (c + 64 - first) % 64 < count && (r + rows - top) % rows < height;
          const uint32_t at = (base + 2 * (c + 64 * r)) & 0xFFFF;
          vdp.vram[at] = on ? uint8_t(rng() | 1) : 0;
          vdp.vram[(at + 1) & 0xFFFF] = on ? uint8_t(rng()) : 0;
        }
    }
    kd2_wide_menu_set_sprite_gate(int(rng() % 2));
    // A few frames over moving sprites.
    const int frames = 1 + int(rng() % 3);
    for (int f = 0; f < frames; ++f) {
      for (int k = 0; k < 8; ++k) vdp.vram[(uint32_t(vdp.regs[5]) * 512 + rng() % 640) & 0xFFFF] = uint8_t(rng());
      kd2_wide_menu_frame(rng() % 16 ? &vdp : nullptr);
    }
    const uint32_t mode = rng() % 7;  // 6: a mode no caller passes
    kd2_wide_menu_margins(rng() % 8 ? &vdp : nullptr, mode);
    for (int k = 0; k < 16; ++k)
      kd2_wide_menu_plane_pixel(&vdp, int(rng() % 3), int32_t(rng()) >> (rng() % 32), int32_t(rng()) >> (rng() % 32));
    for (int k = 0; k < 6; ++k) {
      int32_t width = 300 + int32_t(rng() % 500), offset = int32_t(rng() % 500) - 20;
      if (k % 2) offset = width / 2 - 160;
      const int32_t line = int32_t(rng() % 700) - 300;
      const int margins_only = int(rng() % 2);
      std::fill(row.begin(), row.end(), SENTINEL);
      const int ok = kd2_wide_menu_row(&vdp, line, row.data(), width, offset, margins_only);
      for (int32_t p = 0; p < int32_t(row.size()); ++p) {
        const bool written = ok && p < width && (!margins_only || p < offset || p >= offset + 320);
        if ((row[size_t(p)] != SENTINEL) != written) {
          fprintf(stderr, "[kd2-wide-menu-fuzz] iteration %ld: position %d of a row %d wide at %d (%s)\n", it, p,
                  width, offset, ok ? "drawn" : "refused");
          return 1;
        }
      }
      const bool plane_b_only = (mode == KD2_WIDE_MENU_PLAIN || mode == KD2_WIDE_MENU_FRAMED) &&
                                !(vdp.regs[12] & 8) && (vdp.regs[1] & 0x40);
      for (int32_t p = 0; ok && plane_b_only && p < width; ++p) {
        if (margins_only && p >= offset && p < offset + 320) continue;
        const uint8_t b = kd2_wide_menu_plane_pixel(&vdp, 1, p - offset, line);
        const uint32_t index = b & 0x40 ? b & 0x3F : vdp.regs[7] & 0x3F;
        if (row[size_t(p)] != genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(vdp.cram[index])]) {
          fprintf(stderr, "[kd2-wide-menu-fuzz] iteration %ld: mode %u line %d position %d differs from the plane pixel\n",
                  it, mode, line, p);
          return 1;
        }
      }
      drawn += unsigned(ok);
      refused += unsigned(!ok);
    }
    extended += unsigned(kd2_wide_menu_extended());
    kd2_wide_menu_margins(nullptr, 0);
  }
  printf("[kd2-wide-menu-fuzz] %ld iterations, %u rows drawn, %u refused, %u frames extended\n", iterations, drawn,
         refused, extended);
  return 0;
}
