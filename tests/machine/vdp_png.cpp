// Renders a saved VDP state image to a PNG, so a person can look at what the
// scanline renderer draws.
//
//   vdp_png <state> <out.png> [--extra N] [--canvas N] [--black-bars] [--bgdiag]
//   vdp_png --synthetic <state>
//
// <state> is a raw GenesisVdp image (65,824 bytes), a raw machine block
// (90,624 bytes) or a machine state-file section (90,632 bytes); the VDP lies
// at offset 0 of each. Every output row is rendered (doubled in interlace
// mode 2) and mapped through the normal, shadow and highlight colour tables.
// --synthetic writes a small made-up scene that exercises both planes, the
// window, per-line scroll, sprites and shadow/highlight.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "runtime/machine/color_lut.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/vdp.h"
#include "runtime/machine/vdp_render.h"
#include "runtime/machine/vdp_render_internal.h"
#include "tests/machine/render_fixture.h"

namespace {

constexpr long kVdpImage = (long)sizeof(GenesisVdp), kMachineImage = MACHINE_IMAGE_SIZE,
               kMachineState = MACHINE_STATE_SIZE;

int usage() {
  std::fprintf(stderr,
               "usage: vdp_png <state> <out.png> [--extra N] [--canvas N] [--black-bars] [--bgdiag]\n"
               "       vdp_png --synthetic <state>\n");
  return 2;
}

int load_state(const char* path, GenesisVdp* vdp) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "vdp_png: cannot open %s\n", path);
    return 0;
  }
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (size != kVdpImage && size != kMachineImage && size != kMachineState) {
    std::fprintf(stderr,
                 "vdp_png: %s is %ld bytes; expected a VDP image (%ld), a machine block (%ld) "
                 "or a machine state section (%ld)\n",
                 path, size, kVdpImage, kMachineImage, kMachineState);
    std::fclose(f);
    return 0;
  }
  size_t got = std::fread(vdp, 1, sizeof *vdp, f);
  std::fclose(f);
  if (got != sizeof *vdp) {
    std::fprintf(stderr, "vdp_png: short read from %s\n", path);
    return 0;
  }
  // Host fields of a stored image are meaningless.
  std::memset(reinterpret_cast<uint8_t*>(vdp) + GVDP_HOST_FIELDS_OFFSET, 0, GVDP_HOST_FIELDS_SIZE);
  return 1;
}

int render_png(const GenesisVdp* source, const char* out_path) {
  auto vdp = std::make_unique<GenesisVdp>(*source);
  uint32_t palette[256];
  for (int i = 0; i < 64; ++i) {
    uint32_t c = genesis_dac_index(vdp->cram[i]);
    palette[i] = genesis_dac_colors[GENESIS_DAC_NORMAL][c];
    palette[64 + i] = genesis_dac_colors[GENESIS_DAC_SHADOW][c];
    palette[128 + i] = genesis_dac_colors[GENESIS_DAC_HIGHLIGHT][c];
  }
  for (int i = 192; i < 256; ++i) palette[i] = 0xFF000000u;
  const uint32_t* host = gvdp_host_palette();
  if (host) std::memcpy(palette + 193, host, 63 * sizeof(uint32_t));

  int height = gvdp_output_height(vdp.get());
  int width = gvdp_active_width(vdp.get());
  std::vector<uint8_t> rgb((size_t)width * (size_t)height * 3);
  uint8_t row[GVDP_ROW_MAX];
  for (int y = 0; y < height; ++y) {
    int w = gvdp_render_scanline(vdp.get(), y, row);
    for (int x = 0; x < width; ++x) {
      uint32_t argb = palette[x < w ? row[x] : 192];
      uint8_t* px = &rgb[((size_t)y * (size_t)width + (size_t)x) * 3];
      px[0] = (uint8_t)(argb >> 16);
      px[1] = (uint8_t)(argb >> 8);
      px[2] = (uint8_t)argb;
    }
  }
  if (!stbi_write_png(out_path, width, height, 3, rgb.data(), width * 3)) {
    std::fprintf(stderr, "vdp_png: cannot write %s\n", out_path);
    return 1;
  }
  std::printf("vdp_png: %s %dx%d (plane renderer %s)\n", out_path, width, height,
              gvdp_plane_implementation());
  return 0;
}

