// Random font streams, plane-A name tables, VRAM and registers, work RAM
// and CPU registers through the host text layers: the font builder, the
// label search and repaint, the glyph text observer and the bio rows. Built
// with the sanitizers it finds reads outside an image, VRAM or work RAM.
// Invariant: a label or bio row writes nothing past the row's width.
// Arguments: the iteration count (CTest runs a short seeded one; run longer
// by hand) and the seed. Exit 1 on a broken invariant.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "games/kd2/kd2_bio_overlay.h"
#include "games/kd2/kd2_glyph_text.h"
#include "games/kd2/kd2_menu_labels.h"
#include "games/kd2/kd2_text_internal.h"
#include "runtime/cpu/glue.h"
#include "runtime/machine/vdp.h"
#include "tests/kd2/kd2_font_pack.h"

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? strtol(argv[1], nullptr, 10) : 200;
  std::mt19937 rng(argc > 2 ? uint32_t(strtoul(argv[2], nullptr, 10)) : 20261219u);
  static GenesisVdp vdp;
  std::vector<uint8_t> image = kd2_font_image();
  std::vector<uint8_t> raw = kd2_font_raw();
  raw.resize(kd2t::FONT_RAW, 0);
  kd2t::set_font_digest(kd2t::font_fnv1a64(raw.data(), raw.size()), 1);
  const std::vector<uint8_t> good = image;
  // Tables whose rows reach the ends of the image and of work RAM.
  kd2t::GlyphRomText rom[3] = {{0x000100, 38, 0, 6, {"AB#", "CD", "EF", "GH", "IJ", "KL"}},
                               {0x27FFB0, 38, 0, 1, {"END"}},
                               {0x010730, 20, 0, 1, {"FONT"}}};
  kd2t::GlyphRamText ram[2] = {{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 34, 2, -1, {"A#", "B#"}},
                               {{1, 0xFFFF, 2, 0xFFFF, 0xFFFF, 0xFFFF}, 3, 1, 5, {"C"}}};
  const kd2t::CreatureCopy copy[6] = {{"NAME", "A", "B", "C", "D"}, {"N2", "", "", "", ""}, {"N3", "", "", "", ""},
                                      {"N4", "", "", "", ""},       {"N5", "", "", "", ""}, {"N6", "", "", "", ""}};
  kd2t::set_tables(rom, 3, ram, 2);
  kd2t::set_copy(copy);
  kd2_menu_labels_set_english(1);
  enum : int { GUARD = 64 };
  constexpr uint32_t SENTINEL = 0xA5A5A5A5u;
  static uint32_t row[512 + GUARD];
  auto past_kept = [&](int width) {
    for (int x = width; x < 512 + GUARD; ++x)
      if (row[x] != SENTINEL) return false;
    return true;
  };
  unsigned fonts = 0, labels = 0;
  for (long it = 0; it < iterations; ++it) {
    // The font: our image with random bytes in the stream, or a random stream.
    image = good;
    const int mode = int(it % 3);
    for (uint32_t i = 0; i < (mode == 2 ? 600u : 4u); ++i)
      image[kd2t::FONT_TOTAL + (mode == 2 ? i : rng() % 2000)] = uint8_t(rng());
    memcpy(g_rom, image.data(), image.size());
    fonts += uint32_t(kd2_bio_overlay_load_font(image.data(), image.size()));
    uint8_t g[8];
    kd2_bio_overlay_font8(rng() % 256, g);

    // The labels on random VRAM, registers and scroll, with planted blocks.
    for (size_t i = 0; i < sizeof vdp.vram; ++i) vdp.vram[i] = uint8_t(rng());
    for (uint16_t& c : vdp.cram) c = uint16_t(rng() & 0x0EEE);
    for (uint16_t& v : vdp.vsram) v = uint16_t(rng() & 0x07FF);
    for (uint8_t& r : vdp.regs) r = uint8_t(rng());
    const uint32_t base = ((vdp.regs[2] >> 3) & 7) * 0x2000u;
    for (int k = 0; k < 6; ++k) {
      const uint32_t at = base + (rng() % 0x2000u & ~1u);
      const int w = (vdp.regs[16] & 3) == 3 ? 128 : (vdp.regs[16] & 3) == 1 ? 64 : 32;
      for (int i = 0; i < 6; ++i) {
        const uint32_t top = (at + uint32_t(2 * i)) & 0xFFFF, bottom = (top + uint32_t(2 * w)) & 0xFFFF;
        vdp.vram[top] = uint8_t((0x17F + i) >> 8 | (rng() & 0xF8));
        vdp.vram[(top + 1) & 0xFFFF] = uint8_t(0x17F + i);
        vdp.vram[bottom] = uint8_t((0x18F + i) >> 8 | (rng() & 0xF8));
        vdp.vram[(bottom + 1) & 0xFFFF] = uint8_t(0x18F + i);
      }
      const uint32_t m = (at - 2u * (1 + rng() % 14)) & 0xFFFF;
      vdp.vram[m] = 0x02, vdp.vram[(m + 1) & 0xFFFF] = 0x03;
      vdp.vram[(m + uint32_t(2 * w)) & 0xFFFF] = 0x02, vdp.vram[(m + uint32_t(2 * w) + 1) & 0xFFFF] = 0x13;
    }
    kd2_menu_labels_frame(&vdp);
    labels += uint32_t(kd2t::label_count);
    const int width = 1 + int(rng() % 512);
    for (int line = -2; line < 242; line += 1 + int(rng() % 3)) {
      for (int x = 0; x < width; ++x) row[x] = rng();
      for (int x = width; x < 512 + GUARD; ++x) row[x] = SENTINEL;
      kd2_menu_labels_row(&vdp, line, row, width, int(rng() % 200) - 100);
      kd2_bio_overlay_force(int(rng() % 8) - 1);
      kd2_bio_overlay_row(&vdp, line, row, width, int(rng() % 400) - 200);
      if (!past_kept(width)) {
        fprintf(stderr, "[kd2-text-fuzz] iteration %ld line %d: a row written past its width %d\n", it, line, width);
        return 1;
      }
    }

    // The glyph observer and the bio observer on random RAM and registers.
    for (size_t i = 0; i < GLUE_RAM_SIZE; ++i) g_ram[i] = uint8_t(rng() % 4 ? rng() % 3 : rng());
    for (int k = 0; k < 64; ++k) {
      for (uint32_t& a : g_cpu.a) a = rng();
      if (k & 1) g_cpu.a[0] = 0xFF0000u | (rng() & 0xFFFF);
      if (k & 2) g_cpu.a[1] = 0xFFFF00u | (rng() & 0xFF);
      if (k & 4) g_cpu.a[1] = rng() % 0x280000;
      kd2_glyph_text_observe(0x05B174);
      kd2_bio_overlay_observe(0x05D3D4 + (rng() % 4 == 0 ? 0 : 0x1A6));
      kd2_bio_overlay_observe(0x05D674);
    }
    if (it % 50 == 0) kd2_glyph_text_reset();
  }
  printf("kd2_text_fuzz: %ld iterations, %u fonts built, %u labels\n", iterations, fonts, labels);
  return 0;
}
