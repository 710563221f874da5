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
  // run_host with the host's settings file in the work folder.
  HostEnd run_in_work(const std::vector<std::string>& options, const std::string& script) const {
    HostEnd end;
    end.child = run_child(host_, options,
                          {{"REZ_SCRIPT", script}, {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"GENESIS_USER_DIR", work_}});
    return end;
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
      // With a ROM that is not there (PLAY disabled) the first setting has the
      // focus: Enter opens the window scale's list at once (its ring is read
      // below). First, before a row has the launcher remember a ROM.
      {"settings without a ROM", {"--rom", work_ + "/missing.bin"},
       "view:settings;wait:3;" + shot("no_rom_settings") + ";" + keys("Return") + keys("Down") + keys("Return"),
       "scale=3"},
      // Dashboard: up from PLAY into the controller card, across to "6-Button".
      {"dashboard 6-Button", players, keys("Up", 5) + keys("Right") + keys("Return"), "pad_modes=1,0"},
      {"dashboard Configure", players, keys("Up", 3) + keys("Return"), "view=2 player=0"},
      // Settings: Down from "< Back" reaches the first setting below it (AUDIO's);
      // Left crosses into DISPLAY.
      {"settings Window scale", {}, "view:settings;wait:3;" + keys("Up", 4) + keys("Down") + keys("Left") +
                                         keys("Return") + keys("Down") + keys("Return"),
       "scale=3"},
      {"settings by Tab", {}, "view:settings;wait:3;" + keys("Up", 4) + keys("Tab") + keys("Left") +
                                   keys("Return") + keys("Down") + keys("Return"),
       "scale=3"},
      {"settings Volume +", {}, "view:settings;wait:3;" + keys("Up", 4) + keys("Down") + keys("Right") +
                                     keys("Down") + keys("Right") + keys("Return"),
       "volume=5"},
      // Controller view: "Input source" is the first control below "< Back".
      {"controller Input source", players, "view:controller;wait:3;" + keys("Up", 6) + keys("Down") +
                                               keys("Return") + keys("Down", 2) + keys("Return"),
       "sources=1,0"},
      // Mods: up from PLAY into the feature list, left onto a feature's switch.
      {"mods feature switch", {"--provider", "features"}, "size:1100x700;wait:5;view:mods;wait:3;" + keys("Up", 2) + keys("Left") +
                                                              keys("Return"),
       "[fake-mods] feature_enable pack/"},
      // Hardware: Up from PLAY enters the scrolled settings page at its end
      // (the hotkeys' last row), four more reach the solar sensor's "Fixed".
      {"hardware solar Fixed", {"--system", "GAME BOY ADVANCE", "--solar"},
       "size:1240x790;wait:5;view:settings;wait:3;" + keys("Up", 8) + keys("Return"), "solar=1"},
      // In-game dashboard: "Return to Title" two left of RESUME, then its
      // modal's "Confirm" right of the focused "Cancel".
      {"in-game Return to Title", {"--in-game", "--return-to-title"},
       keys("Left", 2) + keys("Return") + keys("Right") + keys("Return"), "result=5"},
  };
  for (const Row& row : rows) {
    const HostEnd end = run_host(args(row.options), "wait:3;" + row.script + "wait:5;quit");
    EXPECT_NE(end.child.output.find(row.printed), std::string::npos) << row.name << "\n" << end.child.output;
  }
  // The ring of the focus stands around the window scale's box (368..518 x
  // 163..197) before any key: the lines just above and below it.
  const Picture p = read("no_rom_settings");
  ASSERT_EQ(p.w, 1100);
  ASSERT_GE(p.h, 220);
  int ring = 0;
  for (int y : {158, 159, 160, 161, 162, 198, 199, 200, 201, 202})
    for (int x = 380; x < 506; ++x) ring += near(p.at(x, y), theme_.focus, 40) ? 1 : 0;
  EXPECT_GT(ring, 200) << "no focus ring around the first setting";
}
TEST_F(NavigationWindow, PadReachesAndPressesAControlOfEveryView) {
  const std::vector<std::string> players(std::begin(kGenesis2), std::end(kGenesis2));
  const std::vector<Row> rows = {
      {"dashboard 6-Button", players, pad(kUp, 5) + pad(kRight) + pad(kA), "pad_modes=1,0"},
      {"settings Window scale", {}, "view:settings;wait:3;" + pad(kUp, 4) + pad(kDown) + pad(kLeft) + pad(kA) +
                                         pad(kDown) + pad(kA),
       "scale=3"},
      {"controller Input source", players, "view:controller;wait:3;" + pad(kUp, 6) + pad(kDown) + pad(kA) +
                                               pad(kDown, 2) + pad(kA),
       "sources=1,0"},
      {"mods feature switch", {"--provider", "features"}, "size:1100x700;wait:5;view:mods;wait:3;" + pad(kUp, 2) + pad(kLeft) + pad(kA),
       "[fake-mods] feature_enable pack/"},
      {"hardware solar Fixed", {"--system", "GAME BOY ADVANCE", "--solar"},
       "size:1240x790;wait:5;view:settings;wait:3;" + pad(kUp, 8) + pad(kA), "solar=1"},
      {"in-game Return to Title", {"--in-game", "--return-to-title"},
       pad(kLeft, 2) + pad(kA) + pad(kRight) + pad(kA), "result=5"},
  };
  for (const Row& row : rows) {
    const HostEnd end = run_host(args(row.options), "wait:3;" + row.script + "wait:5;quit");
    EXPECT_NE(end.child.output.find(row.printed), std::string::npos) << row.name << "\n" << end.child.output;
  }
}

