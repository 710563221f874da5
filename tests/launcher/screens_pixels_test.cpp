// The shared widgets' pictures: drawn through SDL's software renderer into a
// surface, probed by pixel and written as PNG beside the test.
#include <SDL.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <string>

#include "launcher/core/fui_imgui_compat.h"
#include "tests/launcher/screens_test_support.h"

namespace {

// Renders the launcher's backdrop, state marks and text in single Dear ImGui frames and compares
// pixels read back from the surface with colours worked out from the theme. A test applies a theme
// and scale with screens_apply, calls draw, then probes through pixel. Theme colours are brought
// to the same 0 to 255 integers by rgb and mix, and near compares them within a tolerance per
// channel.
struct Rgb {
  int r, g, b;
};

class Pixels : public RendererContext {
 protected:
  void SetUp() override {
    RendererContext::SetUp();
    open_renderer(kW, kH);
  }
  // Draws one frame over a clear of magenta and writes it as name.png.
  void draw(const char* name, const std::function<void()>& body) {
    // Magenta makes a spot that nothing covered stand out, and the PNG is written before the
    // probes run, so it is there to look at when one fails.
    render(body, 255, 0, 255, VASK_SCREENS_SHOT_DIR, name);
  }
  Rgb pixel(int x, int y) const {
    const uint8_t* p = at(x, y);
    return {p[0], p[1], p[2]};
  }
  static Rgb rgb(const LauncherThemeColor& c) {
    return {int(std::lround(c.r * 255.0f)), int(std::lround(c.g * 255.0f)), int(std::lround(c.b * 255.0f))};
  }
  static Rgb mix(Rgb a, Rgb b, float t) {
    return {int(std::lround(a.r + (b.r - a.r) * t)), int(std::lround(a.g + (b.g - a.g) * t)),
            int(std::lround(a.b + (b.b - a.b) * t))};
  }
  static bool near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
  }
  static int sum(Rgb a) { return a.r + a.g + a.b; }

  static constexpr int kW = 320;
  static constexpr int kH = 300;
};

TEST_F(Pixels, BackdropWithDepthAndScanlines) {
  LauncherTheme genesis;
  launcher_theme_genesis(&genesis);
  ASSERT_FALSE(genesis.flat);
  ASSERT_TRUE(genesis.scanlines);
  g_th = &genesis;
  screens_apply(&genesis, 1.0f);
  draw("backdrop_genesis", [] { draw_crt_background(ImVec2(0, 0), ImVec2(float(kW), float(kH))); });

  const Rgb bg = rgb(genesis.bg), mid = rgb(genesis.bg_mid), accent = rgb(genesis.accent);
  // Rows 3k carry the scanlines; their soft edges may darken part of row
  // 3k + 1, so the gradient is probed on rows 3k + 2.
  const float glow_at_2 = 0.1f * genesis.accent.a * (1.0f - 2.5f / 90.0f);
  // Row 2 is sampled at its centre, 2.5 rows into a 90 row fade: with an accent alpha of 1 the
  // share is 0.1 * (1 - 2.5 / 90), about 0.097.
  EXPECT_TRUE(near(pixel(160, 2), mix(bg, accent, glow_at_2), 4));
  EXPECT_TRUE(near(pixel(160, 128), mid, 4));  // 42 % of 300 is row 126
  EXPECT_TRUE(near(pixel(160, 299), bg, 4));
  // Row 95 lies past the 90 row glow, so the gradient stands alone: 95.5 / 126 is about 0.76 of
  // the way from bg to mid.
  EXPECT_TRUE(near(pixel(160, 95), mix(bg, mid, 95.5f / 126.0f), 4));
  // Starts at 93 = 3 * 31, below the glow, and needs a scanline darker than both neighbours, which
  // a steady gradient cannot give.
  for (int y = 93; y < 297; y += 3) {
    EXPECT_LT(sum(pixel(100, y)), sum(pixel(100, y - 1))) << y;
    EXPECT_LT(sum(pixel(100, y)), sum(pixel(100, y + 1))) << y;
  }
}

TEST_F(Pixels, FlatBackdropIsOneColour) {
  screens_apply(&theme_, 1.0f);
  draw("backdrop_flat", [] { draw_crt_background(ImVec2(0, 0), ImVec2(float(kW), float(kH))); });
  const Rgb bg = rgb(theme_.bg);
  // A step of 7 rows lands on all three remainders of 3 (0, 7, 14), so a stray scanline would be
  // hit.
  for (int y = 0; y < kH; y += 7)
    for (int x = 0; x < kW; x += 11) ASSERT_TRUE(near(pixel(x, y), bg, 1)) << x << "," << y;
}

TEST_F(Pixels, StateMarksInTheirColours) {
  screens_apply(&theme_, 3.0f);
  ImGui::GetIO().FontGlobalScale = 1.0f;  // the atlas at full size: marks 54 high
  draw("state_marks", [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(kW), float(kH)));
    ImGui::Begin("marks", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetCursorScreenPos(ImVec2(20, 20));
    state_mark(true, &theme_);
    ImGui::SetCursorScreenPos(ImVec2(160, 20));
    state_mark(false, &theme_);
    ImGui::End();
  });
  const Rgb good = rgb(theme_.good), warn = rgb(theme_.warn);
  // Counts close matches in the 54 by 54 box at column x0; the boxes at 20 and 160 do not overlap,
  // so swapped marks show up as a wrong colour.
  auto count = [&](int x0, Rgb c) {
    int n = 0;
    for (int y = 20; y < 20 + 54; ++y)
      for (int x = x0; x < x0 + 54; ++x) n += near(pixel(x, y), c, 20);
    return n;
  };
  EXPECT_GT(count(20, good), 20);
  EXPECT_EQ(count(20, warn), 0);
  EXPECT_GT(count(160, warn), 20);
  EXPECT_EQ(count(160, good), 0);
}

TEST_F(Pixels, LatoTextAtTwiceTheScale) {
  screens_apply(&theme_, 2.0f);
  ImGui::GetIO().DisplaySize = ImVec2(kW / 2.0f, kH / 2.0f);
  ImGui::GetIO().DisplayFramebufferScale = ImVec2(2.0f, 2.0f);
  // 160 by 150 points times 2 fills the 320 by 300 surface; display size, framebuffer scale and
  // renderer scale have to agree.
  SDL_RenderSetScale(renderer_, 2.0f, 2.0f);
  draw("text_scale2", [&] {
    draw_crt_background(ImVec2(0, 0), ImGui::GetIO().DisplaySize);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("text", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    eyebrow_tracked("SETTINGS");
    ImGui::TextUnformatted("Vaskorin \xE2\x86\x92 \xE3\x81\x82\xE3\x81\x84");
    neon_cta("##play", "PLAY", ImVec2(110, 34), true, true);
    ImGui::End();
  });
  // The text's ink reaches the theme's text colour somewhere.
  const Rgb text = rgb(theme_.text);
  int inked = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) inked += near(pixel(x, y), text, 24);
  EXPECT_GT(inked, 30);
}

}  // namespace
