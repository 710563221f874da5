// fui_host --pick under the test display: the request handed to ui_pick at
// the first frame is answered by a stand-in desktop dialog while the run's
// frames go on, or by the built-in browser from typed text, and the answer is
// printed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/png_read.h"
#include "tests/support/child_process.h"

namespace {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vask-ui-pick-host-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~TempDir() {
    if (!path_.empty() && system(("rm -rf '" + path_ + "'").c_str()) != 0) ADD_FAILURE() << path_;
  }
  const std::string& path() const { return path_; }
  std::string at(const std::string& name) const { return path_ + "/" + name; }
  std::string folder(const std::string& name) const {
    mkdir(at(name).c_str(), 0755);
    return at(name);
  }

 private:
  std::string path_;
};

bool have_display() {
  const char* d = getenv("DISPLAY");
  return d && d[0];
}

class UiPickHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(t_.path().empty());
    bin_ = t_.folder("bin");
    user_ = t_.folder("user");
  }
  // A zenity on the private PATH running body for a file selection.
  void zenity(const std::string& body) {
    const std::string path = bin_ + "/zenity";
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << t_.at("args") << "'\n" << body << "\n";
    chmod(path.c_str(), 0755);
  }
  ChildResult host(const std::vector<std::string>& args, const std::string& script) {
    return run_child(VASK_FUI_HOST, args,
                     {{"PATH", bin_},
                      {"REZ_SCRIPT", script},
                      {"GENESIS_USER_DIR", user_},
                      {"LIBGL_ALWAYS_SOFTWARE", "1"}});
  }
  TempDir t_;
  std::string bin_;
  std::string user_;
};

TEST_F(UiPickHost, AnUnknownModeIsNamed) {
  const ChildResult r = host({"--pick", "load:/tmp"}, "quit");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.output.find("--pick"), std::string::npos) << r.output;
}

TEST_F(UiPickHost, TheDesktopDialogAnswersWhileFramesGoOn) {
  if (!have_display()) GTEST_SKIP() << "no display";
  zenity("/bin/sleep 1; echo /games/late.bin");
  const std::string shot = t_.at("before.png");
  const ChildResult r = host({"--pick", "open"}, "wait:5;shot:" + shot + ";wait:240;quit");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const size_t shot_line = r.output.find("[dbg] shot -> " + shot);
  const size_t picked = r.output.find("picked=/games/late.bin\n");
  ASSERT_NE(shot_line, std::string::npos) << r.output;
  ASSERT_NE(picked, std::string::npos) << r.output;
  EXPECT_LT(shot_line, picked) << "a frame was presented before the answer";
  EXPECT_NE(r.output.find("result="), std::string::npos) << r.output;
  std::ifstream args(t_.at("args"));
  std::string line, all;
  while (std::getline(args, line)) all += line + "|";
  EXPECT_EQ(all, "--file-selection|--title=fui pick|--file-filter=Test ROM | *.bin *.md|");
}

TEST_F(UiPickHost, FolderAndCancel) {
  if (!have_display()) GTEST_SKIP() << "no display";
  zenity("exit 1");
  ChildResult r = host({"--pick", "save"}, "wait:60;quit");
  EXPECT_NE(r.output.find("picked=(none)\n"), std::string::npos) << r.output;
  zenity("echo /srv/games");
  r = host({"--pick", "folder:/srv"}, "wait:60;quit");
  EXPECT_NE(r.output.find("picked=/srv/games\n"), std::string::npos) << r.output;
  std::ifstream args(t_.at("args"));
  std::string all((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("--filename=/srv/\n"), std::string::npos) << all;
}


// "text:" commands of at most 31 characters each (what one event carries).
std::string typed(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i += 31) out += "text:" + text.substr(i, 31) + ";";
  return out;
}

// The middle of the lowest button 180 wide in the shot: the lowest row with
// a run of the theme's border colour (the buttons' frame) between 150 and
// 180 pixels long (the rounded corners shorten it). False when none is.
bool find_action_button(const std::string& shot, int* x, int* y) {
  int w = 0, h = 0;
  const std::vector<uint8_t> px = read_png_rgba(shot, &w, &h);
  LauncherTheme theme;
  launcher_theme_vask(&theme);
  const int br = int(theme.border.r * 255), bg = int(theme.border.g * 255), bb = int(theme.border.b * 255);
  auto border = [&](int cx, int cy) {
    const uint8_t* p = &px[(size_t(cy) * w + cx) * 4];
    return std::abs(p[0] - br) < 24 && std::abs(p[1] - bg) < 24 && std::abs(p[2] - bb) < 24;
  };
  for (int row = h - 1; row >= 0; --row) {
    int run = 0;
    for (int col = 0; col <= w; ++col) {
      if (col < w && border(col, row)) {
        ++run;
        continue;
      }
      if (run >= 150 && run <= 180) {
        *x = col - run / 2;
        *y = row - 17;
        return true;
      }
      run = 0;
    }
  }
  return false;
}

TEST_F(UiPickHost, TheBuiltInBrowserTakesATypedFile) {
  if (!have_display()) GTEST_SKIP() << "no display";
  const std::string roms = t_.folder("roms");
  std::ofstream(roms + "/game.bin") << "rom";
  // No dialog program on PATH: the browser opens with its file field focused.
  const std::string typing = "size:1100x700;wait:4;" + typed(roms + "/game.bin") + "wait:3;";
  const std::string shot = t_.at("browser.png");
  ChildResult r = host({"--pick", "open:" + roms}, typing + "shot:" + shot + ";quit");
  ASSERT_NE(r.output.find("[dbg] shot -> " + shot), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("picked="), std::string::npos) << "the run's end answers nothing: " << r.output;
  int x = 0, y = 0;
  ASSERT_TRUE(find_action_button(shot, &x, &y)) << "the window frame draws no built-in browser: " << shot;
  r = host({"--pick", "open:" + roms},
           typing + "click:" + std::to_string(x) + "," + std::to_string(y) + ";wait:3;quit");
  EXPECT_NE(r.output.find("picked=" + roms + "/game.bin\n"), std::string::npos) << r.output;
}

}  // namespace
