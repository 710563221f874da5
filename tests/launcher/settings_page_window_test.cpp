// The settings view in a real window under the test display: the tests'
// launcher host with the game programs' offer (rewind) and the hub's
// (integer scaling), and the test cartridge's own launcher, each shot at
// 1100 x 620 and probed by pixel where the video panel's order puts each
// row's control.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/png_read.h"
#include "tests/support/child_process.h"

namespace {

const std::string kShots = VASK_SETTINGS_SHOT_DIR;

// The video panel's rows at 1100 x 620: the first row's centre at y 180, one
// row every 42; controls end at x 518.
constexpr int kRowY[] = {180, 222, 264, 306, 348, 390, 432};

enum Face { kNone, kCombo, kCheck, kButton, kDisabledButton };

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int x, int y) const { return rgba.data() + (size_t(y) * w + x) * 4; }
};

bool near(const uint8_t* px, const LauncherThemeColor& c, int tol) {
  const int want[3] = {int(c.r * 255.0f + 0.5f), int(c.g * 255.0f + 0.5f), int(c.b * 255.0f + 0.5f)};
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(px[i]) - want[i]) > tol) return false;
  return true;
}

class SettingsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    mkdir(kShots.c_str(), 0755);
    launcher_theme_vask(&theme_);
    char folder[] = "/tmp/settings_window_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    work_ = folder;
    std::filesystem::create_directory(work_ + "/empty-path");
    // The host copied beside its assets: the launcher remembers files
    // beside the program.
    const std::filesystem::path original(VASK_FUI_HOST);
    host_ = work_ + "/fui_host";
    std::filesystem::copy_file(original, host_);
    std::error_code missing;
    std::filesystem::create_directory_symlink(original.parent_path() / "assets", work_ + "/assets", missing);
  }
  void TearDown() override {
    if (work_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(work_, ignored);
  }
  Picture shoot(const std::string& program, const std::vector<std::string>& args, const std::string& name) {
    const std::string path = kShots + "/" + name + ".png";
    std::filesystem::remove(path);
    const ChildResult r =
        run_child(program, args,
                  {{"REZ_SCRIPT", "size:1100x620;wait:3;view:settings;wait:3;shot:" + path + ";quit"},
                   {"LIBGL_ALWAYS_SOFTWARE", "1"},
                   {"GENESIS_USER_DIR", work_},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"REZ_FORCE_USABLE_BOUNDS", "1920x1080"},
                   {"PATH", work_ + "/empty-path"}});
    Picture p;
    p.rgba = read_png_rgba(path, &p.w, &p.h);
    EXPECT_EQ(p.w, 1100) << r.output;
    EXPECT_EQ(p.h, 620) << r.output;
    return p;
  }
  // Each row's control face where the order puts it.
  void expect_rows(const Picture& p, const std::vector<Face>& rows, const std::string& name) {
    if (p.w != 1100 || p.h != 620) return;
    for (size_t i = 0; i < sizeof kRowY / sizeof kRowY[0]; ++i) {
      const Face f = i < rows.size() ? rows[i] : kNone;
      const int y = kRowY[i];
      const uint8_t* combo = p.at(478, y);       // between the value and the arrow
      const uint8_t* check = p.at(512, y + 4);   // beside the check mark
      const uint8_t* button = p.at(378, y - 6);  // left of the centred value
      const std::string where = name + " row " + std::to_string(i);
      switch (f) {
        case kCombo: EXPECT_TRUE(near(combo, theme_.control, 8)) << where; break;
        case kCheck:
          EXPECT_TRUE(near(check, theme_.control, 8)) << where;
          EXPECT_FALSE(near(button, theme_.control, 8)) << where;
          break;
        case kButton: EXPECT_TRUE(near(button, theme_.control, 8)) << where; break;
        case kDisabledButton:
          EXPECT_FALSE(near(button, theme_.control, 8)) << where;
          EXPECT_FALSE(near(button, theme_.bg, 4)) << where;
          break;
        case kNone:
          EXPECT_FALSE(near(combo, theme_.control, 8)) << where;
          EXPECT_FALSE(near(check, theme_.control, 8)) << where;
          EXPECT_FALSE(near(button, theme_.control, 8)) << where;
          break;
      }
    }
  }
  LauncherTheme theme_{};
  std::string work_;
  std::string host_;
};

TEST_F(SettingsWindow, GameProgramOfferGivesTheFullOrder) {
  // Window scale, Fullscreen, Linear filtering, Rewind (off), Rewind buffer
  // and Rewind interval disabled.
  const Picture p = shoot(host_, {"--offer", "rewind"}, "host_rewind");
  expect_rows(p, {kCombo, kCombo, kCheck, kCheck, kDisabledButton, kDisabledButton}, "host_rewind");
}

TEST_F(SettingsWindow, HubOfferGivesTheCompactOrder) {
  // Window scale, Fullscreen, Integer scaling, Linear filtering.
  const Picture p = shoot(host_, {"--offer", "integer-scale"}, "host_integer");
  expect_rows(p, {kCombo, kCombo, kCheck, kCheck}, "host_integer");
}

TEST_F(SettingsWindow, TestCartridgeLauncherShowsTheGameRows) {
  // The game program offers rewind and starts with it on.
  const Picture p = shoot(VASK_TESTCART, {}, "testcart");
  expect_rows(p, {kCombo, kCombo, kCheck, kCheck, kButton, kButton}, "testcart");
}

}  // namespace
