// Binding capture through the run loop under the test display (skipped
// without one): the test cartridge's program storing a captured key in the
// per-user settings.ini, and the tests' launcher host with shortcut actions
// storing captured assist keys and pad codes. Scripted key and pad events
// go through SDL's event queue as a player's would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/launcher/entry_support.h"
#include "tests/launcher/png_read.h"
#include "tests/support/child_process.h"
#include "tests/support/test_work_dir.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

class CaptureWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* d = std::getenv("DISPLAY");
    if (!d || !d[0]) GTEST_SKIP() << "no display";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = test_work_dir(VASK_TEST_WORK_DIR) + "/CaptureWindow." + info->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ + "/empty-path");
    for (const char* name : {"GENESIS_NO_LAUNCHER", "REZ_SCRIPT", "REZ_TEST_HIDDEN", "SDL_VIDEODRIVER"})
      unsetenv(name);
  }
  ChildResult run(const std::string& program, const std::vector<std::string>& args, const std::string& script) {
    const Env env = {{"GENESIS_USER_DIR", dir_},          {"SDL_AUDIODRIVER", "dummy"},
                     {"LIBGL_ALWAYS_SOFTWARE", "1"},      {"REZ_FORCE_USABLE_BOUNDS", "1920x1080"},
                     {"PATH", dir_ + "/empty-path"},      {"REZ_SCRIPT", script}};
    return run_child(program, args, env);
  }
  std::string dir_;
};

// The lines of [section] in text, without comments and blanks.
std::vector<std::string> section_lines(const std::string& text, const std::string& section) {
  std::vector<std::string> out;
  bool in = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line[0] == '[') {
      in = line == "[" + section + "]";
      continue;
    }
    if (in && !line.empty() && line[0] != '#' && line[0] != ';') out.push_back(line);
  }
  return out;
}

TEST_F(CaptureWindow, GameLauncherStoresACapturedKeyInSettings) {
  const ChildResult r = run(VASK_TESTCART, {}, "capbtn:0;key:a");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::vector<std::string> p1 = section_lines(slurp(dir_ + "/settings.ini"), "input.p1");
  EXPECT_NE(std::find(p1.begin(), p1.end(), "key.Up = 4"), p1.end()) << slurp(dir_ + "/settings.ini");
  EXPECT_EQ(std::count_if(p1.begin(), p1.end(), [](const std::string& l) { return l.rfind("key.Up", 0) == 0; }), 1);
}

TEST_F(CaptureWindow, HostShortcutsCaptureKeysAndPadButtons) {
  struct Case {
    const char* option;
    const char* script;
    const char* printed;
  };
  const Case cases[] = {
      // Action 2's key is A, action 3's pad input the Y button (code 4).
      {"--assist", "capassist:1,0;key:a;capassist:2,1;padbutton:3;wait:2;quit",
       "assist_keys=58,4,60 assist_pads=1,2,4 ff=20 ff_mode=0\n"},
      // Backspace unbinds, Escape leaves the binding as it was.
      {"--shortcuts", "capassist:0,0;key:backspace;capassist:1,1;key:escape;padaxis:1,-30000;wait:2;quit",
       "assist_keys=0,59,60 assist_pads=1,2,3 ff=20 ff_mode=0\n"},
  };
  for (const Case& c : cases) {
    const ChildResult r = run(VASK_FUI_HOST, {c.option, "3"}, c.script);
    EXPECT_EQ(r.exit_code, 0) << c.option << "\n" << r.output;
    EXPECT_NE(r.output.find(c.printed), std::string::npos) << c.option << "\n" << r.output;
  }
}

// Pixels at least half of the warning colour over the vask background:
// red above blue by more than 60 (the texts and the background have less).
int warm_pixels(const std::vector<uint8_t>& px) {
  int n = 0;
  for (size_t i = 0; i + 3 < px.size(); i += 4)
    if (int(px[i]) - int(px[i + 2]) > 60) ++n;
  return n;
}

TEST_F(CaptureWindow, AssistToolsViewShowsTheEditorListening) {
  int warm[2] = {};
  for (int listening = 0; listening < 2; ++listening) {
    const std::string shot = dir_ + "/assist" + std::to_string(listening) + ".png";
    const ChildResult r = run(VASK_FUI_HOST, {"--assist", "3"},
                              std::string("view:assist_tools;") + (listening ? "capassist:1,1;" : "") +
                                  "wait:3;shot:" + shot + ";quit");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    int w = 0, h = 0;
    const std::vector<uint8_t> px = read_png_rgba(shot, &w, &h);
    ASSERT_GT(w, 0) << r.output;
    warm[listening] = warm_pixels(px);
  }
  // The "Listening..." line in the warning colour; the rest is the same.
  EXPECT_GT(warm[1] - warm[0], 300) << warm[0] << " " << warm[1];
}

TEST_F(CaptureWindow, HostRefusesABadShortcutCount) {
  for (const char* n : {"0", "17", "x", "-1"}) {
    const ChildResult r = run(VASK_FUI_HOST, {"--assist", n}, "");
    EXPECT_EQ(r.exit_code, 2) << n << "\n" << r.output;
    EXPECT_NE(r.output.find("--assist"), std::string::npos) << r.output;
  }
}

}  // namespace
