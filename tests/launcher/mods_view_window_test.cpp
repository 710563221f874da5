// The mods view in the tests' launcher host under the test display, with the
// tests' recording feature provider: the list pane's group headers and the
// selected row by pixel, and a click on a feature's checkbox switching it;
// and the synthetic game-2 program's own provider chain, whose language and
// display features the search finds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/png_read.h"
#include "tests/launcher/host_window_support.h"
#include "tests/support/child_process.h"

namespace {


// A copy of the host in a folder of its own, with the host's assets linked.
class ModsViewWindow : public HostWindowTest {
 protected:
  ModsViewWindow() : HostWindowTest(VASK_MODS_VIEW_SHOT_DIR) {}
  ChildResult run(const std::string& script) const {
    return run_script({"--provider", "features"}, script);
  }
};

// In a 1100 x 620 window the list pane starts at (25, 206), 330 wide: the
// "General" header at y 246, its rows "Orbit camera" (y 271..319, its
// checkbox centred on it) and the selected first feature "Wide view"
// (y 323..371), then the "Video" header at y 392.
TEST_F(ModsViewWindow, ListShowsGroupsAndTheSelectedRowAndItsCheckboxSwitches) {
  const ChildResult r = run("size:1100x620;wait:3;view:mods;wait:5;" + shot("list") +
                            ";click:65,288;wait:3;click:700,450;wait:3;" + shot("switched") + ";quit");
  const Picture list = read("list");
  ASSERT_EQ(list.w, 1100) << r.output;
  ASSERT_EQ(list.h, 620);
  EXPECT_TRUE(near(list.at(250, 246), theme_.control_hover)) << "the General header";
  EXPECT_TRUE(near(list.at(250, 392), theme_.control_hover)) << "the Video header";
  EXPECT_TRUE(near(list.at(250, 345), theme_.control_hover)) << "the selected row";
  EXPECT_FALSE(near(list.at(250, 293), theme_.control_hover)) << "an unselected row";
  EXPECT_NE(r.output.find("[fake-mods] feature_enable pack/orbit 1"), std::string::npos) << r.output;
  // The checkbox now shows its mark where it was empty.
  const Picture switched = read("switched");
  ASSERT_EQ(switched.w, 1100);
  bool mark = false;
  for (int y = 278; y < 300 && !mark; ++y)
    for (int x = 52; x < 80 && !mark; ++x) mark = near(switched.at(x, y), theme_.accent, 40);
  bool before = false;
  for (int y = 278; y < 300 && !before; ++y)
    for (int x = 52; x < 80 && !before; ++x) before = near(list.at(x, y), theme_.accent, 40);
  EXPECT_FALSE(before);
  EXPECT_TRUE(mark);
}

// The feature rows shown whole in the list pane of a shot, between top and
// bottom: each row's checkbox face (a run of the control colour down the
// column x 52, left of its mark) whole, ending on the box's lighter edge
// (a box cut by the pane ends on the pane's dark fill), and the second line
// of its label (the package) drawn below the box's middle.
int whole_rows(const Picture& p, const LauncherTheme& theme, int top, int bottom) {
  const auto light = [&](int y) { return p.at(52, y)[0] + p.at(52, y)[1] + p.at(52, y)[2]; };
  int rows = 0;
  for (int y = top; y < bottom;) {
    if (!near(p.at(52, y), theme.control)) {
      ++y;
      continue;
    }
    const int start = y;
    while (y < bottom && near(p.at(52, y), theme.control)) ++y;
    if (y - start < 24 || y + 1 >= bottom || light(y + 1) <= light(start)) continue;
    bool package = false;
    for (int ly = (start + y) / 2 + 4; ly < y + 4 && !package; ++ly)
      for (int x = 98; x < 190 && !package; ++x) package = near(p.at(x, ly), theme.text, 60);
    if (package) ++rows;
  }
  return rows;
}

// In the smallest launcher window, 700 x 420, the list pane shows its first
// group's header and three whole rows without the view's body scrolling:
// the page's choice, buttons and search field stay whole beside the list
// (the search field's right part clear of a scroll bar), and the footer's
// PLAY below. At 1100 x 620 the list stays below the search field.
TEST_F(ModsViewWindow, SmallWindowShowsThreeWholeRowsWithoutScrolling) {
  const ChildResult r = run_script({"--provider", "features", "--all-options"},
                                   "size:700x420;wait:3;view:mods;wait:5;" + shot("small") +
                                       ";size:1100x620;wait:5;" + shot("default") + ";quit");
  const Picture small = read("small");
  ASSERT_EQ(small.w, 700) << r.output;
  ASSERT_EQ(small.h, 420);
  // The body runs from below the header's rule (y 98) to above the footer's line (y 306).
  EXPECT_GE(whole_rows(small, theme_, 98, 306), 3);
  int search = 0;
  for (int x = 372; x < 690; ++x) search += near(small.at(x, 203), theme_.control) ? 1 : 0;
  EXPECT_GE(search, 250) << "the search field whole";
  const Picture wide = read("default");
  ASSERT_EQ(wide.w, 1100) << r.output;
  EXPECT_GE(whole_rows(wide, theme_, 206, 506), 3);
  EXPECT_TRUE(near(wide.at(450, 160), theme_.control)) << "the search field above the list";
}

// The search field sits at (300..590, 158..188); the first group header of
// a non-empty list at y 246.
TEST_F(ModsViewWindow, GameProgramListsItsLanguageAndDisplayFeatures) {
#ifndef VASK_KD2_SYNTH_RUN
  GTEST_SKIP() << "no synthetic game-2 program in this build";
#else
  struct Case {
    const char* search;
    bool listed;
  };
  const Case cases[] = {{"english translation", true}, {"widescreen", true}, {"no such feature at all", false}};
  // One run per search (a script holds at most 64 commands): unfiltered,
  // then the search typed into the field.
  auto run_game = [&](const std::string& typed, const std::string& name) {
    std::string script = "size:1100x620;wait:3;view:mods;wait:4";
    if (!typed.empty()) script += ";click:450,172;wait:2;text:" + typed + ";wait:4";
    script += ";" + shot(name) + ";quit";
    return run_child(VASK_KD2_SYNTH_RUN, {},
                     {{"REZ_SCRIPT", script},
                      {"LIBGL_ALWAYS_SOFTWARE", "1"},
                      {"SDL_AUDIODRIVER", "dummy"},
                      {"GENESIS_USER_DIR", work_}});
  };
  const ChildResult r = run_game("", "game_all");
  const Picture all = read("game_all");
  ASSERT_EQ(all.w, 1100) << r.output;
  EXPECT_TRUE(near(all.at(250, 246), theme_.control_hover)) << "a group header";
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const std::string name = "game_" + std::to_string(i);
    const ChildResult run = run_game(cases[i].search, name);
    const Picture p = read(name);
    ASSERT_EQ(p.w, 1100) << cases[i].search << "\n" << run.output;
    EXPECT_EQ(near(p.at(250, 246), theme_.control_hover), cases[i].listed) << cases[i].search;
  }
#endif
}

}  // namespace
