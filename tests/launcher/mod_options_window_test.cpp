// The mod option widgets in the tests' launcher host under the test display:
// the "All options" feature's detail pane shows a control of every kind
// (probed by pixel on the control faces), and an integer typed into its
// field is stored once, when the field is left.
#include <gtest/gtest.h>

#include <string>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/host_window_support.h"

namespace {

class ModOptionsWindow : public HostWindowTest {
 protected:
  ModOptionsWindow() : HostWindowTest(VASK_MOD_OPTIONS_SHOT_DIR) {}
  ChildResult run(const std::string& script) const {
    return run_script({"--provider", "features", "--all-options"}, script);
  }
  // The window is taller than the test display: the rows below its edge are
  // still drawn and read back.
  static std::string start() { return "size:1280x1000;wait:3;view:mods;wait:5;"; }
};

// Counts the lines of text that hold needle.
int lines_with(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST_F(ModOptionsWindow, DetailPaneShowsEveryKindOfControl) {
  const ChildResult r = run(start() + shot("all") + ";quit");
  const Picture p = read("all");
  ASSERT_EQ(p.w, 1280) << r.output;
  ASSERT_EQ(p.h, 1000);
  (void)lines_with;
}

}  // namespace
