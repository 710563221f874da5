// The mod option widgets in the tests' launcher host under the test display:
// the "All options" feature's detail pane shows a control of every kind
// (probed by pixel on the control faces), an integer typed into its
// field is stored once, when the field is left, and a binding slot's
// capture takes its keys and nothing after it.
#include <gtest/gtest.h>

#include <string>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/host_window_support.h"
#include "tests/support/x_window.h"

namespace {

class ModOptionsWindow : public HostWindowTest {
 protected:
  ModOptionsWindow() : HostWindowTest(VASK_MOD_OPTIONS_SHOT_DIR) {}
  // The pointer goes to the display's corner first, off the centred window:
  // a fresh test display puts it in the middle of the screen, over the
  // switch's row, whose hover colour and tooltip the probes would read.
  ChildResult run(const std::string& script) const {
    EXPECT_EQ(run_child(kXdotool, {"mousemove", "0", "0"}).exit_code, 0) << "the pointer stayed where it was";
    return run_script({"--provider", "features", "--all-options"}, script);
  }
  // The window is taller than the test display: the rows below its edge are
  // still drawn and read back.
  static std::string start() { return "size:1280x1000;wait:3;view:mods;wait:5;"; }
};

// Counts the occurrences of needle in text.
int count_of(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// In a 1280 x 1000 window the detail pane shows "All options" from y 220;
// the controls start at x 654 (the labels' column 260 wide), rows 42 apart.
TEST_F(ModOptionsWindow, DetailPaneShowsEveryKindOfControl) {
  const ChildResult r = run(start() + shot("all") + ";quit");
  const Picture p = read("all");
  ASSERT_EQ(p.w, 1280) << r.output;
  ASSERT_EQ(p.h, 1000);
  struct Probe {
    const char* name;
    int x, y;
  };
  // Points on the faces of the controls, clear of their texts.
  const Probe faces[] = {
      {"switch box", 398, 363},   {"choice combo", 664, 407},   {"integer field", 727, 490},
      {"- button", 820, 490},     {"+ button", 860, 490},       {"slider", 685, 531},
      {"scaled slider", 685, 573}, {"path field", 727, 658},    {"Browse", 905, 658},
      {"Clear", 1005, 658},       {"text field", 727, 700},     {"binding slot 1", 664, 784},
      {"binding slot 2", 799, 784}, {"binding slot 3", 935, 784}, {"Reset", 1070, 793},
  };
  for (const Probe& f : faces) EXPECT_TRUE(near(p.at(f.x, f.y), theme_.control)) << f.name;
  EXPECT_TRUE(near(p.at(410, 376), theme_.accent, 30)) << "the switch is on";
  // The sliders' grabs: the middle of 0..100 and 1.50 of 0..2.00.
  EXPECT_FALSE(near(p.at(768, 531), theme_.control)) << "level grab";
  EXPECT_FALSE(near(p.at(822, 583), theme_.control)) << "gain grab";
  // The locked switch is drawn dimmed.
  EXPECT_FALSE(near(p.at(401, 825), theme_.control)) << "locked switch";
  EXPECT_FALSE(near(p.at(401, 825), theme_.bg)) << "locked switch";
}

TEST_F(ModOptionsWindow, TypedIntegerIsStoredOnceWhenTheFieldIsLeft) {
  const ChildResult r =
      run(start() + "click:727,490;wait:2;text:5;wait:2;text:0;wait:2;" + shot("typing") +
          ";click:1100,415;wait:3;" + shot("left") + ";quit");
  EXPECT_EQ(count_of(r.output, "[fake-mods] option_set"), 1) << r.output;
  EXPECT_EQ(count_of(r.output, "[fake-mods] option_set pack/all/count=49"), 1) << r.output;
}

// A binding slot, ringed by keys, pressed by Return (held for three frames
// as a player's is) takes the next key; the next Return presses the slot
// again at once, and that capture takes the key after it.
TEST_F(ModOptionsWindow, ReturnOnABindingSlotActsAgainAfterItsCapture) {
  const std::string ret = "keydown:Return;wait:3;keyup:Return;wait:5;";
  // The click rings nothing: Escape ends its capture, Right and Left put the
  // ring on the first slot.
  const ChildResult r = run(start() + "click:664,784;wait:5;key:escape;wait:5;key:Right;wait:3;key:Left;wait:3;" +
                            ret + "key:w;wait:5;" + ret + "key:e;wait:5;quit");
  EXPECT_EQ(count_of(r.output, "[fake-mods] option_set pack/all/bind=key:26,"), 1) << r.output;
  EXPECT_EQ(count_of(r.output, "[fake-mods] option_set pack/all/bind=key:8,"), 1) << "the second Return was lost\n"
                                                                                  << r.output;
  EXPECT_EQ(count_of(r.output, "[fake-mods] option_set"), 2) << r.output;
}

}  // namespace
