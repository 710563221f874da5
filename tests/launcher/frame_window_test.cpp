// The window frame in the tests' launcher host under the test display:
// scripted clicks at the places the frame's sizes give in a 1100 x 620
// window ("< Back" from every view, the in-game endings) and shots read
// back by pixel.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/png_read.h"
#include "tests/launcher/host_window_support.h"
#include "tests/support/child_process.h"

namespace {

const std::string kShots = VASK_FRAME_WINDOW_SHOT_DIR;

// Each test runs a copy of the host in a folder of its own (with the
// host's assets linked): the launcher remembers the chosen ROM ("rom.cfg")
// beside the program.
class FrameWindow : public HostWindowTest {
 protected:
  FrameWindow() : HostWindowTest(kShots) {}
};

// "< Back" (and "Settings" on the dashboard) sit 110 x 34 at the right edge.
constexpr const char* kBackClick = "click:1021,47";
constexpr const char* kBodyClick = "click:550,300";  // empty body: only moves the mouse away

TEST_F(FrameWindow, SettingsThenBackGivesTheFirstFrame) {
  const HostEnd run = run_host({}, std::string("size:1100x620;wait:3;") + kBodyClick + ";wait:3;" + shot("first") + ";" +
                                   kBackClick + ";wait:3;" + kBackClick + ";wait:3;" + kBodyClick + ";wait:3;" +
                                   shot("back") + ";quit");
  ASSERT_EQ(run.result, 1) << run.child.output;
  const Picture first = read("first"), back = read("back");
  ASSERT_EQ(first.w, 1100) << run.child.output;
  ASSERT_EQ(first.h, 620);
  EXPECT_TRUE(first.rgba == back.rgba);
}

TEST_F(FrameWindow, BackLandsOnEachViewsParent) {
  struct Case {
    const char* from;
    const char* to;
  };
  const Case cases[] = {{"settings", "dashboard"}, {"controller", "dashboard"},   {"mods", "dashboard"},
                        {"assist_tools", "dashboard"}, {"credits", "dashboard"}, {"netplay_mode", "dashboard"},
                        {"netplay", "netplay_mode"}};
  // One run: from each view "< Back" is clicked and the frame shot, then the
  // parent view is set directly and shot again under the same mouse.
  std::string script = "size:1100x620;wait:3";
  for (const Case& c : cases)
    script += std::string(";view:") + c.from + ";wait:3;" + kBackClick + ";wait:3;" + shot(std::string("b_") + c.from) +
              ";view:" + c.to + ";wait:3;" + shot(std::string("v_") + c.from);
  script += ";quit";
  const HostEnd run = run_host({}, script);
  ASSERT_EQ(run.result, 1) << run.child.output;
  for (const Case& c : cases) {
    const Picture clicked = read(std::string("b_") + c.from), parent = read(std::string("v_") + c.from);
    ASSERT_GT(clicked.w, 0) << c.from << "\n" << run.child.output;
    EXPECT_TRUE(clicked.rgba == parent.rgba) << "< Back from " << c.from << " is not " << c.to;
  }
  // Views differ in their headers: the lobby list's is not the dashboard's.
  EXPECT_FALSE(read("v_netplay").rgba == read("v_settings").rgba);
}

TEST_F(FrameWindow, PlayStartsTheGame) {
  const std::string rom = play_rom();
  ASSERT_FALSE(rom.empty());
  // PLAY: 210 x 46 ending at the content's right edge.
  const HostEnd run = run_host({"--rom", rom}, "size:1100x620;wait:3;click:971,558;wait:300;quit");
  EXPECT_EQ(run.result, 0) << run.child.output;  // play
  EXPECT_NE(run.child.output.find("rom=" + rom), std::string::npos) << run.child.output;
  EXPECT_LT(run.presents, 100) << "the run waited for the script";
}

// A script's key goes down and up between two frames: each is seen, and
// the first one presses PLAY, the default focus.
TEST_F(FrameWindow, KeysPressPlayFromTheFirstFrame) {
  const std::string rom = play_rom();
  ASSERT_FALSE(rom.empty());
  const char* const scripts[] = {"key:Return;wait:300;quit", "key:Space;wait:300;quit",
                                 "size:1100x620;wait:3;key:Keypad Enter;wait:300;quit"};
  for (const char* script : scripts) {
    const HostEnd run = run_host({"--rom", rom}, script);
    EXPECT_EQ(run.result, 0) << script << "\n" << run.child.output;  // play
    EXPECT_LT(run.presents, 100) << script << ": the run waited for the script";
  }
}

// At the game window's native size the in-game frame is laid out at 640 x
// 480 and drawn at half size: RESUME sits at half its place there.
TEST_F(FrameWindow, SmallWindowKeepsTheFooterUsable) {
  const std::string rom = play_rom();
  ASSERT_FALSE(rom.empty());
  // Its own user folder: the launcher keeps its last window size there.
  HostEnd run;
  run.child = run_child(host_, {"--in-game", "--return-to-title", "--rom", rom},
                        {{"REZ_SCRIPT", "size:320x240;wait:5;" + shot("small") + ";click:255,209;wait:300;quit"},
                         {"LIBGL_ALWAYS_SOFTWARE", "1"},
                         {"GENESIS_USER_DIR", work_}});
  std::smatch m;
  if (std::regex_search(run.child.output, m, std::regex("result=(-?[0-9]+)"))) run.result = std::stoi(m[1]);
  if (std::regex_search(run.child.output, m, std::regex("presents=([0-9]+)"))) run.presents = std::stoi(m[1]);
  EXPECT_EQ(run.result, 0) << run.child.output;  // resume
  EXPECT_LT(run.presents, 100) << "the run waited for the script";
  const Picture small = read("small");
  ASSERT_EQ(small.w, 320) << run.child.output;
  // RESUME's accent fill right of the footer's centre, the backdrop above the rule.
  EXPECT_TRUE(near(small.at(290, 209), theme_.accent, 40));
}

TEST_F(FrameWindow, QuitGameWithoutTheReturnFlagEndsAtOnce) {
  // QUIT GAME: 170 x 46 at 178 left of PLAY, PLAY's right edge at 1076.
  const HostEnd run = run_host({"--in-game"}, "size:1100x620;wait:3;click:773,558;wait:300;quit");
  EXPECT_EQ(run.result, 1) << run.child.output;  // quit
  EXPECT_GT(run.presents, 0);
  EXPECT_LT(run.presents, 100) << "the run waited for the script";
}

TEST_F(FrameWindow, InGameEndsAskFirstWithTheReturnFlag) {
  // "Quit Game?", "Cancel", then "Return to Title" and "Confirm" in its
  // centred modal.
  const HostEnd run = run_host({"--in-game", "--return-to-title"},
                           "size:1100x620;wait:3;click:773,558;wait:3;" + shot("quit_modal") +
                               ";click:476,340;wait:3;" + shot("quit_cancelled") +
                               ";click:595,558;wait:3;click:574,340;wait:300;quit");
  EXPECT_EQ(run.result, 5) << run.child.output;  // return to title
  EXPECT_LT(run.presents, 200) << "the run waited for the script";
  const Picture modal = read("quit_modal"), cancelled = read("quit_cancelled");
  ASSERT_EQ(modal.w, 1100) << run.child.output;
  // The modal's window over the centre; after "Cancel" only the backdrop.
  EXPECT_FALSE(near(modal.at(550, 300), theme_.bg, 6));
  EXPECT_TRUE(near(cancelled.at(550, 300), theme_.bg, 6));
}

TEST_F(FrameWindow, NarrowSettingsFooterDropsRestoreDefaults) {
  struct Case {
    int width;
    bool flag, shown;
  };
  const Case cases[] = {{1100, true, true}, {600, false, true}, {600, true, false}};
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--restore-defaults"};
    if (c.flag) args.push_back("--return-to-title");
    const std::string name = "restore_" + std::to_string(c.width) + (c.flag ? "_flag" : "");
    const HostEnd run =
        run_host(args, "size:" + std::to_string(c.width) + "x620;wait:3;view:settings;wait:3;" + shot(name) + ";quit");
    ASSERT_EQ(run.result, 1) << run.child.output;
    const Picture p = read(name);
    ASSERT_EQ(p.w, c.width) << run.child.output;
    // "Restore Defaults": 150 x 34 at the footer's left, 6 below the row's top.
    EXPECT_EQ(near(p.at(30, 550), theme_.control, 8), c.shown) << name;
  }
}

}  // namespace
