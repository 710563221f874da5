// fui_host's "room-mods" room with the tests' feature provider under the test
// display: "Mod files needed" opens by itself over the room (a modal's dimmed
// backdrop), and its "Select file" opens the picker, here a stand-in desktop
// dialog on a private PATH that notes its arguments.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/launcher/host_window_support.h"
#include "tests/support/child_process.h"

namespace {

// "Select file" of the dialog's one row, centred in the 1100 x 620 window,
// its "Later", and the room footer's "View Mods".
constexpr const char* kSelectFile = "click:355,354";
constexpr const char* kLater = "click:367,404";
constexpr const char* kViewMods = "click:388,558";
// In the guest's "Lobby Mods": the second row's download arrow, "Download".
constexpr const char* kSecondArrow = "click:769,255";
constexpr const char* kDownload = "click:390,484";

class LobbyModsWindow : public HostWindowTest {
 protected:
  LobbyModsWindow() : HostWindowTest(VASK_LOBBY_MODS_SHOT_DIR) {}
  void SetUp() override {
    HostWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    bin_ = work_ + "/bin";
    mkdir(bin_.c_str(), 0755);
    const std::string zenity = bin_ + "/zenity";
    std::ofstream(zenity) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << work_ << "/args'\nexit 1\n";
    chmod(zenity.c_str(), 0755);
  }
  ChildResult run(const std::vector<std::string>& extra, const std::string& script) const {
    std::vector<std::string> args = {"--netplay", "room-mods", "--nickname", "Bob", "--rom", VASK_CART_IMAGE};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_child(host_, args,
                     {{"REZ_SCRIPT", "size:1100x620;wait:3;" + script + ";quit"},
                      {"LIBGL_ALWAYS_SOFTWARE", "1"},
                      {"GENESIS_USER_DIR", work_},
                      {"PATH", bin_}});
  }
  std::string args() const {
    std::ifstream in(work_ + "/args");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static int luminance(const Picture& p, int x, int y) {
    const uint8_t* px = p.at(x, y);
    return px[0] + px[1] + px[2];
  }
  // Some pixel of the box x0..x1, y0..y1 is the theme colour c.
  static bool any_near(const Picture& p, int x0, int y0, int x1, int y1, const LauncherThemeColor& c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (near(p.at(x, y), c, 24)) return true;
    return false;
  }
  std::string bin_;
};

TEST_F(LobbyModsWindow, MissingFilesOpenTheDialogAndSelectFileOpensThePicker) {
  // Without the provider nothing is missing: the room alone.
  ChildResult r = run({}, "wait:8;" + shot("room_plain"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  r = run({"--provider", "features"}, "wait:8;" + shot("room_files") + ";" + kSelectFile + ";wait:8");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Picture plain = read("room_plain"), files = read("room_files");
  ASSERT_EQ(plain.w, 1100) << r.output;
  ASSERT_EQ(files.w, 1100);
  // A corner far from the centred dialog takes the modal backdrop's tint.
  EXPECT_GT(std::abs(luminance(files, 10, 600) - luminance(plain, 10, 600)), 30);
  // "Select file" asks for the resource by its label.
  EXPECT_NE(args().find("--title=Resource bank"), std::string::npos) << args() << r.output;
}

TEST_F(LobbyModsWindow, TheGuestSeesTheHostsPlan) {
  const ChildResult r = run({"--provider", "features"},
                            std::string("wait:8;") + kLater + ";wait:4;" + kViewMods + ";wait:6;" + shot("guest_plan") + ";" +
                                kSecondArrow + ";wait:4;" + kDownload + ";wait:4");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Picture p = read("guest_plan");
  ASSERT_EQ(p.w, 1100) << r.output;
  // The installed package's "OK" in the positive colour, the missing one's
  // "--" in the warning colour, one row below it.
  EXPECT_TRUE(any_near(p, 310, 136, 340, 154, theme_.good));
  EXPECT_FALSE(any_near(p, 310, 136, 340, 154, theme_.warn));
  EXPECT_TRUE(any_near(p, 310, 238, 330, 256, theme_.warn));
  // The transfer error under the list, in the warning colour.
  EXPECT_TRUE(any_near(p, 290, 510, 580, 526, theme_.warn));
  // The arrow asks for that entry, the button for all of them.
  EXPECT_NE(r.output.find("[fake-net] download_mod 1\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("[fake-net] download_all_mods\n"), std::string::npos) << r.output;
}

// In the guest's "Lobby Mods", keys and the pad's d-pad walk the rows'
// download arrows (drawn by the launcher over an invisible button) and the
// buttons under the list: every stop shows its ring.
TEST_F(LobbyModsWindow, EachArrowShowsItsRing) {
  for (const char* down : {"key:Down;wait:2;", "padbutton:12;wait:3;"}) {
    std::string walk;
    for (int i = 0; i < 6; ++i) walk += down;
    const ChildResult r = run({"--provider", "features", "--nav-log"},
                              std::string("wait:8;") + kLater + ";wait:4;" + kViewMods + ";wait:6;" + walk + "wait:3");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::vector<Stop> walked;  // the stops the walk showed, in the dialog
    size_t arrows = 0;
    for (const Stop& s : stops_of(r.output))
      if (s.shown == 1) {
        walked.push_back(s);
        arrows += s.w == s.h ? 1 : 0;
      }
    EXPECT_GE(arrows, 2u) << down << ": " << ids(walked);
    EXPECT_EQ(unringed(walked, theme_.focus), "") << down << ": stops without a ring";
  }
}

}  // namespace