// B on an open list closes the list only: the focus stays on the combo, so
// the next A opens it again (instead of pressing PLAY, result 0).
TEST_F(NavigationWindow, PadBackOnAnOpenListOnlyClosesIt) {
  const HostEnd end = run_host(args({"--players", "2", "--pad-modes"}),
                               "view:controller;wait:3;" + pad(kUp, 6) + pad(kDown) + pad(kA) + pad(kB) + "wait:5;" +
                                   pad(kA) + pad(kDown, 2) + pad(kA) + "wait:5;quit");
  EXPECT_NE(end.child.output.find("sources=1,0"), std::string::npos) << end.child.output;
  EXPECT_EQ(end.result, 1) << end.child.output;
}

// Escape on a view with "< Back" lands on the dashboard with PLAY focused
// (the next Enter plays); over a running game Escape resumes, from the
// dashboard at once and from FULL SETTINGS after one step back.
TEST_F(NavigationWindow, EscapeGoesOneStepBack) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string script;
  } rows[] = {
      {"settings", {}, "view:settings;wait:3;" + keys("Escape") + keys("Return")},
      {"controller", {}, "view:controller;wait:3;" + keys("Escape") + keys("Return")},
      {"mods", {"--provider", "features"}, "view:mods;wait:3;" + keys("Escape") + keys("Return")},
      {"assist tools", {"--assist", "2"}, "view:assist_tools;wait:3;" + keys("Escape") + keys("Return")},
      {"controller after a move", {}, "view:controller;wait:3;" + keys("Up", 3) + keys("Escape") + keys("Return")},
      {"in-game dashboard", {"--in-game"}, keys("Escape")},
      {"in-game over the host's renderer", {"--in-game", "--attach"}, keys("Escape")},
      {"in-game settings", {"--in-game", "--return-to-title"}, "view:settings;wait:3;" + keys("Escape", 2)},
  };
  for (const auto& row : rows) {
    const HostEnd end = run_host(args(row.options), "wait:3;" + row.script + "wait:300;quit");
    EXPECT_EQ(end.result, 0) << row.name << "\n" << end.child.output;  // play, or resume
    EXPECT_NE(end.child.output.find("rom=" + rom_), std::string::npos) << row.name << "\n" << end.child.output;
    EXPECT_LT(end.presents, 200) << row.name << ": the run waited for the script";
  }
}

// Escape during Auto Map All stops it: the button captured before stays
// bound, the keys after it bind nothing.
TEST_F(NavigationWindow, EscapeStopsAutoMap) {
  // "Auto Map All" below the first column of bindings.
  const HostEnd end = run_in_work(args({}), "view:controller;wait:3;" + keys("Up", 3) + keys("Down", 2) + keys("Left") +
                                             keys("Return") + "wait:3;" + keys("a") +
                                             "wait:3;" + keys("Escape") + "wait:3;" + keys("b") + keys("c") +
                                             "wait:3;" + shot("automap_stopped") + ";quit");
  const std::string ini = this->ini();
  EXPECT_NE(ini.find("key.Up = 4\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("key.Down = 81\n"), std::string::npos) << "not captured after Escape\n" << ini;
  EXPECT_EQ(ini.find(" = 5\n"), std::string::npos) << "B bound nothing\n" << ini;
  EXPECT_NE(end.child.output.find("view=2"), std::string::npos) << end.child.output;
}

}  // namespace
