// The launcher entry in its own OpenGL window on a real display (Xvfb with
// Mesa's software rasteriser; skipped without one), over a scripted run loop:
// "launcher-window.ini" as a table of texts to window sizes and the file
// written back, where the file lies beside settings_path, a resized window
// remembered, the entry without an integration record, and SDL left running
// or shut down by the preserve switch.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/launcher_pickers.h"
#include "tests/launcher/entry_backend.h"
#include "tests/launcher/entry_support.h"

namespace {

std::string written(int w, int h) {
  return "# Launcher dimensions in logical UI units.\nlogical_width=" + std::to_string(w) +
         "\nlogical_height=" + std::to_string(h) + "\n";
}

bool have_display() {
  const char* d = getenv("DISPLAY");
  if (!d || !d[0]) return false;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  SDL_Quit();
  return true;
}

// Runs in its own working folder; the usable bounds are forced large, so the
// window opens at the requested size (REZ_FORCE_USABLE_BOUNDS in the
// program's environment).
class OwnWindowEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no display";
    g_entry_backend = EntryBackend{};
    dir_ = entry_case_dir();
    std::filesystem::create_directories(dir_ + "/cwd");
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_ + "/cwd");
    settings_path_ = dir_ + "/settings.ini";
    in_.system_name = "SEGA GENESIS";
    in_.settings_path = settings_path_.c_str();
  }
  void TearDown() override {
    g_entry_backend = EntryBackend{};
    ferrox_launcher_set_preserve_sdl(0);
    SDL_Quit();
    if (!old_cwd_.empty()) std::filesystem::current_path(old_cwd_);
  }
  int run(FerroxLauncherCIntegration* in) {
    return ferrox_launcher_run_window("Entry test", &settings_, in, nullptr, nullptr, nullptr, 0);
  }

  std::string dir_, settings_path_;
  std::filesystem::path old_cwd_;
  FerroxLauncherCIntegration in_ = {};
  FerroxLauncherCSettings settings_ = {};
};

TEST_F(OwnWindowEntry, WindowSizeFileToTheWindowAndBack) {
  struct Case {
    const char* name;
    const char* text;  // null: no file
    int w, h;
  } cases[] = {
      {"no file", nullptr, 1100, 880},
      {"both valid", "logical_width=1300\nlogical_height=900\n", 1300, 900},
      {"width below the range", "logical_width=199\nlogical_height=900\n", 1100, 880},
      {"width above the range", "logical_width=16385\nlogical_height=900\n", 1100, 880},
      {"width followed by a letter", "logical_width=1100x\nlogical_height=900\n", 1100, 880},
      {"width overflows", "logical_width=99999999999999999999999\nlogical_height=900\n", 1100, 880},
      {"no digit", "logical_width=\nlogical_height=900\n", 1100, 880},
      {"blanks and a CR LF after the number", "logical_width=1100 \r\nlogical_height=900\t \n", 1100, 900},
      {"the last line of each kind wins", "logical_width=1000\nlogical_height=700\nlogical_width=1200\n", 1200, 700},
      {"an invalid last line", "logical_width=1200\nlogical_height=700\nlogical_width=12a\n", 1100, 880},
      {"only lines that begin with the key", "# c\n logical_width=1200\nlogical_height=700\n", 1100, 880},
      {"the range's low end, no final line feed", "logical_height=300\nlogical_width=200", 200, 300},
  };
  const std::string ini = dir_ + "/launcher-window.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(ini);
    if (c.text) put(ini, c.text);
    g_entry_backend.end = 2;
    EXPECT_EQ(run(&in_), 1);
    EXPECT_TRUE(g_entry_backend.window);
    EXPECT_FALSE(g_entry_backend.attached);
    EXPECT_EQ(g_entry_backend.logical_width, c.w);
    EXPECT_EQ(g_entry_backend.logical_height, c.h);
    EXPECT_EQ(slurp(ini), written(c.w, c.h));
  }
}

TEST_F(OwnWindowEntry, WindowSizeFileLiesBesideTheSettingsFile) {
  std::filesystem::create_directories(dir_ + "/sub");
  std::filesystem::create_directories(dir_ + "/a\\b");
  struct Case {
    std::string settings, ini;
  } cases[] = {
      {"settings.ini", dir_ + "/cwd/launcher-window.ini"},  // a bare name: the working folder
      {dir_ + "/sub/settings.ini", dir_ + "/sub/launcher-window.ini"},
      {dir_ + "/sub/x\\settings.ini", dir_ + "/sub/x\\launcher-window.ini"},  // "\" came last
      {dir_ + "/a\\b/settings.ini", dir_ + "/a\\b/launcher-window.ini"},      // "/" came last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    put(c.ini, "logical_width=1300\nlogical_height=900\n");
    in_.settings_path = c.settings.c_str();
    EXPECT_EQ(run(&in_), 0);
    EXPECT_EQ(g_entry_backend.logical_width, 1300);
    EXPECT_EQ(g_entry_backend.logical_height, 900);
    EXPECT_EQ(slurp(c.ini), written(1300, 900));
  }
}

// The script goes on where the last run ended: one command a run here.
TEST_F(OwnWindowEntry, ScriptedResizeIsRemembered) {
  const std::string ini = dir_ + "/launcher-window.ini";
  EntryEnv script("REZ_SCRIPT", "size:150x150;size:1200x900");
  g_entry_backend.act = [](LauncherPlatform* p, LauncherModel* m) {
    launcher_debug_init();
    launcher_debug_step(p, m);
  };
  put(ini, "kept\n");
  EXPECT_EQ(run(&in_), 0);
  EXPECT_EQ(slurp(ini), "kept\n") << "a width out of range is not written";
  EXPECT_EQ(run(&in_), 0);
  EXPECT_EQ(slurp(ini), written(1200, 900));
}

TEST_F(OwnWindowEntry, WithoutIntegrationRecord) {
  g_entry_backend.end = 1;
  char out[32] = "x";
  EXPECT_EQ(ferrox_launcher_run_window(nullptr, nullptr, nullptr, nullptr, "/roms/default.bin", out, sizeof out), 0);
  EXPECT_STREQ(out, "/roms/default.bin");
  EXPECT_TRUE(g_entry_backend.window);
  EXPECT_FALSE(g_entry_backend.attached);
  EXPECT_EQ(g_entry_backend.logical_width, 1100);
  EXPECT_EQ(g_entry_backend.logical_height, 880);
  EXPECT_EQ(g_entry_backend.snes_host, 0);
  LauncherTheme fallback;
  launcher_theme_by_name(&fallback, nullptr);
  EXPECT_EQ(std::memcmp(&g_entry_backend.theme, &fallback, sizeof fallback), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/cwd/launcher-window.ini"));
}

TEST_F(OwnWindowEntry, PreserveKeepsSdlRunningAfterTheOwnWindowCloses) {
  for (int preserve : {1, 0}) {
    SCOPED_TRACE(preserve);
    ferrox_launcher_set_preserve_sdl(preserve);
    EXPECT_EQ(run(&in_), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO) != 0, preserve != 0);
  }
}

}  // namespace
