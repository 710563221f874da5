// Game 1's HD title art with a synthetic title palette
// (kd1_title_reference_synth.cpp) and pictures the tests write themselves
// into assets/img/ beside the test program (the program folder the art reads
// from), over synthetic title VDP states.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "games/kd1/kd1_scenes.h"
#include "games/kd1/kd1_title_art.h"
#include "games/kd1/kd1_title_art_internal.h"
#include "games/kd1/kd1_video.h"
#include "runtime/host/game_video.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp_render.h"
#include "tests/machine/render_fixture.h"

namespace {

constexpr const char* kBackground = "kd1-title-background-512x288.png";
constexpr const char* kLogo = "vask-logo-v1.png";

std::filesystem::path asset_dir() {
  char* base = SDL_GetBasePath();
  std::filesystem::path dir = std::filesystem::path(base ? base : "") / "assets" / "img";
  SDL_free(base);
  std::filesystem::create_directories(dir);
  return dir;
}

// A w x h picture of one RGBA colour.
void write_png(const char* name, int w, int h, uint32_t rgba) {
  std::vector<uint8_t> px((size_t)w * (size_t)h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = (uint8_t)(rgba >> 24);
    px[i + 1] = (uint8_t)(rgba >> 16);
    px[i + 2] = (uint8_t)(rgba >> 8);
    px[i + 3] = (uint8_t)rgba;
  }
  ASSERT_TRUE(stbi_write_png((asset_dir() / name).c_str(), w, h, 4, px.data(), w * 4));
}

void remove_assets() {
  std::filesystem::remove(asset_dir() / kBackground);
  std::filesystem::remove(asset_dir() / kLogo);
}

uint32_t argb(uint16_t cram) { return genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(cram)]; }

// The game's title screen as the art identifies it: scene kind 2, a 64 x 32
// plane, plane A at $C000 with its two marker words.
struct Title {
  RenderFixture f;
  Title() {
    kd1_scenes_observe(0x01C9CE);
    f.name(Plane::A, 13, 3, 0x2102);
    f.name(Plane::A, 31, 17, 0x2262);
    for (int i = 0; i < 64; ++i) f.cram(i, (uint16_t)((i * 0x1A6) & 0xEEE));
  }
  ~Title() { kd1_scenes_reset(); }
};

class Kd1TitleArt : public ::testing::Test {
 protected:
  void SetUp() override {
    remove_assets();
    kd1::title_art::reload();
    kd1_title_art_geometry(224, 0, 224);
  }
  void TearDown() override {
    remove_assets();
    kd1::title_art::reload();
  }
};

// ---- Loading ----------------------------------------------------------------------------

