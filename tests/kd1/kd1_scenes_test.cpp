// Game 1's scene tracker and background readers against the VDP renderer:
// synthetic VDP states whose plane A is transparent at low priority and that
// have no sprites, so the renderer's native row is plane B over the backdrop.
// Rendering again with plane B scrolled by the widened distance puts the
// pixels the widened columns must show into the native columns. Each case's
// 398-wide rows are written as a PNG beside the test (scenes/<case>.png).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "games/kd1/kd1_scenes.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp_render.h"
#include "runtime/machine/vdp_render_internal.h"
#include "tests/machine/render_fixture.h"

namespace {

constexpr int kCanvas = 398;
constexpr int kD = (kCanvas - 320) / 2;  // 39
constexpr int kLines = 224;

// The scene's entry PC for each kind the rows serve.
uint32_t kind_pc(uint32_t kind) {
  switch (kind) {
    case 1: return 0x01C5A4;
    case 2: return 0x01C9CE;
    case 3: return 0x01E024;
    case 4: return 0x01D7B6;
    case 7: return 0x01BC04;
    case 5: return 0x001B38;
    case 6: return 0x001C40;
    default: return 0x001950;
  }
}

struct SceneGuard {
  explicit SceneGuard(uint32_t kind) { kd1_scenes_observe(kind_pc(kind)); }
  ~SceneGuard() { kd1_scenes_reset(); }
};

uint32_t lcg(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return s >> 8;
}

// The renderer's row as ARGB through the DAC tables (its own colour index).
std::vector<uint32_t> render_argb(GenesisVdp* vdp, int line) {
  uint8_t row[GVDP_ROW_MAX + 16];
  int w = gvdp_render_scanline(vdp, line, row);
  std::vector<uint32_t> out((size_t)w);
  for (int x = 0; x < w; ++x) {
    int i = row[x];
    int table = i < 64 ? GENESIS_DAC_NORMAL : i < 128 ? GENESIS_DAC_SHADOW : GENESIS_DAC_HIGHLIGHT;
    out[(size_t)x] = genesis_dac_colors[table][genesis_dac_index(vdp->cram[i & 63])];
  }
  return out;
}

// The renderer's plane-B layer bytes of a row (no host hooks are set).
std::vector<uint8_t> capture_plane_b(GenesisVdp* vdp, int line) {
  auto rec = std::make_unique<GvdpCapturedRow>();
  int w = gvdp_capture_scanline(vdp, line, rec.get());
  return std::vector<uint8_t>(rec->plane_b, rec->plane_b + w);
}

// A pixel byte as the renderer's layer keeps it: the palette only where opaque.
uint8_t as_layer(uint8_t pixel) { return (pixel & 0x40) ? pixel : (uint8_t)(pixel & 0x80); }

// Adds delta to plane B's horizontal scroll of every line.
void shift_plane_b(RenderFixture& f, int delta) {
  for (int i = 0; i < kLines; ++i) {
    uint32_t a = RenderFixture::kHscroll + (uint32_t)i * 4 + 2;
    int v = (f.vdp->vram[a] << 8 | f.vdp->vram[a + 1]) & 0x3FF;
    f.word(a, (uint16_t)((v + delta) & 0x3FF));
  }
}

void write_png(const std::string& name, const std::vector<uint32_t>& pixels, int w, int h) {
  std::filesystem::path dir = std::filesystem::path(VASK_KD1_TEST_DIR) / "scenes";
  std::filesystem::create_directories(dir);
  std::vector<uint8_t> rgb((size_t)w * (size_t)h * 3);
  for (size_t i = 0; i < (size_t)w * (size_t)h; ++i) {
    rgb[3 * i] = (uint8_t)(pixels[i] >> 16);
    rgb[3 * i + 1] = (uint8_t)(pixels[i] >> 8);
    rgb[3 * i + 2] = (uint8_t)pixels[i];
  }
  ASSERT_TRUE(stbi_write_png((dir / (name + ".png")).c_str(), w, h, 3, rgb.data(), w * 3)) << name;
}

// ---- Scene tracker ------------------------------------------------------------

TEST(Kd1Scenes, TrackerKindsByPc) {
  const struct {
    uint32_t pc, kind;
  } cases[] = {
      {0x01C5A4, 1}, {0x001950, 0}, {0x01C9CE, 2}, {0x01E024, 3}, {0x01CAF6, 2}, {0x01D7B6, 4},
      {0x01CB0C, 2}, {0x001B38, 5}, {0x001C40, 6}, {0x001B42, 5}, {0x01BC04, 7}, {0x001C44, 0},
  };
  kd1_scenes_reset();
  EXPECT_EQ(kd1_scenes_kind(), 0u);
  for (const auto& c : cases) {
    kd1_scenes_observe(c.pc);
    EXPECT_EQ(kd1_scenes_kind(), c.kind) << std::hex << c.pc;
    // PCs of no scene leave it (a neighbour, the effects' and map's PCs).
    for (uint32_t other : {c.pc + 2, 0x01C7D0u, 0x019980u, 0x0132D8u}) {
      kd1_scenes_observe(other);
      EXPECT_EQ(kd1_scenes_kind(), c.kind) << std::hex << other;
    }
  }
  kd1_scenes_reset();
  EXPECT_EQ(kd1_scenes_kind(), 0u);
}

// ---- Widened rows against the renderer ------------------------------------------

struct SceneCase {
  const char* name;
  uint32_t kind;
  uint8_t size;    // register 16
  uint8_t hmode;   // register 11 bits 0-1: 0 full, 2 cells, 3 lines
  bool shadow;     // register 12 bit 3
  int priority;    // 0 low, 1 high, 2 mixed
  int flips;       // bit 0 horizontal, bit 1 vertical, 4 mixed
};

// Plane B of random tiles; for the menu kinds one whose even tile rows
// repeat the first row's first 16 entries shifted by 7 a row pair and whose
// odd rows repeat the second row's first entry, so that the whole plane is
// the menu background the readers derive and the renderer draws the same.
void build_scene(RenderFixture& f, const SceneCase& c, uint32_t seed) {
  uint32_t s = seed;
  f.reg(16, c.size);
  f.reg(11, c.hmode);
  f.reg(12, (uint8_t)(0x81 | (c.shadow ? 0x08 : 0)));
  f.reg(7, (uint8_t)(lcg(s) & 0x3F));
  for (int i = 0; i < 64; ++i) f.cram(i, (uint16_t)lcg(s));
  for (int p = 1; p <= 8; ++p)
    for (int y = 0; y < 8; ++y) {
      uint32_t row = 0;
      for (int x = 0; x < 8; ++x) row = row << 4 | ((lcg(s) % 4) ? (lcg(s) & 15) : 0);
      f.pattern_row(p, y, row);
    }
  auto entry = [&]() {
    uint32_t r = lcg(s);
    bool prio = c.priority == 2 ? (r >> 3) & 1 : c.priority == 1;
    bool h = c.flips == 4 ? (r >> 5) & 1 : (c.flips & 1);
    bool v = c.flips == 4 ? (r >> 6) & 1 : (c.flips & 2);
    return tile(1 + (int)(r % 8), (int)(r >> 8) & 3, prio, h, v);
  };
  const int w = f.plane_cells_wide(Plane::B);
  const int code_h = (c.size >> 4) & 3;
  const int h = code_h == 1 ? 64 : code_h == 3 ? 128 : 32;
  const bool menu = c.kind == 3 || c.kind == 4;
  uint16_t first[16], odd = entry();
  for (uint16_t& e : first) e = entry();
  for (int cy = 0; cy < h; ++cy)
    for (int cx = 0; cx < w; ++cx)
      f.name(Plane::B, cx, cy, !menu ? entry() : (cy & 1) ? odd : first[(7 * (cy / 2) + cx) % 16]);
  const int full = (int)(lcg(s) & 0x3FF);
  for (int line = 0; line < kLines; ++line) f.hscroll(line, 0, c.hmode == 0 ? full : (int)(lcg(s) & 0x3FF));
  for (int i = 0; i < 40; ++i) f.vsram(i, (uint16_t)(lcg(s) & 0x7FF));
  f.vsram(0, 0);
}

const SceneCase kSceneCases[] = {
    {"full_64x32", 7, 0x01, 0, false, 0, 0},          {"cells_64x32", 7, 0x01, 2, false, 0, 0},
    {"lines_64x32", 7, 0x01, 3, false, 0, 0},         {"lines_32x32_title", 2, 0x00, 3, false, 0, 0},
    {"lines_128x32", 7, 0x03, 3, false, 2, 4},        {"full_32x64", 7, 0x10, 0, false, 0, 0},
    {"cells_64x64_title", 2, 0x11, 2, false, 2, 4},   {"lines_32x128", 7, 0x30, 3, false, 0, 4},
    {"hflip", 7, 0x01, 3, false, 0, 1},               {"vflip", 7, 0x01, 3, false, 0, 2},
    {"both_flips", 7, 0x01, 2, false, 1, 3},          {"high", 7, 0x01, 3, false, 1, 4},
    {"shadow_low", 7, 0x01, 3, true, 0, 4},           {"shadow_high", 7, 0x01, 3, true, 1, 0},
    {"shadow_mixed", 2, 0x01, 2, true, 2, 4},         {"menu3_lines", 3, 0x01, 3, false, 2, 4},
    {"menu4_cells_64x64_shadow", 4, 0x11, 2, true, 2, 4}, {"menu3_full_32x128", 3, 0x30, 0, false, 0, 4},
    {"menu4_lines_128x32", 4, 0x03, 3, true, 2, 0},
};

TEST(Kd1Scenes, WidenedColumnsAreThePlaneScrolledOn) {
  uint32_t seed = 1;
  for (const SceneCase& c : kSceneCases) {
    SCOPED_TRACE(c.name);
    RenderFixture f;
    build_scene(f, c, seed++);
    RenderFixture left, right;
    std::memcpy(left.vdp, f.vdp, sizeof *f.vdp);
    std::memcpy(right.vdp, f.vdp, sizeof *f.vdp);
    shift_plane_b(left, kD);    // native column c shows canvas x = c - 39
    shift_plane_b(right, -kD);  // native column c shows canvas x = c + 39
    SceneGuard scene(c.kind);
    const bool menu = c.kind == 3 || c.kind == 4;
    std::vector<uint32_t> picture((size_t)kCanvas * kLines);
    int mismatches = 0, layer_mismatches = 0;
    for (int line = 0; line < kLines; ++line) {
      std::vector<uint32_t> native = render_argb(f.vdp, line), l = render_argb(left.vdp, line),
                            r = render_argb(right.vdp, line);
      uint32_t* out = &picture[(size_t)line * kCanvas];
      ASSERT_EQ(kd1_scenes_row(f.vdp, line, native.data(), 320, out, kCanvas), 1);
      for (int i = 0; i < kCanvas; ++i) {
        int x = i - kD;
        uint32_t want = x < 0 ? l[(size_t)(x + kD)] : x < 320 ? native[(size_t)x] : r[(size_t)(x - kD)];
        bool same = out[i] == want && kd1_scenes_background(f.vdp, x, line) == want;
        if (!same && ++mismatches < 5) ADD_FAILURE() << "line " << line << " x " << x;
      }
      // The same pixels as plane bytes, against the renderer's plane-B layer.
      std::vector<uint8_t> nb = capture_plane_b(f.vdp, line), lb = capture_plane_b(left.vdp, line),
                           rb = capture_plane_b(right.vdp, line);
      for (int x = -kD; x < 320 + kD; ++x) {
        uint8_t want = x < 0 ? lb[(size_t)(x + kD)] : x < 320 ? nb[(size_t)x] : rb[(size_t)(x - kD)];
        uint8_t got = menu ? kd1_scenes_menu_background_b(f.vdp, x, line) : kd1_scenes_plane_b(f.vdp, x, line);
        bool same = as_layer(got) == want && ((got & 0x40) != 0) == ((got & 0x0F) != 0);
        if (!same && ++layer_mismatches < 5) ADD_FAILURE() << "layer line " << line << " x " << x;
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(layer_mismatches, 0);
    write_png(c.name, picture, kCanvas, kLines);
  }
}

// A 128 x 128 plane (no console supports it) at $E000: its name table runs
// past the top of VRAM and wraps to $0000, as the renderer's does. Plane A
// is as large and overlaps it, so the comparison is on plane-B bytes.
TEST(Kd1Scenes, PlaneOf128x128WrapsAtTheTopOfVram) {
  RenderFixture f;
  uint32_t s = 77;
  f.reg(16, 0x33);
  f.reg(11, 0x03);
  for (int p = 0x400; p < 0x408; ++p)
    for (int y = 0; y < 8; ++y) f.pattern_row(p, y, lcg(s) * 2654435761u);
  for (int cy = 0; cy < 128; ++cy)
    for (int cx = 0; cx < 128; ++cx) {
      uint32_t r = lcg(s);
      f.name(Plane::B, cx, cy, tile(0x400 + (int)(r % 8), (int)(r >> 4) & 3, (r >> 6) & 1, (r >> 7) & 1, (r >> 9) & 1));
    }
  for (int line = 0; line < kLines; ++line) f.hscroll(line, 0, (int)(lcg(s) & 0x3FF));
  f.vsram(1, 700);  // rows past 64 cells: the part that wraps
  RenderFixture left, right;
  std::memcpy(left.vdp, f.vdp, sizeof *f.vdp);
  std::memcpy(right.vdp, f.vdp, sizeof *f.vdp);
  shift_plane_b(left, kD);
  shift_plane_b(right, -kD);
  int mismatches = 0;
  for (int line = 0; line < kLines; line += 3) {
    std::vector<uint8_t> nb = capture_plane_b(f.vdp, line), lb = capture_plane_b(left.vdp, line),
                         rb = capture_plane_b(right.vdp, line);
    for (int x = -kD; x < 320 + kD; ++x) {
      uint8_t want = x < 0 ? lb[(size_t)(x + kD)] : x < 320 ? nb[(size_t)x] : rb[(size_t)(x - kD)];
      if (as_layer(kd1_scenes_plane_b(f.vdp, x, line)) != want && ++mismatches < 5)
        ADD_FAILURE() << "line " << line << " x " << x;
    }
  }
  EXPECT_EQ(mismatches, 0);
  int32_t px = -1, py = -1;
  ASSERT_EQ(kd1_scenes_plane_b_coordinates(f.vdp, 5, 100, &px, &py), 1);
  EXPECT_EQ(py, (100 + 700) % 1024);
  EXPECT_GE(py, 512) << "the name-table row lies past $FFFF";
}

// ---- Probes ---------------------------------------------------------------------

// Known tiles at known cells of a 64 x 32 plane with no scroll: canvas x = -8
// reads cell 63, x = 320 cell 40; flips reverse the halves of a tile.
TEST(Kd1Scenes, ProbesAtKnownCells) {
  RenderFixture f;
  f.reg(7, 0);
  f.cram(0, 0x0000);
  f.cram(1, 0x000E);   // red
  f.cram(2, 0x00E0);   // green
  f.cram(3, 0x0E00);   // blue
  f.cram(20, 0x0EEE);  // palette 1 colour 4: white
  f.pattern_solid(1, 1);
  f.pattern_fill(2, 0x22223333u);                                     // left half 2, right half 3
  for (int y = 0; y < 8; ++y) f.pattern_row(3, y, y < 4 ? 0x44444444u : 0x33333333u);  // top 4, bottom 3
  f.name(Plane::B, 63, 0, tile(1));
  f.name(Plane::B, 40, 0, tile(2, 0, false, true));
  f.name(Plane::B, 41, 0, tile(3, 1, false, false, true));
  SceneGuard scene(7);
  std::vector<uint32_t> native(320, 0xFF000000u), out((size_t)kCanvas);
  auto colour = [](uint16_t w) { return genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(w)]; };
  for (int line : {0, 3, 4, 7}) {
    ASSERT_EQ(kd1_scenes_row(f.vdp, line, native.data(), 320, out.data(), kCanvas), 1);
    for (int i = kD - 8; i < kD; ++i) EXPECT_EQ(out[(size_t)i], colour(0x000E)) << line << " " << i;
    EXPECT_EQ(out[(size_t)kD - 9], colour(0)) << "cell 62 is empty";
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(out[(size_t)(kD + 320 + k)], colour(0x0E00)) << "flipped: the right half first";
      EXPECT_EQ(out[(size_t)(kD + 324 + k)], colour(0x00E0));
    }
    // Vertical flip: the bottom rows (colour 3, palette 1: index 19 = black) first.
    uint32_t want = line < 4 ? colour(f.vdp->cram[19]) : colour(0x0EEE);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(out[(size_t)(kD + 328 + k)], want) << line;
  }
  EXPECT_EQ(kd1_scenes_plane_b(f.vdp, 320, 0), 0x40 | 3) << "colour 3, palette 0, opaque, low";
  EXPECT_EQ(kd1_scenes_plane_b(f.vdp, 328, 7), 0x40 | 0x10 | 4) << "palette 1";
}

// Two-cell vertical scroll: the widened columns take the first and the last
// column's value. Plane B's rows are uniform across, so the left widened
// columns match native column 0 and the right ones native column 319.
TEST(Kd1Scenes, TwoCellColumnsClampAtTheEdges) {
  RenderFixture f;
  f.reg(11, 0x04);
  uint32_t s = 5;
  for (int i = 0; i < 64; ++i) f.cram(i, (uint16_t)lcg(s));
  for (int p = 1; p <= 4; ++p)
    for (int y = 0; y < 8; ++y) f.pattern_row(p, y, 0x11111111u * (uint32_t)(1 + (p * 8 + y) % 15));
  for (int cy = 0; cy < 32; ++cy)
    for (int cx = 0; cx < 64; ++cx) f.name(Plane::B, cx, cy, tile(1 + cy % 4, cy / 8));
  for (int c = 0; c < 20; ++c) f.vsram(2 * c + 1, (uint16_t)(c * 13 + 5));
  SceneGuard scene(7);
  std::vector<uint32_t> out((size_t)kCanvas);
  int differ = 0;
  for (int line = 0; line < kLines; ++line) {
    std::vector<uint32_t> native = render_argb(f.vdp, line);
    ASSERT_EQ(kd1_scenes_row(f.vdp, line, native.data(), 320, out.data(), kCanvas), 1);
    for (int i : {0, 20, kD - 1}) EXPECT_EQ(out[(size_t)i], native[0]) << line << " " << i;
    for (int i : {kD + 320, kD + 330, kCanvas - 1}) EXPECT_EQ(out[(size_t)i], native[319]) << line << " " << i;
    differ += native[0] != native[319];
  }
  EXPECT_GT(differ, 100) << "the two columns' scrolls show different rows";
}

// The scroll table's row: the line clamped to 0..223; register 13's full
// byte wraps the table address at 64 KiB as the renderer's does.
TEST(Kd1Scenes, ScrollTableRowsAndAddress) {
  RenderFixture f;
  f.reg(11, 0x03);
  f.hscroll(0, 0, 100);
  f.hscroll(223, 0, 200);
  f.vsram(1, 0x7F0);  // 10 bits: $3F0
  int32_t px, py;
  ASSERT_EQ(kd1_scenes_plane_b_coordinates(f.vdp, 0, -5, &px, &py), 1);
  EXPECT_EQ(px, 512 - 100);
  EXPECT_EQ(py, (-5 + 0x3F0) % 256);
  ASSERT_EQ(kd1_scenes_plane_b_coordinates(f.vdp, 10, 300, &px, &py), 1);
  EXPECT_EQ(px, 512 - 190);
  f.reg(11, 0x02);  // cells: line 13 reads the entry of line 8
  f.hscroll(8, 0, 7);
  ASSERT_EQ(kd1_scenes_plane_b_coordinates(f.vdp, 0, 13, &px, &py), 1);
  EXPECT_EQ(px, 512 - 7);
  f.reg(13, 0xFF);  // $3FC00 wraps to $FC00
  f.word(0xFC02, 33);
  f.reg(11, 0x00);
  ASSERT_EQ(kd1_scenes_plane_b_coordinates(f.vdp, -1, 0, &px, &py), 1);
  EXPECT_EQ(px, 512 - 34);
}

// ---- Row rules ------------------------------------------------------------------

// The native row lands at column (canvas_w - 320) / 2; kinds 3 and 4 copy
// 312 pixels and keep the widened background under the last 8.
TEST(Kd1Scenes, NativeRowAtItsColumn) {
  RenderFixture f;
  build_scene(f, SceneCase{"", 7, 0x01, 3, false, 2, 4}, 9);
  std::vector<uint32_t> native(320);
  for (int i = 0; i < 320; ++i) native[(size_t)i] = 0x7F000000u | (uint32_t)i;
  for (uint32_t kind : {2u, 3u, 4u, 7u, 1u}) {
    SCOPED_TRACE(kind);
    SceneGuard scene(kind);
    for (int canvas : {320, 321, kCanvas, 768}) {
      int d = (canvas - 320) / 2;
      std::vector<uint32_t> out((size_t)canvas, 0x12345678u);
      ASSERT_EQ(kd1_scenes_row(f.vdp, 50, native.data(), 320, out.data(), canvas), 1);
      int copied = (kind == 3 || kind == 4) ? 312 : 320;
      for (int k = 0; k < copied; ++k) ASSERT_EQ(out[(size_t)(d + k)], native[(size_t)k]) << canvas << " " << k;
      for (int k = copied; k < 320; ++k)
        EXPECT_EQ(out[(size_t)(d + k)], kd1_scenes_background_for(kind, f.vdp, k, 50)) << canvas << " " << k;
      for (int i = 0; i < canvas; ++i) EXPECT_NE(out[(size_t)i], 0x12345678u) << canvas << " " << i;
    }
  }
}

// Kind 1: every widened column is the backdrop colour, shadow mode or not.
TEST(Kd1Scenes, BackdropSceneIsAllBackdrop) {
  RenderFixture f;
  build_scene(f, SceneCase{"", 7, 0x01, 3, true, 0, 0}, 11);
  f.reg(7, 0x25);
  uint32_t backdrop = genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(f.vdp->cram[0x25])];
  SceneGuard scene(1);
  std::vector<uint32_t> native(320, 0xFF0000FFu), out((size_t)kCanvas);
  std::vector<uint32_t> picture;
  for (int line = 0; line < kLines; ++line) {
    ASSERT_EQ(kd1_scenes_row(f.vdp, line, native.data(), 320, out.data(), kCanvas), 1);
    for (int i = 0; i < kCanvas; ++i)
      ASSERT_EQ(out[(size_t)i], (i >= kD && i < kD + 320) ? 0xFF0000FFu : backdrop) << line << " " << i;
    picture.insert(picture.end(), out.begin(), out.end());
  }
  EXPECT_EQ(kd1_scenes_background(f.vdp, -100, -100), backdrop);
  write_png("backdrop_kind1", picture, kCanvas, kLines);
}

