// The open-file dialog over stand-in dialog programs on a private PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dialog.h"

namespace {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vask-dialog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const char* path = getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", dir_.c_str(), 1);
    std::ofstream(dir_ + "/rom.bin") << "SEGA";
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  // A dialog program that records its arguments and answers with body.
  void program(const char* name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir_ << "/" << name
                        << ".args'\n"
                        << body << "\n";
    chmod(path.c_str(), 0755);
  }
  std::string args(const char* name) {
    std::ifstream in(dir_ + "/" + name + ".args");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int ask(char* out, size_t cap) {
    const PlatformFileFilter filters[] = {{"Genesis/Mega Drive ROM", "*.bin;*.md;*.gen;*.smd"}, {"All Files", "*.*"}};
    return platform_open_file_dialog("Select Synthetic Test Cart ROM", filters, 2, out, cap);
  }
  std::string dir_;
  std::string saved_path_;
};

TEST_F(DialogTest, ZenityAnswerIsTheChosenFile) {
  program("zenity", "printf '%s\\n' '" + dir_ + "/rom.bin'");
  char out[512];
  ASSERT_EQ(ask(out, sizeof out), 1);
  EXPECT_EQ(std::string(out), dir_ + "/rom.bin");
  EXPECT_EQ(args("zenity"),
            "--file-selection\n--title=Select Synthetic Test Cart ROM\n"
            "--file-filter=Genesis/Mega Drive ROM | *.bin *.md *.gen *.smd\n--file-filter=All Files | *\n");
}

TEST_F(DialogTest, KdialogServesWhenZenityIsMissing) {
  program("kdialog", "printf '%s\\n' '" + dir_ + "/rom.bin'");
  char out[512];
  ASSERT_EQ(ask(out, sizeof out), 1);
  EXPECT_EQ(std::string(out), dir_ + "/rom.bin");
  EXPECT_EQ(args("kdialog"),
            "--title\nSelect Synthetic Test Cart ROM\n--getopenfilename\n.\n"
            "*.bin *.md *.gen *.smd|Genesis/Mega Drive ROM\n*|All Files\n");
}

TEST_F(DialogTest, CancelMissingFileOrNoProgramIsCancelled) {
  char out[512];
  EXPECT_EQ(ask(out, sizeof out), 0) << "neither program installed";
  program("zenity", "exit 1");
  program("kdialog", "printf '%s\\n' '" + dir_ + "/rom.bin'");
  EXPECT_EQ(ask(out, sizeof out), 0) << "zenity ran and was cancelled: kdialog is not asked";
  EXPECT_EQ(args("kdialog"), "");
  program("zenity", "printf '%s\\n' '" + dir_ + "/gone.bin'");
  EXPECT_EQ(ask(out, sizeof out), 0) << "the file must exist";
  EXPECT_STREQ(out, "");
}

}  // namespace
