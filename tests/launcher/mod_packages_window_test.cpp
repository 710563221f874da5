// The mods view of the tests' launcher host under the test display with the
// tests' package provider: the package list with its selected row, a click
// moving the selection, the detail pane; and the ROM patch panel, whose
// "Browse..." opens the picker.
#include <gtest/gtest.h>

#include <string>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/host_window_support.h"
#include "tests/launcher/png_read.h"
#include "tests/support/child_process.h"

namespace {

class ModPackagesWindow : public HostWindowTest {
 protected:
  ModPackagesWindow() : HostWindowTest(VASK_MOD_PACKAGES_SHOT_DIR) {}
  // Whether some pixel of the box [x0, x1) x [y0, y1) has the colour.
  static bool any(const Picture& p, int x0, int y0, int x1, int y1, const LauncherThemeColor& c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (near(p.at(x, y), c, 30)) return true;
    return false;
  }
};

// In a 1100 x 620 window the list pane runs from (25, 156) 300 wide, its
// 52-high rows at y 175 ("Wide Screen", selected first), 235 and 295 (after
// the second row's status line, "Extra Sprites" at y 321); the detail pane
// starts at x 341 with the title at (364, 182).
TEST_F(ModPackagesWindow, ListShowsTheSelectedRowAndTheDetailPane) {
  const ChildResult r = run_script({"--provider", "packages"}, "size:1100x620;wait:3;view:mods;wait:5;" + shot("list") +
                                                                   ";click:180,343;wait:3;" + shot("picked") + ";quit");
  const Picture list = read("list");
  ASSERT_EQ(list.w, 1100) << r.output;
  ASSERT_EQ(list.h, 620);
  EXPECT_TRUE(near(list.at(290, 228), theme_.control_hover)) << "the selected first row";
  EXPECT_FALSE(near(list.at(290, 288), theme_.control_hover)) << "an unselected row";
  EXPECT_FALSE(near(list.at(290, 350), theme_.control_hover)) << "an unselected row";
  EXPECT_TRUE(any(list, 364, 180, 450, 198, theme_.highlight)) << "the selected package's title";
  EXPECT_TRUE(any(list, 386, 206, 416, 222, theme_.highlight)) << "the author link \"Ann\"";
  const Picture picked = read("picked");
  ASSERT_EQ(picked.w, 1100) << r.output;
  EXPECT_TRUE(near(picked.at(290, 350), theme_.control_hover)) << "the clicked row";
  EXPECT_FALSE(near(picked.at(290, 228), theme_.control_hover));
  EXPECT_TRUE(any(picked, 364, 180, 470, 198, theme_.highlight)) << "the new title";
}

// With the ROM patch offered the panel takes the top of the view: the
// "ROM PATCH" heading at (48, 131) and "Browse..." at (855..950, 163..191).
// The built-in browser's title "Select ROM patch" shows at (214, 26).
TEST_F(ModPackagesWindow, RomPatchPanelShowsAndBrowseOpensThePicker) {
  const ChildResult r =
      run_script({"--provider", "packages", "--rom-patch"},
                 "size:1100x620;wait:3;view:mods;wait:5;" + shot("patch") + ";click:902,177;wait:4;" + shot("browse") +
                     ";quit");
  const Picture patch = read("patch");
  ASSERT_EQ(patch.w, 1100) << r.output;
  EXPECT_TRUE(any(patch, 46, 128, 170, 148, theme_.highlight)) << "the eyebrow heading";
  EXPECT_FALSE(any(patch, 214, 24, 334, 42, theme_.highlight)) << "no picker yet";
  EXPECT_TRUE(near(patch.at(290, 422), theme_.control_hover)) << "the package list below the panel";
  const Picture browse = read("browse");
  ASSERT_EQ(browse.w, 1100) << r.output;
  EXPECT_TRUE(any(browse, 214, 24, 334, 42, theme_.highlight)) << "the picker's title";
}

}  // namespace
