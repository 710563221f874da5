// runtime_ui_imgui_shot under the virtual display: its PNG has the asked size
// and, probed by pixel, the section column and the page pane show the theme's
// panel colour over the window background exactly where the layout puts
// them, with the black display around the window. The pictures stay in the
// build tree for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "launcher/core/launcher_theme.h"
#include "tests/support/child_process.h"
#include "tests/support/stb_png_reader.h"

namespace {

struct Rgb {
  float r, g, b;
};

// c at alpha a over under.
Rgb over(const LauncherThemeColor& c, float a, Rgb under) {
  return {c.r * 255 * a + under.r * (1 - a), c.g * 255 * a + under.g * (1 - a), c.b * 255 * a + under.b * (1 - a)};
}

struct Png {
  int w = 0, h = 0;
  unsigned char* px = nullptr;
  explicit Png(const std::string& path) {
    int n = 0;
    px = stbi_load(path.c_str(), &w, &h, &n, 3);
  }
  ~Png() { stbi_image_free(px); }
  Rgb at(float x, float y) const {
    const unsigned char* p = px + (size_t(y) * size_t(w) + size_t(x)) * 3;
    return {float(p[0]), float(p[1]), float(p[2])};
  }
};

void expect_colour(const Png& png, float x, float y, Rgb want, const char* what) {
  const Rgb got = png.at(x, y);
  EXPECT_NEAR(got.r, want.r, 3.0f) << what << " at " << x << "," << y;
  EXPECT_NEAR(got.g, want.g, 3.0f) << what << " at " << x << "," << y;
  EXPECT_NEAR(got.b, want.b, 3.0f) << what << " at " << x << "," << y;
}

struct ShotCase {
  const char* name;
  int w, h;
  bool touch;
  float window_x;  // the window's left edge
  float padding;   // space_lg scaled
  float gap;       // space_sm scaled
  float sections;  // section column width
};

TEST(MenuImguiShotTest, ThePanesShowThePanelColourWhereTheLayoutPutsThem) {
  const float k = 92.0f / 44.0f;
  const ShotCase cases[] = {
      {"desktop_1280x720", 1280, 720, false, 250, 24, 8, 190},
      {"desktop_1024x600", 1024, 600, false, 122, 24, 8, 190},
      {"touch_1280x720", 1280, 720, true, 20, 24 * k, 8 * k, 280},
  };
  LauncherTheme t;
  launcher_theme_by_name(&t, "vask-ember");
  const Rgb black{0, 0, 0};
  const Rgb window = over(t.bg, 0.98f, black);
  const Rgb pane = over(t.panel, 0.96f, window);
  const std::filesystem::path dir = VASK_IMGUI_SHOT_DIR;
  std::filesystem::create_directories(dir);
  for (const ShotCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = (dir / (std::string(c.name) + ".png")).string();
    std::filesystem::remove(out);
    std::vector<std::string> args = {out, std::to_string(c.w) + "x" + std::to_string(c.h)};
    if (c.touch) args.push_back("touch");
    // X11 and Mesa keep allocations past exit.
    const ChildResult r = run_child(VASK_IMGUI_SHOT, args, {{"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const Png png(out);
    ASSERT_NE(png.px, nullptr);
    EXPECT_EQ(png.w, c.w);
    EXPECT_EQ(png.h, c.h);
    const float y = c.h / 2.0f;
    const float sections_x = c.window_x + c.padding;
    const float items_x = sections_x + c.sections + c.gap;
    expect_colour(png, c.window_x / 2, y, black, "display");
    expect_colour(png, c.window_x + c.padding / 2, y, window, "window padding");
    expect_colour(png, sections_x + c.padding / 2, y, pane, "section column");
    expect_colour(png, items_x - c.gap / 2, y, window, "gap between the panes");
    expect_colour(png, items_x + c.padding / 2, y, pane, "page pane");
    expect_colour(png, c.w - c.window_x / 2, y, black, "display");
  }
}

TEST(MenuImguiShotTest, BadArgumentsEndWithOneAndAMessage) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"out.png"},
      {"out.png", "640"},
      {"out.png", "640x"},
      {"out.png", "0x480"},
      {"out.png", "640x480", "wide"},
  };
  for (const auto& args : cases) {
    const ChildResult r = run_child(VASK_IMGUI_SHOT, args);
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("runtime_ui_imgui_shot: usage"), std::string::npos) << r.output;
  }
}

}  // namespace
