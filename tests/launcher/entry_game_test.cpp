// The entry as the test cartridge's program reaches it, under the test
// display (skipped without one), each case in a user folder of its own and
// with no dialog program to be found: a scripted launcher before the game in
// its own window, the remembered ROM played when the launcher answers at
// once, and a scripted launcher over the running cartridge attached to the
// game's renderer under the runner's settings self-test.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/entry_support.h"
#include "tests/launcher/png_read.h"
#include "tests/support/child_process.h"
#include "tests/support/test_work_dir.h"

namespace {

// The theme's background as the run loop clears to it.
void theme_bg(const char* name, int rgb[3]) {
  LauncherTheme t;
  launcher_theme_by_name(&t, name);
  const float c[3] = {t.bg.r, t.bg.g, t.bg.b};
  for (int i = 0; i < 3; ++i) rgb[i] = int(c[i] * 255.0f + 0.5f);
}

// The picture's four corners, around the launcher's frame, within 2 of rgb.
bool corners_of_colour(const std::vector<uint8_t>& px, int w, int h, const int rgb[3]) {
  if (px.empty() || w <= 0 || h <= 0) return false;
  const int corners[4][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
  for (const auto& c : corners)
    for (int k = 0; k < 3; ++k)
      if (std::abs(int(px[(size_t(c[1]) * w + c[0]) * 4 + k]) - rgb[k]) > 2) return false;
  return true;
}

class EntryGame : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* d = getenv("DISPLAY");
    if (!d || !d[0]) GTEST_SKIP() << "no display";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = test_work_dir(VASK_TEST_WORK_DIR) + "/EntryGame." + info->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ + "/empty-path");
    // What the case does not set is not inherited from the test's run.
    for (const char* name : {"GENESIS_NO_LAUNCHER", "REZ_SCRIPT", "REZ_TEST_HIDDEN", "GENESIS_HOST_SETTINGS_TEST",
                             "FERROX_NETPLAY_LAUNCH", "FERROX_UI_PICKER_SELFTEST", "SDL_VIDEODRIVER"})
      unsetenv(name);
  }
  using Env = std::vector<std::pair<std::string, std::string>>;
  Env env(Env e) {
    e.push_back({"GENESIS_USER_DIR", dir_});
    e.push_back({"SDL_AUDIODRIVER", "dummy"});
    e.push_back({"LIBGL_ALWAYS_SOFTWARE", "1"});
    e.push_back({"REZ_FORCE_USABLE_BOUNDS", "1920x1080"});
    e.push_back({"PATH", dir_ + "/empty-path"});  // no dialog program
    return e;
  }
  ChildResult run(const std::vector<std::string>& args, const Env& e) { return run_child(VASK_TESTCART, args, env(e)); }
  std::string dir_;
};

