// The run loop under the test display on both back ends: the launcher's own
// OpenGL window on Mesa and a host's SDL window and renderer attached. A
// smoke run draws and presents exactly its frames; a scripted shot's corners
// are the theme's background on a flat and a non-flat theme.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_platform.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/screens/launcher_backend.h"
#include "tests/launcher/backend_counting.h"
#include "tests/launcher/platform_fixture.h"
#include "tests/launcher/png_read.h"
#include "tests/support/child_process.h"

namespace {

bool have_display() {
  const char* d = std::getenv("DISPLAY");
  if (!d || !d[0]) return false;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  SDL_Quit();
  return true;
}

enum class Path { own_window, attached };

const char* name(Path p) { return p == Path::own_window ? "own window" : "attached"; }

class BackendWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no display";
    g_presents = 0;
    g_on_present = nullptr;
  }
  void TearDown() override { g_on_present = nullptr; }

  // One run on the path with the theme; the run's result.
  int run(Path path, const char* theme_name, bool in_game = false) {
    LauncherPlatform p{};
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (path == Path::own_window) {
      launcher_platform_set_quit_sdl(true);
      EXPECT_TRUE(launcher_platform_open(&p, "backend test", 800, 500));
    } else {
      EXPECT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
      window = SDL_CreateWindow("host", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 500, 0);
      renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
      EXPECT_NE(renderer, nullptr) << SDL_GetError();
      EXPECT_TRUE(launcher_platform_attach_sdl2(&p, window, renderer));
    }
    if (!p.window) return -1;
    FerroxLauncherCIntegration integration{};
    integration.title = "Backend Window Test";
    integration.system_name = "SEGA GENESIS";
    integration.in_game = in_game;
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, &integration, nullptr);
    LauncherTheme theme{};
    launcher_theme_by_name(&theme, theme_name);
    const int result = launcher_backend_run(&p, model.get(), &theme);
    launcher_platform_close(&p);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return result;
  }
};

TEST_F(BackendWindowTest, SmokeRunPresentsExactlyItsFrames) {
  ScopedEnv smoke("REZ_SMOKE_FRAMES", "3");
  ScopedEnv script("REZ_SCRIPT", nullptr);
  for (Path path : {Path::own_window, Path::attached}) {
    for (bool in_game : {false, true}) {
      g_presents = 0;
      EXPECT_EQ(run(path, "vask", in_game), in_game ? 1 : 2) << name(path);
      EXPECT_EQ(g_presents, 3) << name(path) << " in game " << in_game;
    }
  }
}

// One scripted run per process (the script player keeps its place across
// the runs of a process): the child case runs the path and theme it is given.
TEST_F(BackendWindowTest, ScriptedShotChild) {
  const char* path = std::getenv("BACKEND_SHOT_PATH");
  const char* theme = std::getenv("BACKEND_SHOT_THEME");
  if (!path || !theme) GTEST_SKIP() << "run by ShotCornersAreTheThemeBackground";
  ScopedEnv smoke("REZ_SMOKE_FRAMES", nullptr);
  EXPECT_EQ(run(std::string(path) == "gl" ? Path::own_window : Path::attached, theme), 2);
}

TEST_F(BackendWindowTest, ShotCornersAreTheThemeBackground) {
  for (Path path : {Path::own_window, Path::attached}) {
    for (const char* theme : {"vask", "genesis"}) {
      const std::string tag = std::string(path == Path::own_window ? "gl_" : "sdl_") + theme;
      const std::string shot = fixture_path("shot_" + tag + ".png");
      const ChildResult child =
          run_child("/proc/self/exe", {"--gtest_filter=BackendWindowTest.ScriptedShotChild"},
                    {{"BACKEND_SHOT_PATH", path == Path::own_window ? "gl" : "sdl"},
                     {"BACKEND_SHOT_THEME", theme},
                     {"REZ_SCRIPT", "wait:2;shot:" + shot + ";quit"}});
      EXPECT_EQ(child.exit_code, 0) << tag << "\n" << child.output;
      int w = 0, h = 0;
      const std::vector<uint8_t> px = read_png_rgba(shot, &w, &h);
      ASSERT_GT(w, 0) << tag << ": no shot\n" << child.output;
      save_frame(("backend_" + tag + ".png").c_str(), w, h, px);
      LauncherTheme want{};
      launcher_theme_by_name(&want, theme);
      const float bg[3] = {want.bg.r * 255.0f, want.bg.g * 255.0f, want.bg.b * 255.0f};
      // On a theme with depth the window frame's backdrop lays its glow and
      // first scanline over the top edge: there only the bottom corners count.
      const int corners[4][2] = {{0, h - 1}, {w - 1, h - 1}, {0, 0}, {w - 1, 0}};
      for (const auto& c : corners) {
        if (!want.flat && c[1] == 0) continue;
        const uint8_t* p = px.data() + (size_t(c[1]) * w + c[0]) * 4;
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(float(p[k]), bg[k], 1.01f) << tag << " corner " << c[0] << "," << c[1] << " channel " << k;
      }
    }
  }
}

}  // namespace
