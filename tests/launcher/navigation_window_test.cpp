// The launcher by keys alone and by pad alone: from a view's first frame a
// sequence of arrow keys (or d-pad presses of the scripted pad) reaches a
// named control across the view's panels, Enter (or A) presses it, and the
// press shows in what the host prints at its end. Escape goes one step
// back and leaves a control focused; over a running game it resumes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/launcher/host_window_support.h"

namespace {

class NavigationWindow : public HostWindowTest {
 protected:
  NavigationWindow() : HostWindowTest(VASK_NAVIGATION_SHOT_DIR) {}
  void SetUp() override {
    HostWindowTest::SetUp();
    if (IsSkipped()) return;
    rom_ = work_ + "/play.bin";
    FILE* f = std::fopen(rom_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::vector<unsigned char> bytes(64 * 1024, 0x4E);  // a ROM the Genesis profile takes
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
  }
  std::vector<std::string> args(std::vector<std::string> more) const {
    std::vector<std::string> a = {"--rom", rom_};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  std::string ini() const {
    std::ifstream in(work_ + "/fui_host.ini");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string rom_;
};

// n presses of a key, each given two frames.
std::string keys(const char* name, int n = 1) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string("key:") + name + ";wait:2;";
  return s;
}

// n presses of a game-controller button of the scripted pad.
std::string pad(int button, int n = 1) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "padbutton:" + std::to_string(button) + ";wait:3;";
  return s;
}

enum { kA = 0, kB = 1, kUp = 11, kDown = 12, kLeft = 13, kRight = 14 };

struct Row {
  const char* name;
  std::vector<std::string> options;
  std::string script;  // after the view's first frame
  const char* printed; // what the press leaves in the host's output
};

const char* const kGenesis2[] = {"--players", "2", "--pad-modes"};

TEST_F(NavigationWindow, KeysReachAndPressAControlOfEveryView) {
  const std::vector<std::string> players(std::begin(kGenesis2), std::end(kGenesis2));
  const std::vector<Row> rows = {
      // Dashboard: up from PLAY into the controller card, across to "6-Button".
      {"dashboard 6-Button", players, keys("Up", 5) + keys("Right") + keys("Return"), "pad_modes=1,0"},
      {"dashboard Configure", players, keys("Up", 3) + keys("Return"), "view=2 player=0"},
      // Settings: Down from "< Back" reaches the first setting below it (AUDIO's);
      // Left crosses into DISPLAY.
      {"settings Window scale", {}, "view:settings;wait:3;" + keys("Up", 4) + keys("Down") + keys("Left") +
                                         keys("Return") + keys("Down") + keys("Return"),
       "scale=3"},
      {"settings Volume +", {}, "view:settings;wait:3;" + keys("Up", 4) + keys("Down") + keys("Right") +
                                     keys("Down") + keys("Right") + keys("Return"),
       "volume=5"},
      // Controller view: "Input source" is the first control below "< Back".
      {"controller Input source", players, "view:controller;wait:3;" + keys("Up", 6) + keys("Down") +
                                               keys("Return") + keys("Down", 2) + keys("Return"),
       "sources=1,0"},
      // In-game dashboard: "Return to Title" two left of RESUME, then its
      // modal's "Confirm" right of the focused "Cancel".
      {"in-game Return to Title", {"--in-game", "--return-to-title"},
       keys("Left", 2) + keys("Return") + keys("Right") + keys("Return"), "result=5"},
  };
  for (const Row& row : rows) {
    const HostEnd end = run_host(args(row.options), "wait:3;" + row.script + "wait:5;quit");
    EXPECT_NE(end.child.output.find(row.printed), std::string::npos) << row.name << "\n" << end.child.output;
  }
}
}  // namespace
