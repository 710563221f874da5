// The dashboard in the tests' launcher host under the test display: the
// controller card beside or below the game column, the player tabs, the
// pad-mode buttons, "Configure" and the status line, by scripted clicks and
// shots read back by pixel.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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


// What the host printed at exit; -1 for a value it did not print.
struct HostRun {
  ChildResult child;
  int view = -1, player = -1;
  int source[2] = {-1, -1};
  int pad_mode[2] = {-1, -1};
};

class DashboardWindow : public HostWindowTest {
 protected:
  DashboardWindow() : HostWindowTest(VASK_DASHBOARD_SHOT_DIR) {}
  HostRun run(const std::vector<std::string>& args, const std::string& script) const {
    HostRun r;
    r.child = run_script(args, script);
    std::smatch m;
    if (std::regex_search(r.child.output, m,
                          std::regex("view=(-?[0-9]+) player=(-?[0-9]+) sources=(-?[0-9]+),(-?[0-9]+) "
                                     "pad_modes=(-?[0-9]+),(-?[0-9]+)"))) {
      r.view = std::stoi(m[1]);
      r.player = std::stoi(m[2]);
      r.source[0] = std::stoi(m[3]);
      r.source[1] = std::stoi(m[4]);
      r.pad_mode[0] = std::stoi(m[5]);
      r.pad_mode[1] = std::stoi(m[6]);
    }
    return r;
  }
  // The left edge of the first run of at least 60 accent pixels in rows
  // y0..y1 (a tab face or a pad-mode button), -1 without one.
  int accent_face_x(const Picture& p, int y0, int y1) const {
    for (int y = y0; y <= y1 && y < p.h; ++y) {
      int run = 0;
      for (int x = 0; x < p.w; ++x) {
        run = near(p.at(x, y), theme_.accent, 12) ? run + 1 : 0;
        if (run >= 60) return x - run + 1;
      }
    }
    return -1;
  }
};

// The mouse waits in the empty game column, away from every control.
constexpr const char* kPark = "click:200,300";

TEST_F(DashboardWindow, CardBesideTheGameColumnFrom820AndBelowIt) {
  const HostRun r = run({}, std::string("size:820x620;wait:5;") + kPark + ";wait:3;" + shot("w820") +
                                ";size:819x620;wait:5;" + shot("w819") + ";quit");
  ASSERT_EQ(r.view, 0) << r.child.output;
  const Picture wide = read("w820");
  const Picture narrow = read("w819");
  ASSERT_EQ(wide.w, 820);
  ASSERT_EQ(narrow.w, 819);
  // The selected tab (player 1) is the first accent face below the header
  // (in one column below the game panel).
  const int wide_x = accent_face_x(wide, 90, 170);
  const int narrow_x = accent_face_x(narrow, 90, 500);
  EXPECT_GE(wide_x, 440) << "beside the 400-wide game column";
  EXPECT_GE(narrow_x, 0);
  EXPECT_LT(narrow_x, 440) << "stacked in one column";
}

TEST_F(DashboardWindow, OnePlayerDrawsNoTabs) {
  const HostRun r = run({"--players", "1"}, std::string("size:1100x620;wait:5;") + kPark + ";wait:3;" +
                                                shot("one_player") + ";quit");
  ASSERT_EQ(r.view, 0) << r.child.output;
  EXPECT_EQ(accent_face_x(read("one_player"), 90, 150), -1);
  const HostRun two = run({}, std::string("size:1100x620;wait:5;") + kPark + ";wait:3;" + shot("two_players") +
                                  ";quit");
  EXPECT_GE(accent_face_x(read("two_players"), 90, 150), 440);
}

TEST_F(DashboardWindow, PadModeButtonsStoreThePlayersMode) {
  // At 1100 x 620: the tabs at y 121 (player 2 at x 623), the pad-mode
  // buttons at y 334 ("6-Button" at x 905, "3-Button" at x 610).
  struct Case {
    const char* clicks;
    int mode0, mode1;
  };
  const Case cases[] = {
      {"click:905,334", 1, 0},
      {"click:623,121;wait:3;click:905,334", 0, 1},
      {"click:905,334;wait:3;click:610,334", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicks);
    const HostRun r = run({"--pad-modes"}, std::string("size:1100x620;wait:5;") + c.clicks + ";wait:3;quit");
    EXPECT_EQ(r.pad_mode[0], c.mode0) << r.child.output;
    EXPECT_EQ(r.pad_mode[1], c.mode1);
  }
  // Without the offer no buttons are drawn: the click changes nothing.
  const HostRun r = run({}, "size:1100x620;wait:5;click:905,334;wait:3;quit");
  EXPECT_EQ(r.pad_mode[0], 0) << r.child.output;
}

TEST_F(DashboardWindow, ConfigureOpensTheTabsPlayer) {
  // Without pad modes the combo sits at y 346 and "Configure" at y 400.
  const HostRun r = run({"--pad-modes"}, "size:1100x620;wait:5;click:623,121;wait:3;click:608,437;wait:3;quit");
  EXPECT_EQ(r.view, 2) << r.child.output;
  EXPECT_EQ(r.player, 1);
}

TEST_F(DashboardWindow, StatusDotOutlinedUntilASourceIsChosen) {
  // The status dot is centred in the right half of the "Configure" row at
  // y 437; "Keyboard" is the third entry of the opened source list.
  const HostRun r = run({"--pad-modes"}, std::string("size:1100x620;wait:5;") + kPark + ";wait:3;" +
                                             shot("unassigned") +
                                             ";click:758,384;wait:3;click:512,486;wait:3;" + kPark + ";wait:3;" +
                                             shot("assigned") + ";quit");
  EXPECT_EQ(r.source[0], 1) << r.child.output;
  const Picture before = read("unassigned");
  const Picture after = read("assigned");
  // Find the dot: the first muted (before) or good (after) pixel in the row's right half.
  auto find = [&](const Picture& p, const LauncherThemeColor& c, int* fx, int* fy) {
    for (int y = 425; y <= 450; ++y)
      for (int x = 770; x < 1040; ++x)
        if (near(p.at(x, y), c, 40)) {
          *fx = x;
          *fy = y;
          return true;
        }
    return false;
  };
  int x = 0, y = 0;
  ASSERT_TRUE(find(before, theme_.text_muted, &x, &y)) << "the outlined dot";
  // The outline's top pixel is found first; the centre, 5 px lower, is empty.
  EXPECT_FALSE(near(before.at(x, y + 5), theme_.text_muted, 60)) << "an outline, not a filled dot";
  ASSERT_TRUE(find(after, theme_.good, &x, &y)) << "the connected dot";
  EXPECT_TRUE(near(after.at(x, y + 5), theme_.good, 40)) << "filled";
}

}  // namespace