// ---- synthetic scene ------------------------------------------------------------

// A sprite pixel of a sprite w cells wide and h cells tall whose first
// pattern is `first` (patterns run down each column).
void sprite_pixel(RenderFixture& f, int first, int hcells, int x, int y, int colour) {
  int pattern = first + hcells * (x / 8) + y / 8;
  uint32_t a = (uint32_t)(pattern * f.pattern_bytes() + (y % 8) * 4 + (x % 8) / 2);
  uint8_t& b = f.vdp->vram[a];
  b = (x % 2) ? (uint8_t)((b & 0xF0) | colour) : (uint8_t)((b & 0x0F) | colour << 4);
}

// A 32 x 32 disc with a rim, colours `body` and `rim`.
void disc(RenderFixture& f, int first, int body, int rim) {
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      double d = std::hypot(x - 15.5, y - 15.5);
      if (d < 13.5) sprite_pixel(f, first, 4, x, y, body);
      else if (d < 15.5) sprite_pixel(f, first, 4, x, y, rim);
    }
  }
}

uint16_t rgb3(int r, int g, int b) { return (uint16_t)((b & 7) << 9 | (g & 7) << 5 | (r & 7) << 1); }

void build_scene(RenderFixture& f) {
  f.reg(12, 0x89);  // H40, shadow/highlight
  f.reg(11, 0x03);  // per-line horizontal scroll
  f.reg(7, 0x01);   // backdrop: palette 0 colour 1
  // Palette 0: sky blues; 1: ground; 2: sprite reds and yellows; 3: greys.
  for (int i = 1; i < 16; ++i) f.cram(i, rgb3(i / 3, 2 + i / 3, 7));
  const uint16_t ground[] = {0, rgb3(1, 4, 0), rgb3(2, 5, 0), rgb3(3, 6, 1), rgb3(4, 3, 1), rgb3(5, 4, 2),
                             rgb3(6, 6, 3), rgb3(2, 2, 1)};
  for (int i = 0; i < 8; ++i) f.cram(16 + i, ground[i]);
  const uint16_t warm[] = {0, rgb3(7, 1, 0), rgb3(7, 4, 0), rgb3(7, 7, 1), rgb3(4, 0, 0), rgb3(7, 7, 7)};
  for (int i = 0; i < 6; ++i) f.cram(32 + i, warm[i]);
  for (int i = 1; i < 14; ++i) f.cram(48 + i, rgb3(i / 2, i / 2, i / 2 + 1));

  // Patterns: 1-3 sky bands, 4 cloud, 5 grass, 6 earth, 7 brick, 8 HUD, 9 HUD mark.
  f.pattern_solid(1, 4);
  f.pattern_solid(2, 8);
  f.pattern_solid(3, 12);
  for (int y = 0; y < 8; ++y) {
    uint32_t row = 0;
    for (int x = 0; x < 8; ++x) {
      double d = std::hypot(x - 3.5, (y - 4.0) * 1.6);
      row = row << 4 | (d < 3.6 ? 15u : 0u);
    }
    f.pattern_row(4, y, row);
  }
  for (int y = 0; y < 8; ++y) f.pattern_row(5, y, y < 2 ? 0x33233323u : 0x12211221u);
  f.pattern_fill(6, 0x44544454u);
  for (int y = 0; y < 8; ++y) f.pattern_row(7, y, (y % 4 == 3) ? 0x77777777u : (y < 4 ? 0x66667666u : 0x76666666u));
  f.pattern_solid(8, 3);
  for (int y = 0; y < 8; ++y) f.pattern_row(9, y, (y > 1 && y < 6) ? 0x0DDDDDD0u : 0);

  // Both planes are high priority in their left 20 columns and low in the
  // rest, so shadow/highlight leaves the left part normal and darkens the
  // right. Plane B: sky bands and clouds.
  for (int cy = 0; cy < 32; ++cy) {
    for (int cx = 0; cx < 64; ++cx) {
      int band = cy < 8 ? 1 : cy < 15 ? 2 : 3;
      f.name(Plane::B, cx, cy, tile(band, 0, cx % 64 < 20));
    }
  }
  for (int cx = 3; cx < 64; cx += 9) f.name(Plane::B, cx, 4 + cx % 5, tile(4, 0, cx < 20));
  // Plane A: grass and earth from cell row 20, a brick pillar (high
  // priority) at cells 24-26.
  for (int cx = 0; cx < 64; ++cx) {
    f.name(Plane::A, cx, 20, tile(5, 1, cx < 20));
    for (int cy = 21; cy < 28; ++cy) f.name(Plane::A, cx, cy, tile(6, 1, cx < 20));
  }
  for (int cy = 9; cy < 20; ++cy)
    for (int cx = 24; cx < 27; ++cx) f.name(Plane::A, cx, cy, tile(7, 1, true));
  // Window: a HUD strip over the top two cell rows.
  f.reg(18, 0x02);
  for (int cx = 0; cx < 64; ++cx) {
    f.name(Plane::Window, cx, 0, tile(8, 3, true));
    f.name(Plane::Window, cx, 1, tile(cx % 4 == 1 ? 9 : 8, 3, true));
  }
  // Per-line scroll: plane B waves, plane A scrolls by 12.
  for (int line = 0; line < 224; ++line)
    f.hscroll(line, -12, (int)std::lround(6.0 * std::sin(line / 9.0)));

  // Sprites, all 4 x 4 cells: two balls, a shadow-operator disc (colour 15)
  // and a highlight-operator disc (colour 14) of palette 3.
  disc(f, 16, 2, 1);    // orange ball, red rim
  disc(f, 32, 3, 4);    // pale ball, dark red rim
  disc(f, 48, 15, 15);  // shadow operator
  disc(f, 64, 14, 14);  // highlight operator
  f.sprite(0, 60, 118, 4, 4, 1, tile(16, 2, true));   // high ball
  f.sprite(1, 190, 112, 4, 4, 2, tile(32, 2));        // low ball, half behind the pillar
  f.sprite(2, 66, 150, 4, 4, 3, tile(48, 3, true));   // shadow under the high ball
  f.sprite(3, 250, 40, 4, 4, 4, tile(16, 2));         // low ball in the darkened sky
  f.sprite(4, 100, 30, 4, 4, 0, tile(64, 3, true));   // highlight in the normal sky
}