TEST_F(EntryGame, ScriptedLauncherBeforeTheGameInItsOwnWindow) {
  const std::string shot = dir_ + "/l.png";
  const ChildResult r = run({}, {{"REZ_SCRIPT", "wait:3;shot:" + shot + ";quit"}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("Usage:"), std::string::npos) << "no ROM dialog\n" << r.output;
  int w = 0, h = 0;
  const std::vector<uint8_t> px = read_png_rgba(shot, &w, &h);
  EXPECT_EQ(w, 1100) << r.output;
  EXPECT_EQ(h, 880);
  int vask[3];
  theme_bg("vask", vask);
  EXPECT_TRUE(corners_of_colour(px, w, h, vask)) << "the vask background";
  EXPECT_EQ(slurp(dir_ + "/launcher-window.ini"),
            "# Launcher dimensions in logical UI units.\nlogical_width=1100\nlogical_height=880\n");
}

// PLAY in the launcher's own window, made 1100 x 620 so that it lies on the
// test display (PLAY: 210 x 46 at the footer's right end), starts the
// cartridge named in the remembered-ROM file; the game runs until it is
// interrupted once its cartridge SRAM is set up.
TEST_F(EntryGame, RememberedRomStartsFromPlay) {
  std::ofstream(dir_ + "/rom-TestcartAOT.cfg") << VASK_E2E_IMAGE << "\n";
  const std::string log = dir_ + "/output.txt";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    for (const auto& [name, value] : env({{"REZ_SCRIPT", "size:1100x620;wait:3;click:971,558;wait:60"}}))
      setenv(name.c_str(), value.c_str(), 1);
    execl(VASK_TESTCART, VASK_TESTCART, static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string started = "[SRAM] no save file yet (" + dir_ + "/game.srm)";
  bool seen = false;
  for (int i = 0; i < 3000 && !seen; ++i) {
    seen = slurp(log).find(started) != std::string::npos;
    if (!seen) usleep(10000);
  }
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string output = slurp(log);
  EXPECT_TRUE(seen) << "the cartridge named in the remembered-ROM file runs\n" << output;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_EQ(output.find("Usage:"), std::string::npos) << output;
}

TEST_F(EntryGame, ScriptedLauncherOverTheRunningCartridge) {
  const std::string shot = dir_ + "/g.png";
  const ChildResult r = run({"--window-size", "640x480", "--max-frames", "60", VASK_E2E_IMAGE},
                            {{"REZ_SCRIPT", "wait:3;shot:" + shot + ";quit"}, {"GENESIS_HOST_SETTINGS_TEST", "1"}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("[host-settings-test] PASS same game window/renderer; CPU/RAM/VDP unchanged\n"),
            std::string::npos)
      << r.output;
  int ww = 0, wh = 0;
  const size_t at = r.output.find("[VIDEO] window ");
  ASSERT_NE(at, std::string::npos) << r.output;
  ASSERT_EQ(sscanf(r.output.c_str() + at, "[VIDEO] window %dx%d", &ww, &wh), 2);
  int w = 0, h = 0;
  const std::vector<uint8_t> px = read_png_rgba(shot, &w, &h);
  EXPECT_EQ(w, ww) << r.output;
  EXPECT_EQ(h, wh);
  int ember[3];
  theme_bg("vask-ember", ember);
  EXPECT_TRUE(corners_of_colour(px, w, h, ember)) << "the vask-ember background";
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/launcher-window.ini")) << "the game's window is not the launcher's";
}

// The longest run of pixels within tol of c along a row (vertical false) or
// a column of the picture.
int longest_run(const std::vector<uint8_t>& px, int w, int h, const LauncherThemeColor& c, int tol, bool vertical) {
  const int want[3] = {int(c.r * 255.0f + 0.5f), int(c.g * 255.0f + 0.5f), int(c.b * 255.0f + 0.5f)};
  auto near = [&](int x, int y) {
    const uint8_t* p = &px[(size_t(y) * w + x) * 4];
    for (int k = 0; k < 3; ++k)
      if (std::abs(int(p[k]) - want[k]) > tol) return false;
    return true;
  };
  int best = 0;
  const int lines = vertical ? w : h, length = vertical ? h : w;
  for (int l = 0; l < lines; ++l)
    for (int i = 0, run = 0; i < length; ++i) {
      run = (vertical ? near(l, i) : near(i, l)) ? run + 1 : 0;
      best = std::max(best, run);
    }
  return best;
}

// At Window scale 1x the game's window (320 x 240) is smaller than the
// launcher's frame: the launcher over the running game is laid out at full
// size, so that its 1-pixel frame lines are whole and its letters readable.
TEST_F(EntryGame, InGameLauncherAtWindowScaleOneIsDrawnAtFullSize) {
  std::ofstream(dir_ + "/settings.ini") << "[video]\nwindow_scale = 1\nfullscreen = 0\n";
  const std::string shot = dir_ + "/g1.png";
  const ChildResult r = run({"--max-frames", "60", VASK_E2E_IMAGE},
                            {{"REZ_SCRIPT", "wait:3;shot:" + shot + ";quit"}, {"GENESIS_HOST_SETTINGS_TEST", "1"}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("[VIDEO] window 320x240"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("[host-settings-test] PASS"), std::string::npos) << r.output;
  int w = 0, h = 0;
  const std::vector<uint8_t> px = read_png_rgba(shot, &w, &h);
  ASSERT_FALSE(px.empty()) << r.output;
  EXPECT_GE(w, 640) << "laid out at the frame's size";
  EXPECT_GE(h, 420);
  LauncherTheme ember;
  launcher_theme_by_name(&ember, "vask-ember");
  // The game panel's border, one pixel wide, in its own colour (not blended
  // away) along its side and its top as long as the frame's layout makes them.
  EXPECT_GE(longest_run(px, w, h, ember.border, 6, true), 180) << "a whole vertical frame line";
  EXPECT_GE(longest_run(px, w, h, ember.border, 6, false), 560) << "a whole horizontal frame line";
  // RESUME's letters on the accent face of the button at the footer's right:
  // the rows that hold text-on-accent pixels inside the accent area.
  const int want[3] = {int(ember.accent.r * 255.0f + 0.5f), int(ember.accent.g * 255.0f + 0.5f),
                       int(ember.accent.b * 255.0f + 0.5f)};
  auto off_accent = [&](int x, int y, int tol) {
    const uint8_t* p = &px[(size_t(y) * w + x) * 4];
    for (int k = 0; k < 3; ++k)
      if (std::abs(int(p[k]) - want[k]) > tol) return true;
    return false;
  };
  int top = h, bottom = -1, left = w, right = -1;
  for (int y = h / 2; y < h; ++y)
    for (int x = w / 2; x < w; ++x)
      if (!off_accent(x, y, 12)) {
        top = std::min(top, y), bottom = std::max(bottom, y);
        left = std::min(left, x), right = std::max(right, x);
      }
  ASSERT_GT(bottom - top, 20) << "the RESUME button";
  // The label is centred; its right half holds only letters (the play
  // triangle lies left of the centre). Rounded corners are left out.
  int text_rows = 0;
  for (int y = top + 4; y <= bottom - 4; ++y) {
    bool ink = false;
    for (int x = (left + right) / 2; x <= right - 12 && !ink; ++x) ink = off_accent(x, y, 60);
    text_rows += ink;
  }
  EXPECT_GE(text_rows, 11) << "RESUME's capitals at least 11 pixels high";
}

}  // namespace
