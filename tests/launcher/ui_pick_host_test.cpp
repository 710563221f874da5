// fui_host --pick under the test display: the request handed to ui_pick at
// the first frame is answered by a stand-in desktop dialog while the run's
// frames go on, and the answer is printed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vask-ui-pick-host-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~TempDir() {
    if (!path_.empty() && system(("rm -rf '" + path_ + "'").c_str()) != 0) ADD_FAILURE() << path_;
  }
  const std::string& path() const { return path_; }
  std::string at(const std::string& name) const { return path_ + "/" + name; }
  std::string folder(const std::string& name) const {
    mkdir(at(name).c_str(), 0755);
    return at(name);
  }

 private:
  std::string path_;
};

bool have_display() {
  const char* d = getenv("DISPLAY");
  return d && d[0];
}

class UiPickHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(t_.path().empty());
    bin_ = t_.folder("bin");
    user_ = t_.folder("user");
  }
  // A zenity on the private PATH running body for a file selection.
  void zenity(const std::string& body) {
    const std::string path = bin_ + "/zenity";
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << t_.at("args") << "'\n" << body << "\n";
    chmod(path.c_str(), 0755);
  }
  ChildResult host(const std::vector<std::string>& args, const std::string& script) {
    return run_child(VASK_FUI_HOST, args,
                     {{"PATH", bin_},
                      {"REZ_SCRIPT", script},
                      {"GENESIS_USER_DIR", user_},
                      {"LIBGL_ALWAYS_SOFTWARE", "1"}});
  }
  TempDir t_;
  std::string bin_;
  std::string user_;
};

TEST_F(UiPickHost, AnUnknownModeIsNamed) {
  const ChildResult r = host({"--pick", "load:/tmp"}, "quit");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.output.find("--pick"), std::string::npos) << r.output;
}

TEST_F(UiPickHost, TheDesktopDialogAnswersWhileFramesGoOn) {
  if (!have_display()) GTEST_SKIP() << "no display";
  zenity("/bin/sleep 1; echo /games/late.bin");
  const std::string shot = t_.at("before.png");
  const ChildResult r = host({"--pick", "open"}, "wait:5;shot:" + shot + ";wait:240;quit");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const size_t shot_line = r.output.find("[dbg] shot -> " + shot);
  const size_t picked = r.output.find("picked=/games/late.bin\n");
  ASSERT_NE(shot_line, std::string::npos) << r.output;
  ASSERT_NE(picked, std::string::npos) << r.output;
  EXPECT_LT(shot_line, picked) << "a frame was presented before the answer";
  EXPECT_NE(r.output.find("result="), std::string::npos) << r.output;
  std::ifstream args(t_.at("args"));
  std::string line, all;
  while (std::getline(args, line)) all += line + "|";
  EXPECT_EQ(all, "--file-selection|--title=fui pick|--file-filter=Test ROM | *.bin *.md|");
}

TEST_F(UiPickHost, FolderAndCancel) {
  if (!have_display()) GTEST_SKIP() << "no display";
  zenity("exit 1");
  ChildResult r = host({"--pick", "save"}, "wait:60;quit");
  EXPECT_NE(r.output.find("picked=(none)\n"), std::string::npos) << r.output;
  zenity("echo /srv/games");
  r = host({"--pick", "folder:/srv"}, "wait:60;quit");
  EXPECT_NE(r.output.find("picked=/srv/games\n"), std::string::npos) << r.output;
  std::ifstream args(t_.at("args"));
  std::string all((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("--filename=/srv/\n"), std::string::npos) << all;
}

}  // namespace