// No row for the other kinds, another native width, a narrow canvas or a
// missing argument; out stays as it was.
TEST(Kd1Scenes, RowRefusals) {
  RenderFixture f;
  std::vector<uint32_t> native(320, 1), out((size_t)kCanvas, 0xABu);
  for (uint32_t kind : {0u, 5u, 6u}) {
    SceneGuard scene(kind);
    EXPECT_EQ(kd1_scenes_row(f.vdp, 0, native.data(), 320, out.data(), kCanvas), 0) << kind;
  }
  SceneGuard scene(7);
  EXPECT_EQ(kd1_scenes_row(f.vdp, 0, native.data(), 256, out.data(), kCanvas), 0);
  EXPECT_EQ(kd1_scenes_row(f.vdp, 0, native.data(), 320, out.data(), 319), 0);
  EXPECT_EQ(kd1_scenes_row(nullptr, 0, native.data(), 320, out.data(), kCanvas), 0);
  EXPECT_EQ(kd1_scenes_row(f.vdp, 0, nullptr, 320, out.data(), kCanvas), 0);
  EXPECT_EQ(kd1_scenes_row(f.vdp, 0, native.data(), 320, nullptr, kCanvas), 0);
  for (uint32_t v : out) ASSERT_EQ(v, 0xABu);
  EXPECT_EQ(kd1_scenes_background_for(7, nullptr, 0, 0), 0u);
}