int write_synthetic(const char* path) {
  RenderFixture f;
  build_scene(f);
  FILE* out = std::fopen(path, "wb");
  if (!out) {
    std::fprintf(stderr, "vdp_png: cannot create %s\n", path);
    return 1;
  }
  size_t put = std::fwrite(f.vdp, 1, sizeof *f.vdp, out);
  if (std::fclose(out) != 0 || put != sizeof *f.vdp) {
    std::fprintf(stderr, "vdp_png: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--synthetic") == 0) return write_synthetic(argv[2]);
  if (argc < 3 || argv[1][0] == '-') return usage();
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--black-bars") == 0) {
      gvdp_set_ws_bar_black(1);
    } else if (std::strcmp(argv[i], "--bgdiag") == 0) {
      gvdp_set_bgdiag(1);
    } else if ((std::strcmp(argv[i], "--extra") == 0 || std::strcmp(argv[i], "--canvas") == 0) &&
               i + 1 < argc) {
      char* end = nullptr;
      long v = std::strtol(argv[i + 1], &end, 10);
      if (!end || *end || v < 0 || v > 512) {
        std::fprintf(stderr, "vdp_png: bad value for %s: %s\n", argv[i], argv[i + 1]);
        return 2;
      }
      if (argv[i][2] == 'e') gvdp_set_ws_extra((int)v);
      else gvdp_set_ws_canvas((int)v);
      ++i;
    } else {
      return usage();
    }
  }
  auto vdp = std::make_unique<GenesisVdp>();
  if (!load_state(argv[1], vdp.get())) return 1;
  return render_png(vdp.get(), argv[2]);
}