TEST_F(Kd1TitleArt, LoaderAcceptsAndRefusesPictures) {
  struct Case {
    const char* what;
    const char* name;
    int w, h;  // w 0: a file cut in half; -1: a header of 0 x 0
    bool loaded;
  } cases[] = {
      {"background 512 x 288", kBackground, 512, 288, true},
      {"background 1920 x 1080", kBackground, 1920, 1080, true},
      {"background 1000 x 600 (aspect)", kBackground, 1000, 600, false},
      {"background 511 x 288", kBackground, 511, 288, false},
      {"logo 300 x 50", kLogo, 300, 50, true},
      {"logo 4097 wide", kLogo, 4097, 2, false},
      {"logo truncated", kLogo, 0, 0, false},
      {"logo 0 x 0", kLogo, -1, 0, false},
      {"logo missing", nullptr, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    remove_assets();
    kd1::title_art::reload();
    if (c.name && c.w > 0) write_png(c.name, c.w, c.h, 0x00EE00FFu);
    if (c.name && c.w < 0) {  // a PNG whose header says 0 x 0
      write_png(c.name, 4, 4, 0x00EE00FFu);
      std::fstream f(asset_dir() / c.name, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(16);
      const char zeros[8] = {};
      f.write(zeros, 8);
    }
    if (c.name && !c.w) {
      write_png(c.name, 64, 64, 0x00EE00FFu);
      const auto path = asset_dir() / c.name;
      std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int ready = kd1_title_art_logo_ready();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const int got = c.name && std::string(c.name) == kBackground ? kd1::title_art::background_present() : ready;
    EXPECT_EQ(got != 0, c.loaded);
  }
  // A failed load is not tried again, even once the picture is there.
  remove_assets();
  kd1::title_art::reload();
  EXPECT_EQ(kd1_title_art_logo_ready(), 0);
  write_png(kLogo, 224, 120, 0x00EE00FFu);
  EXPECT_EQ(kd1_title_art_logo_ready(), 0);
  kd1::title_art::reload();
  EXPECT_EQ(kd1_title_art_logo_ready(), 1);
}

TEST_F(Kd1TitleArt, PaletteMatchingAndBlend) {
  // Entries 17.. of the synthetic palette: red, green, blue, ...; 31 is 0.
  EXPECT_EQ(kd1_title_art_logo_nearest(0xFF0000), 17);
  EXPECT_EQ(kd1_title_art_logo_nearest(0x00F000), 18);
  EXPECT_EQ(kd1_title_art_logo_nearest(0x000000), 31);  // the empty entry
  EXPECT_EQ(kd1_title_art_nearest(0x0000FF, kd1_title_reference, 48, 16), 51);
  EXPECT_EQ(kd1_title_art_nearest(0x000000, kd1_title_reference, 48, 16), 48);  // first of equals
  EXPECT_EQ(kd1_title_art_alpha(0x000000, 0xFFFFFF, 0), 0xFF000000u);
  EXPECT_EQ(kd1_title_art_alpha(0x000000, 0xFFFFFF, 255), 0xFFFFFFFFu);
  EXPECT_EQ(kd1_title_art_alpha(0x000000, 0xFFFFFF, 999), 0xFFFFFFFFu);
  EXPECT_EQ(kd1_title_art_alpha(0x102030, 0x908070, 128), 0xFF505050u);
  EXPECT_EQ(kd1_title_art_alpha(0x000000, 0x0000FF, 128) & 0xFF, (255u * 128 + 127) / 255);
  EXPECT_EQ(kd1_title_art_band_offset(512, 288, 0, -32), 0);
  EXPECT_EQ(kd1_title_art_band_offset(512, 288, 513, -31), (1 * 512 + 1) * 4);
  EXPECT_EQ(kd1_title_art_band_offset(512, 288, 0, 0), -1);
  EXPECT_EQ(kd1_title_art_band_offset(512, 288, 0, -33), -1);
}

// ---- The title test ----------------------------------------------------------------------

TEST_F(Kd1TitleArt, IdentificationNeedsEachCondition) {
  Title t;
  EXPECT_EQ(kd1_title_art_identified(t.f.vdp), 1);
  const struct {
    const char* what;
    void (*spoil)(RenderFixture&);
  } cases[] = {
      {"scene", [](RenderFixture&) { kd1_scenes_observe(0x001950); }},
      {"plane size", [](RenderFixture& f) { f.reg(16, 0x11); }},
      {"interlace", [](RenderFixture& f) { f.reg(12, 0x83); }},
      {"display off", [](RenderFixture& f) { f.reg(1, 0x04); }},
      {"first marker", [](RenderFixture& f) { f.name(Plane::A, 13, 3, 0x2103); }},
      {"second marker", [](RenderFixture& f) { f.name(Plane::A, 31, 17, 0x0262); }},
  };
  for (const auto& c : cases) {
    Title fresh;
    c.spoil(fresh.f);
    EXPECT_EQ(kd1_title_art_identified(fresh.f.vdp), 0) << c.what;
  }
}

// ---- Rows ------------------------------------------------------------------------------------

TEST_F(Kd1TitleArt, LogoBlendsOverTheJapaneseLogoWhereNoSpriteCovers) {
  write_png(kLogo, 224, 120, 0x00EE0080u);  // green, half transparent: entry 18
  Title t;
  t.f.pattern_solid(300, 5);  // a Japanese logo tile
  t.f.pattern_solid(700, 6);  // another opaque tile
  for (int cx = 6; cx < 34; ++cx) t.f.name(Plane::A, cx, 4, tile(cx % 2 ? 300 : 700, 0));
  t.f.pattern_solid(900, 9);
  t.f.sprite(0, 64, 32, 1, 1, 0, tile(900, 1));  // covers x 64..71 of lines 32..39
  ASSERT_EQ(kd1_title_art_logo_ready(), 1);
  const uint32_t native = 0xFF123456u;
  std::vector<uint32_t> row(320, native);
  kd1_title_art_row(t.f.vdp, 34, row.data(), 320, 0, 1);
  const uint32_t logo = argb(t.f.vdp->cram[18]);
  const uint32_t bg = kd1_title_art_background_pixel(t.f.vdp, 58, 34);
  // Cell 7 (x 56..63) holds tile 300: the background under the logo.
  EXPECT_EQ(row[58], kd1_title_art_alpha(bg, logo, 0x80));
  // Cell 6 (x 48..55) tile 700: the native pixel under the logo.
  EXPECT_EQ(row[50], kd1_title_art_alpha(native, logo, 0x80));
  // Cell 8 (x 64..71) tile 700 under the sprite; cell 9 (72..79) tile 300 with no sprite.
  EXPECT_EQ(row[66], kd1_title_art_alpha(native, logo, 0x80));
  EXPECT_EQ(row[74], kd1_title_art_alpha(kd1_title_art_background_pixel(t.f.vdp, 74, 34), logo, 0x80));
  // Left of the box plane A is transparent: the background fill.
  EXPECT_EQ(row[40], kd1_title_art_background_pixel(t.f.vdp, 40, 34));
  EXPECT_NE(row[40], native);
  std::vector<uint32_t> japanese(320, native);
  kd1_title_art_row(t.f.vdp, 34, japanese.data(), 320, 0, 0);
  EXPECT_EQ(japanese[58], native) << "plane A opaque, no English: the native pixel";
  // A halved palette darkens the logo (the live CRAM).
  for (int i = 0; i < 64; ++i) t.f.cram(i, (uint16_t)((t.f.vdp->cram[i] >> 1) & 0x0EEE));
  std::vector<uint32_t> dark(320, native);
  kd1_title_art_row(t.f.vdp, 34, dark.data(), 320, 0, 1);
  EXPECT_EQ(dark[50], kd1_title_art_alpha(native, argb(t.f.vdp->cram[18]), 0x80));
  EXPECT_NE(dark[50], row[50]);
}

TEST_F(Kd1TitleArt, BackgroundAboveTheBandFollowsTheShift) {
  write_png(kBackground, 512, 288, 0x0000EEFFu);  // blue: entry 51
  Title t;
  t.f.cram(51, 0x0E00);
  kd1_title_art_geometry(270, 23, 224);  // 480 x 270: 23 rows below the band
  EXPECT_EQ(kd1_title_art_background_line(0), -23);
  EXPECT_EQ(kd1_title_art_background_line(-10), -33);
  // Rows above the plane's first row show the picture; lower ones plane B.
  EXPECT_EQ(kd1_title_art_background_pixel(t.f.vdp, -20, -10), argb(0x0E00));
  EXPECT_EQ(kd1_title_art_background_pixel(t.f.vdp, 100, 30), kd1_scenes_background(t.f.vdp, 100, 7));
  t.f.cram(51, 0x0600);  // the live CRAM
  EXPECT_EQ(kd1_title_art_background_pixel(t.f.vdp, -20, -10), argb(0x0600));
  kd1_title_art_geometry(700, 23, 224);  // out of range: no shift
  EXPECT_EQ(kd1_title_art_background_line(5), 5);
}

TEST_F(Kd1TitleArt, NativeOverlayWritesOnlyItsBoxAndRefusesBadPitches) {
  write_png(kLogo, 224, 120, 0xEE0000FFu);
  Title t;
  std::vector<uint32_t> frame(400 * 224, 0xFF0A0B0Cu);
  EXPECT_EQ(kd1_original_title_active(t.f.vdp, 1, 0), 1);
  EXPECT_EQ(kd1_original_title_active(t.f.vdp, 0, 0), 0);
  EXPECT_EQ(kd1_original_title_active(t.f.vdp, 1, 1), 0);
  for (int pitch : {1276, 1282, 9586984, 0}) EXPECT_EQ(kd1_original_title_render(t.f.vdp, frame.data(), 320, 224, pitch, 1, 0), 0) << pitch;
  EXPECT_EQ(kd1_original_title_render(t.f.vdp, frame.data(), 321, 224, 1600, 1, 0), 0);
  EXPECT_EQ(kd1_original_title_render(t.f.vdp, frame.data(), 320, 224, 1600, 1, 1), 0);
  for (uint32_t p : frame) ASSERT_EQ(p, 0xFF0A0B0Cu);
  ASSERT_EQ(kd1_original_title_render(t.f.vdp, frame.data(), 320, 224, 1600, 1, 0), 1);
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 400; ++x) {
      const bool box = y >= 24 && y < 144 && x >= 48 && x < 272;
      const uint32_t p = frame[(size_t)y * 400 + (size_t)x];
      if (box) ASSERT_EQ(p, argb(t.f.vdp->cram[17])) << x << "," << y;
      else ASSERT_EQ(p, 0xFF0A0B0Cu) << x << "," << y;
    }
}

// ---- The title through the video table --------------------------------------------------

const uint32_t* fetch_native(void* context) { return static_cast<const uint32_t*>(context); }

// The title state rendered by the renderer row by row, handed to kd1_video on
// a 480 x 270 canvas (band top 23) and completed; written as
// title/title_480x270.png beside the test, then probed.
TEST_F(Kd1TitleArt, TitleCanvasThroughTheVideoTableAsPng) {
  write_png(kBackground, 512, 288, 0x0000EEFFu);  // blue: entry 51
  write_png(kLogo, 224, 120, 0x00EE0080u);        // green, half transparent: entry 18
  Title t;
  t.f.cram(51, 0x0E00);
  t.f.pattern_solid(300, 5);  // a Japanese logo tile
  t.f.pattern_solid(700, 6);
  for (int cx = 6; cx < 34; ++cx) t.f.name(Plane::A, cx, 4, tile(cx % 2 ? 300 : 700, 0));
  t.f.pattern_solid(900, 9);
  t.f.sprite(0, 64, 32, 1, 1, 0, tile(900, 1));
  kd1_video_reset();
  kd1_video_observe(0x01C9CE);
  kd1_video_set_english(1);
  ASSERT_EQ(kd1_video.configure("fit"), 1);
  int cw = 0, ch = 0;
  ASSERT_EQ(kd1_video.canvas_geometry(1920, 1080, 320, 224, &cw, &ch), 4);
  ASSERT_EQ(cw, 480);
  ASSERT_EQ(ch, 270);
  std::vector<uint32_t> canvas((size_t)cw * (size_t)ch, 0);
  std::vector<std::vector<uint32_t>> natives(224, std::vector<uint32_t>(320));
  GvdpCapturedRow rec;
  for (int line = 0; line < 224; ++line) {
    ASSERT_EQ(gvdp_capture_presented_scanline(t.f.vdp, line, &rec), 320);
    uint8_t idx[GVDP_ROW_MAX];
    ASSERT_EQ(gvdp_compose_captured(&rec, idx), 320);
    for (int x = 0; x < 320; ++x) natives[(size_t)line][(size_t)x] = argb(t.f.vdp->cram[idx[x] & 63]);
    kd1_video.scanline(t.f.vdp, line, 320, &canvas[(size_t)(23 + line) * 480], 480, fetch_native,
                       natives[(size_t)line].data(), nullptr);
  }
  kd1_video.canvas_complete(t.f.vdp, canvas.data(), 480, 480, 270, 23, 224);

  const std::filesystem::path dir = std::filesystem::path(VASK_KD1_TEST_DIR) / "title";
  std::filesystem::create_directories(dir);
  std::vector<uint8_t> rgb(canvas.size() * 3);
  for (size_t i = 0; i < canvas.size(); ++i) {
    rgb[3 * i] = (uint8_t)(canvas[i] >> 16);
    rgb[3 * i + 1] = (uint8_t)(canvas[i] >> 8);
    rgb[3 * i + 2] = (uint8_t)canvas[i];
  }
  ASSERT_TRUE(stbi_write_png((dir / "title_480x270.png").c_str(), 480, 270, 3, rgb.data(), 480 * 3));

  auto at = [&](int nx, int line) { return canvas[(size_t)(23 + line) * 480 + (size_t)(80 + nx)]; };
  const uint32_t logo = argb(t.f.vdp->cram[18]);
  // The logo over a Japanese logo tile: blended over the background picture.
  EXPECT_EQ(at(58, 34), kd1_title_art_alpha(kd1_title_art_background_pixel(t.f.vdp, 58, 34), logo, 0x80));
  // Over the sprite the native pixel (the sprite) stays under the blend.
  EXPECT_EQ(natives[34][66], argb(t.f.vdp->cram[25]));
  EXPECT_EQ(at(66, 34), kd1_title_art_alpha(natives[34][66], logo, 0x80));
  // Above the band, at the canvas's top-left corner: the background picture.
  EXPECT_EQ(canvas[5 * 480], argb(0x0E00));
  kd1_video_set_english(0);
  kd1_video_reset();
}

// ---- Fuzz -------------------------------------------------------------------------------------

TEST_F(Kd1TitleArt, FuzzRandomVdpStates) {
  write_png(kLogo, 37, 301, 0x80808080u);
  write_png(kBackground, 1024, 576, 0x204060FFu);
  std::mt19937 rng(0x74697431);
  Title t;
  ASSERT_EQ(kd1_title_art_logo_ready(), 1);
  std::vector<uint32_t> row(769);
  for (int round = 0; round < 200; ++round) {
    uint8_t* raw = reinterpret_cast<uint8_t*>(t.f.vdp);
    for (size_t i = 0; i < offsetof(GenesisVdp, dma_read); ++i) raw[i] = (uint8_t)rng();
    if (round % 2) {
      t.f.reg(16, 0x01);
      t.f.reg(12, (uint8_t)(rng() & 0xF9));
      t.f.reg(1, 0x44);
      t.f.name(Plane::A, 13, 3, 0x2102);
      t.f.name(Plane::A, 31, 17, 0x2262);
    }
    kd1_title_art_geometry((int32_t)(rng() % 600), (int32_t)(rng() % 300) - 20, 224);
    (void)kd1_title_art_identified(t.f.vdp);
    for (int k = 0; k < 20; ++k)
      ASSERT_EQ(kd1_title_art_background_pixel(t.f.vdp, (int32_t)(rng() % 2000) - 1000, (int32_t)(rng() % 800) - 400) >> 24,
                0xFFu);
    const int32_t width = 1 + (int32_t)(rng() % 768);
    row[(size_t)width] = 0x5A5A5A5Au;
    kd1_title_art_row(t.f.vdp, (int32_t)(rng() % 600) - 200, row.data(), width, (int32_t)(rng() % 900) - 300,
                      (int)(rng() % 2));
    ASSERT_EQ(row[(size_t)width], 0x5A5A5A5Au);
  }
}

}  // namespace