// An invalid plane size (code 2) or interlace mode 2: no plane pixel, the
// backdrop in the widened columns (shadowed in shadow/highlight mode).
TEST(Kd1Scenes, InvalidPlaneGivesTheBackdrop) {
  const struct {
    uint8_t r16, r12;
    int table;
  } cases[] = {{0x02, 0x81, GENESIS_DAC_NORMAL}, {0x20, 0x81, GENESIS_DAC_NORMAL},
               {0x01, 0x87, GENESIS_DAC_NORMAL}, {0x02, 0x89, GENESIS_DAC_SHADOW}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.r16) << " " << int(c.r12));
    RenderFixture f;
    build_scene(f, SceneCase{"", 7, 0x01, 3, false, 1, 0}, 13);
    f.reg(16, c.r16);
    f.reg(12, c.r12);
    int32_t px = 0, py = 0;
    EXPECT_EQ(kd1_scenes_plane_b_coordinates(f.vdp, 0, 0, &px, &py), 0);
    EXPECT_EQ(kd1_scenes_plane_b(f.vdp, -3, 10), 0);
    EXPECT_EQ(kd1_scenes_menu_background_b(f.vdp, -3, 10), 0);
    uint32_t backdrop = genesis_dac_colors[c.table][genesis_dac_index(f.vdp->cram[f.vdp->regs[7] & 0x3F])];
    SceneGuard scene(3);
    std::vector<uint32_t> native(320, 5), out((size_t)kCanvas);
    ASSERT_EQ(kd1_scenes_row(f.vdp, 10, native.data(), 320, out.data(), kCanvas), 1);
    EXPECT_EQ(out[0], backdrop);
    EXPECT_EQ(out[kCanvas - 1], backdrop);
  }
}

}  // namespace
