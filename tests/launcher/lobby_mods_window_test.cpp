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

// "Select file" of the dialog's one row, centred in the 1100 x 620 window.
constexpr const char* kSelectFile = "click:355,354";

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

}  // namespace
