// The hub's settings run with the real launcher in an SDL window and renderer
// under the test display, each run a child process of this program over a
// settings.ini in a temporary folder: closing saves the file with the
// launcher skipped and the stored devices outside 1..3 as none, the window,
// renderer and renderer state come back as they were, the launcher drew its
// theme into the window, a save stopped by a file-size limit is reported
// and keeps the old file, the Mods page says of the language what the
// game programs' own launcher says in a build without the patch spans, and
// a switch it refuses names the feature and why, changing nothing.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hub/hub_settings_run.h"
#include "launcher/core/launcher_theme.h"
#include "runtime/host/app_config.h"
#include "runtime/host/input_map.h"
#include "tests/launcher/png_read.h"
#include "tests/support/child_process.h"

namespace {

std::string user_dir(void) {
  const char* dir = std::getenv("GENESIS_USER_DIR");
  return dir && dir[0] ? dir : "/tmp";
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool same_rect(const SDL_Rect& a, const SDL_Rect& b) { return SDL_RectEquals(&a, &b) == SDL_TRUE; }

bool near(const uint8_t* px, const LauncherThemeColor& c, int tol) {
  const float want[3] = {c.r * 255.0f, c.g * 255.0f, c.b * 255.0f};
  for (int k = 0; k < 3; ++k)
    if (std::abs(float(px[k]) - want[k]) > float(tol)) return false;
  return true;
}

// The child: one settings run of game 1 (HUB_SETTINGS_GAME 2: game 2) in a
// window of its own, with the renderer drawing into a texture under a
// viewport, clip, scale and colour of its own first.
TEST(HubSettingsWindow, ChildRun) {
  const char* settings = std::getenv("HUB_SETTINGS_PATH");
  if (!settings) GTEST_SKIP() << "run by the other cases";
  if (const char* limit = std::getenv("HUB_SETTINGS_FSIZE")) {
    signal(SIGXFSZ, SIG_IGN);
    const rlim_t bytes = rlim_t(std::atol(limit));
    struct rlimit r = {bytes, bytes};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &r), 0);
  }
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("hub", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 760, 440, 0);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  const uint32_t window_id = SDL_GetWindowID(window);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 64, 48);
  ASSERT_NE(target, nullptr) << SDL_GetError();
  ASSERT_EQ(SDL_SetRenderTarget(renderer, target), 0);
  const SDL_Rect viewport = {3, 4, 40, 30}, clip = {5, 6, 20, 10};
  SDL_RenderSetViewport(renderer, &viewport);
  SDL_RenderSetClipRect(renderer, &clip);
  SDL_RenderSetScale(renderer, 1.5f, 2.0f);
  SDL_SetRenderDrawColor(renderer, 12, 34, 56, 78);
  // As SDL reports them (under the scale).
  SDL_Rect viewport_before, clip_before;
  SDL_RenderGetViewport(renderer, &viewport_before);
  SDL_RenderGetClipRect(renderer, &clip_before);

  char out[8192] = "untouched";
  const char* game_text = std::getenv("HUB_SETTINGS_GAME");
  const int game = game_text && std::strcmp(game_text, "2") == 0 ? 2 : 1;
  const std::string cache = user_dir() + "/rom-Vaskorin" + std::to_string(game) + "AOT.cfg";
  const int result =
      vask_hub_settings_run(window, renderer, game, settings, cache.c_str(), "", out, sizeof out, nullptr);
  std::printf("result=%d rom=%s\n", result, out);

  EXPECT_EQ(SDL_GetWindowFromID(window_id), window);
  EXPECT_EQ(SDL_GetRenderer(window), renderer);
  EXPECT_EQ(SDL_GetRenderTarget(renderer), target);
  SDL_Rect r;
  SDL_RenderGetViewport(renderer, &r);
  EXPECT_TRUE(same_rect(r, viewport_before)) << r.x << "," << r.y << " " << r.w << "x" << r.h;
  SDL_RenderGetClipRect(renderer, &r);
  EXPECT_TRUE(SDL_RenderIsClipEnabled(renderer));
  EXPECT_TRUE(same_rect(r, clip_before)) << r.x << "," << r.y << " " << r.w << "x" << r.h;
  float sx = 0, sy = 0;
  SDL_RenderGetScale(renderer, &sx, &sy);
  EXPECT_EQ(sx, 1.5f);
  EXPECT_EQ(sy, 2.0f);
  uint8_t c[4] = {};
  SDL_GetRenderDrawColor(renderer, &c[0], &c[1], &c[2], &c[3]);
  EXPECT_EQ(c[0], 12);
  EXPECT_EQ(c[1], 34);
  EXPECT_EQ(c[2], 56);
  EXPECT_EQ(c[3], 78);
  SDL_DestroyTexture(target);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
}

class HubSettingsWindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    settings = user_dir() + "/settings.ini";
    app_config_defaults();
    input_map_init_defaults();
    g_input_map[0].device = 4;
    g_input_map[1].device = -1;
    g_app_config.widescreen = 1;
    g_app_config.skip_launcher = 0;
    ASSERT_EQ(app_config_save(settings.c_str()), 1);
  }
  ChildResult child(const std::string& script, const char* file_limit = nullptr, int game = 1) {
    std::vector<std::pair<std::string, std::string>> env = {{"HUB_SETTINGS_PATH", settings},
                                                            {"HUB_SETTINGS_GAME", std::to_string(game)},
                                                            {"REZ_SCRIPT", script},
                                                            {"MESA_SHADER_CACHE_DISABLE", "true"}};
    if (file_limit) env.emplace_back("HUB_SETTINGS_FSIZE", file_limit);
    return run_child("/proc/self/exe", {"--gtest_filter=HubSettingsWindow.ChildRun"}, env);
  }
  std::string settings;
};

TEST_F(HubSettingsWindowRun, ClosingSavesTheFileAndHandsTheWindowBack) {
  const std::string shot = user_dir() + "/settings-run.png";
  const ChildResult r = child("wait:3;shot:" + shot + ";quit");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("result=1 rom=\n"), std::string::npos) << r.output;

  const std::string saved = read_text(settings);
  EXPECT_NE(saved.find("[launcher]\nskip_launcher = 1\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("[input.p1]\ndevice = 0 "), std::string::npos) << saved;
  EXPECT_NE(saved.find("[input.p2]\ndevice = 0 "), std::string::npos) << saved;
  EXPECT_NE(saved.find("\nwidescreen = 1\n"), std::string::npos) << saved;

  // The launcher drew its theme's background into the window.
  int w = 0, h = 0;
  const std::vector<uint8_t> px = read_png_rgba(shot, &w, &h);
  ASSERT_GT(w, 0) << "no shot\n" << r.output;
  if (const char* keep = std::getenv("VASK_KEEP_TEST_WORK"); keep && keep[0])
    std::rename(shot.c_str(), (std::string(keep) + "/hub-settings-run.png").c_str());
  LauncherTheme theme{};
  launcher_theme_by_name(&theme, "vask");
  const float bg[3] = {theme.bg.r * 255.0f, theme.bg.g * 255.0f, theme.bg.b * 255.0f};
  const int corners[4][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
  for (const auto& corner : corners) {
    const uint8_t* p = px.data() + (size_t(corner[1]) * w + corner[0]) * 4;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(float(p[k]), bg[k], 1.01f) << corner[0] << "," << corner[1];
  }
}

TEST_F(HubSettingsWindowRun, AStoppedSaveIsReportedAndKeepsTheOldFile) {
  const std::string before = read_text(settings);
  ASSERT_GT(before.size(), 1024u);
  const ChildResult r = child("wait:3;quit", "1024");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("[hub] Could not save settings\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("result=2 "), std::string::npos) << r.output;
  EXPECT_EQ(read_text(settings), before);
}

// The Mods page's feature search also reads the features' status texts: in
// the 760 x 440 window the search field lies at (370..670, 198..230), the
// first group header of a non-empty list at y 126, and the first row's
// checkbox at (50..82, 156..190).
TEST_F(HubSettingsWindowRun, ModsPageSaysEnglishIsUnavailable) {
  struct Case {
    int game;
    const char* search;
    bool listed;
  };
  const Case cases[] = {
      {1, "english unavailable", true}, {1, "english (partial)", false}, {2, "english unavailable", true}};
  LauncherTheme theme{};
  launcher_theme_by_name(&theme, "vask");
  for (const Case& c : cases) {
    const std::string shot = user_dir() + "/mods.png";
    std::remove(shot.c_str());
    const ChildResult r = child(std::string("wait:3;view:mods;wait:4;click:520,214;wait:2;text:") + c.search +
                                    ";wait:4;shot:" + shot + ";quit",
                                nullptr, c.game);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    int w = 0, h = 0;
    const std::vector<uint8_t> px = read_png_rgba(shot, &w, &h);
    ASSERT_EQ(w, 760) << c.game << " " << c.search << "\n" << r.output;
    if (const char* keep = std::getenv("VASK_KEEP_TEST_WORK"); keep && keep[0])
      std::rename(shot.c_str(), (std::string(keep) + "/hub-mods-" + std::to_string(&c - cases) + ".png").c_str());
    auto at = [&](int x, int y) { return px.data() + (size_t(y) * size_t(w) + size_t(x)) * 4; };
    EXPECT_EQ(near(at(190, 126), theme.control_hover, 6), c.listed) << c.game << " " << c.search;
    // English cannot be chosen: its checkbox shows no mark.
    bool mark = false;
    for (int y = 156; y < 190 && !mark; ++y)
      for (int x = 50; x < 82 && !mark; ++x) mark = near(at(x, y), theme.accent, 40);
    EXPECT_FALSE(mark) << c.game << " " << c.search;
  }
}

// The ink of a one-line text in the box (x0, y0, w, h) of an RGBA picture:
// the pixels nearer the box's brightest colour than its top-left pixel,
// cut to their bounding box.
struct Ink {
  int w = 0, h = 0;
  std::vector<bool> on;
};

Ink ink_in(const std::vector<uint8_t>& px, int width, int x0, int y0, int w, int h) {
  auto lum = [&](int x, int y) {
    const uint8_t* p = px.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
  };
  const float bg = lum(x0, y0);
  float fg = bg;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) fg = std::max(fg, lum(x, y));
  int left = w, top = h, right = -1, bottom = -1;
  std::vector<bool> on(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (fg - bg < 40.0f || 2.0f * (lum(x0 + x, y0 + y) - bg) <= fg - bg) continue;
      on[size_t(y) * size_t(w) + size_t(x)] = true;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  Ink ink;
  if (right < 0) return ink;
  ink.w = right - left + 1;
  ink.h = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) ink.on.push_back(on[size_t(y) * size_t(w) + size_t(x)]);
  return ink;
}

// The share of want's ink pixels that line, whose start is laid over want
// at the best of a few small shifts, does not match.
double mismatch(const Ink& want, const Ink& line) {
  if (want.on.empty() || line.on.empty()) return 1.0;
  size_t inked = 0;
  for (bool b : want.on) inked += b;
  size_t best = want.on.size();
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      size_t wrong = 0;
      for (int y = 0; y < want.h; ++y)
        for (int x = 0; x < want.w; ++x) {
          const int lx = x + dx, ly = y + dy;
          const bool l =
              lx >= 0 && ly >= 0 && lx < line.w && ly < line.h && line.on[size_t(ly) * size_t(line.w) + size_t(lx)];
          wrong += l != want.on[size_t(y) * size_t(want.w) + size_t(x)];
        }
      best = std::min(best, wrong);
    }
  return double(best) / double(inked);
}

// Switches the Mods page cannot make (no controller connected to take a
// layout, no English in this build): the status line under the search field
// names the feature, the feature keeps its state, no controller file is
// written and the mod choices saved on closing are the ones there were. The
// search field holds the feature's label, so that the status line's start
// is compared with its ink: the field's text lies in (376..664, 202..226),
// the status line in (370..740, 238..262), the first row's checkbox at
// (50..82, 156..190) and "Disable all" at (567, 172).
TEST_F(HubSettingsWindowRun, ARefusedSwitchSaysWhichFeatureAndChangesNothing) {
  struct Case {
    const char* label;
    const char* press;
    bool ticked;
  };
  const Case cases[] = {{"Player 1 controller", "click:567,172", true},
                        {"English translation", "click:66,173", false}};
  LauncherTheme theme{};
  launcher_theme_by_name(&theme, "vask");
  const std::string controllers = user_dir() + "/vaskorin-controllers.ini";
  for (const Case& c : cases) {
    std::remove(controllers.c_str());
    const std::string shot = user_dir() + "/refused.png";
    std::remove(shot.c_str());
    // The mouse then leaves for the footer, so that no tooltip covers the line.
    const ChildResult r = child(std::string("wait:3;view:mods;wait:4;click:520,214;wait:2;text:") + c.label +
                                ";wait:4;" + c.press + ";wait:2;click:700,425;wait:4;shot:" + shot + ";quit");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    int w = 0, h = 0;
    const std::vector<uint8_t> px = read_png_rgba(shot, &w, &h);
    ASSERT_EQ(w, 760) << c.label << "\n" << r.output;
    if (const char* keep = std::getenv("VASK_KEEP_TEST_WORK"); keep && keep[0])
      std::rename(shot.c_str(), (std::string(keep) + "/hub-refused-" + std::to_string(&c - cases) + ".png").c_str());
    EXPECT_LT(mismatch(ink_in(px, w, 376, 202, 288, 24), ink_in(px, w, 370, 238, 370, 24)), 0.1) << c.label;
    auto at = [&](int x, int y) { return px.data() + (size_t(y) * size_t(w) + size_t(x)) * 4; };
    bool mark = false;
    for (int y = 156; y < 190 && !mark; ++y)
      for (int x = 50; x < 82 && !mark; ++x) mark = near(at(x, y), theme.accent, 40);
    EXPECT_EQ(mark, c.ticked) << c.label;
    EXPECT_FALSE(std::ifstream(controllers).good()) << c.label;
    EXPECT_NE(read_text(settings).find("[mods.diagnostics]\nenabled = 1\n"), std::string::npos) << c.label;
  }
}

}  // namespace
