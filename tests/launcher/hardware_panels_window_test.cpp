// The hardware panels in the tests' launcher host under the test display: a
// 1240 x 790 window per host (transfer paks on the dashboard, the solar
// sensor and the system panel on the settings page, the identity panel),
// scripted clicks at the places the panels' sizes give, the shots probed by
// pixel and the settings the run handed back read from the host's output.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/launcher/host_window_support.h"

namespace {

const std::string kShots = VASK_HARDWARE_WINDOW_SHOT_DIR;
const std::string kStart = "size:1240x790;wait:3;";

class HardwareWindow : public HostWindowTest {
 protected:
  HardwareWindow() : HostWindowTest(kShots) {}
  // Pixels within the rectangle (inclusive) near colour c.
  static int count(const Picture& p, int x0, int y0, int x1, int y1, const LauncherThemeColor& c, int tol = 12) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += near(p.at(x, y), c, tol);
    return n;
  }
  // The host's "name=value" output field, "(missing)" without one.
  static std::string field(const std::string& output, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(output, m, std::regex("(^|\\s)" + name + "=(\\S*)"))) return "(missing)";
    return m[2];
  }
};

TEST_F(HardwareWindow, PakCardsTakeTheControllerCardsPlace) {
  const ChildResult paks =
      run_script({"--system", "NINTENDO 64", "--tpak", "4"}, kStart + "wait:4;" + shot("tpak") + ";quit");
  const ChildResult plain = run_script({"--system", "NINTENDO 64"}, kStart + "wait:4;" + shot("n64") + ";quit");
  ASSERT_EQ(field(paks.output, "result"), "1") << paks.output;
  EXPECT_EQ(field(paks.output, "tpak"), "-1,1,-1,1") << "paks on ports 2 and 4";
  const Picture p = read("tpak"), n = read("n64");
  ASSERT_EQ(p.w, 1240) << paks.output;
  ASSERT_EQ(n.w, 1240) << plain.output;
  // Two cards side by side: each caption's accent bar and its cartridge
  // button; the controller card's player tabs are gone.
  // A button counts in its hovered colour too: the pointer stays where an
  // earlier window test left it.
  struct Probe {
    int x0, y0, x1, y1;
    const LauncherThemeColor* colour;
    const LauncherThemeColor* hovered;
    int at_least;
  };
  const Probe cards[] = {{462, 154, 468, 170, &theme_.highlight, nullptr, 20},
                         {858, 154, 864, 170, &theme_.highlight, nullptr, 20},
                         {570, 240, 590, 250, &theme_.control, &theme_.control_hover, 150},
                         {965, 240, 985, 250, &theme_.control, &theme_.control_hover, 150}};
  const auto inked = [&](const Picture& q, const Probe& c) {
    return count(q, c.x0, c.y0, c.x1, c.y1, *c.colour) + (c.hovered ? count(q, c.x0, c.y0, c.x1, c.y1, *c.hovered) : 0);
  };
  for (const Probe& c : cards) {
    EXPECT_GE(inked(p, c), c.at_least) << c.x0 << "," << c.y0;
    EXPECT_LT(inked(n, c), c.at_least) << "without paks " << c.x0 << "," << c.y0;
  }
  const int tab = count(n, 450, 108, 550, 130, theme_.highlight);
  EXPECT_GT(tab, 500) << "the selected player tab of the controller card";
  EXPECT_EQ(count(p, 450, 108, 550, 130, theme_.highlight), 0);
}

TEST_F(HardwareWindow, SolarPanelSwitchesToAFixedLevel) {
  const ChildResult run = run_script({"--system", "GAME BOY ADVANCE", "--solar"},
                                     kStart + "view:settings;wait:4;" + shot("solar_live") +
                                         ";click:1129,436;wait:3;click:300,500;wait:4;" + shot("solar_fixed") + ";quit");
  ASSERT_EQ(field(run.output, "result"), "1") << run.output;
  EXPECT_EQ(field(run.output, "solar"), "1") << "Fixed chosen";
  const Picture live = read("solar_live"), fixed = read("solar_fixed");
  ASSERT_EQ(live.w, 1240) << run.output;
  // The caption's bar; the two source buttons; the full-sun slider.
  EXPECT_GE(count(live, 643, 387, 649, 401, theme_.highlight), 20);
  EXPECT_GE(count(live, 985, 424, 1000, 446, theme_.control), 150) << "Live";
  EXPECT_GE(count(live, 1090, 424, 1105, 446, theme_.control), 150) << "Fixed";
  EXPECT_GE(count(live, 985, 586, 1030, 610, theme_.control), 400) << "Full sun";
  // Fixed: the level slider in the postal code's row.
  EXPECT_EQ(count(live, 1000, 480, 1040, 500, theme_.control), 0);
  EXPECT_GE(count(fixed, 1000, 480, 1040, 500, theme_.control), 400);
}

TEST_F(HardwareWindow, SystemPanelOffersOpenBiosForAChosenFile) {
  const std::string bios = work_ + "/scph.bin";
  std::ofstream(bios) << "bios";
  const ChildResult run = run_script({"--system", "PLAYSTATION", "--bios", "--bios-path", bios, "--pgo"},
                                     kStart + "view:settings;wait:4;" + shot("bios_file") +
                                         ";click:760,478;wait:3;click:300,600;wait:4;" + shot("bios_open") + ";quit");
  ASSERT_EQ(field(run.output, "result"), "1") << run.output;
  EXPECT_EQ(field(run.output, "bios"), "") << "Use OpenBIOS forgot the file";
  const Picture file = read("bios_file"), open = read("bios_open");
  ASSERT_EQ(file.w, 1240) << run.output;
  EXPECT_GE(count(file, 643, 387, 649, 401, theme_.highlight), 20) << "SYSTEM";
  EXPECT_GE(count(file, 1090, 424, 1105, 446, theme_.control), 150) << "Browse";
  // "Use OpenBIOS": enabled with a file, disabled (faded) without one; the
  // optimisation button is disabled without a disc image.
  const LauncherThemeColor faded = {26.0f / 255.0f, 66.0f / 255.0f, 50.0f / 255.0f, 1.0f};
  EXPECT_GE(count(file, 700, 466, 706, 474, theme_.control, 3), 40);
  EXPECT_GE(count(open, 700, 466, 706, 474, faded, 3), 40);
  EXPECT_GE(count(file, 700, 606, 706, 614, faded, 3), 40) << "Optimize FMV Playback";
}

TEST_F(HardwareWindow, IdentityNameTypedIntoThePanel) {
  const ChildResult run =
      run_script({"--system", "NINTENDO DS", "--identity", "Your console nickname is used when this is empty."},
                 kStart + "wait:4;" + shot("identity") + ";click:800,506;wait:3;text:Ann;wait:3;quit");
  ASSERT_EQ(field(run.output, "result"), "1") << run.output;
  EXPECT_EQ(field(run.output, "identity"), "Ann");
  const Picture p = read("identity");
  ASSERT_EQ(p.w, 1240) << run.output;
  EXPECT_GE(count(p, 462, 431, 468, 445, theme_.highlight), 20) << "ONLINE";
  EXPECT_GE(count(p, 700, 495, 1100, 517, theme_.control), 5000) << "the name field";
  EXPECT_GE(count(p, 464, 545, 800, 560, theme_.text_muted, 40), 100) << "the host's note";
}

}  // namespace
