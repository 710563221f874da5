// The pickers over a stand-in zenity on a private PATH: the pattern rule,
// the warning, the outcomes and the self-test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "launcher/core/launcher_pickers.h"

namespace {

// PATH names only the private folder while a test runs, so an installed dialog program cannot be
// found. The folder starts empty, which is the "no dialog program" state; calling zenity() ends
// it, and calling it again replaces the answer.
class PickersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vask-pickers-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const char* path = getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", dir_.c_str(), 1);
  }
  void TearDown() override {
    // PATH comes back first because the shell started by system() has to find rm through it.
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("FERROX_UI_PICKER_SELFTEST");
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  // A zenity that answers a file selection with answer (exit status code)
  // and records a warning box's text.
  void zenity(const std::string& answer, int code = 0) {
    const std::string path = dir_ + "/zenity";
    // The script uses only what the shell has built in, as PATH offers it nothing else. A warning
    // call exits early and leaves the args file alone; other calls write one argument per line,
    // then print the answer with a newline that the picker has to remove.
    std::ofstream(path) << "#!/bin/sh\n"
                        << "if [ \"$1\" = --warning ]; then printf '%s' \"$3\" > '" << dir_ << "/warning'; exit 0; fi\n"
                        << "printf '%s\\n' \"$@\" > '" << dir_ << "/args'\n"
                        << "printf '%s\\n' '" << answer << "'\nexit " << code << "\n";
    chmod(path.c_str(), 0755);
  }
  // A missing file reads as an empty string.
  std::string read(const char* name) {
    std::ifstream in(dir_ + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The warning box is not waited for: give it a moment to write.
  std::string warning() {
    // Waits at most 200 x 5 ms, one second. The shell creates the file before printf fills it,
    // hence the further 20 ms.
    for (int i = 0; i < 200 && access((dir_ + "/warning").c_str(), F_OK) != 0; ++i) usleep(5000);
    usleep(20000);
    return read("warning");
  }
  std::string dir_;
  std::string saved_path_;
};

TEST(PickerPattern, Table) {
  const char* cue[] = {"*.cue"};
  const char* star[] = {"*"};
  const char* star_dot_star[] = {"*.*"};
  // Neither a..x nor a.x is accepted for this pattern, so a second dot after the star makes it
  // match neither.
  const char* two_dots[] = {"*..x"};
  // Without a leading star a pattern matches nothing here, not even rom.bin against .bin.
  const char* no_star[] = {".bin", "bin"};
  const char* several[] = {"*.bin", "*.md"};
  const char* bare_dot[] = {"*."};
  // Only the end of the file name counts: the dot in the folder of /d.cue/disc and the inner .cue
  // of disc.cue.bin do not help. Letter case is ignored, and a null list with count 0 accepts any
  // file.
  const struct {
    const char* path;
    const char* const* patterns;
    int count;
    bool ok;
  } cases[] = {
      {"/d/disc.bin", cue, 1, false},       {"/d/DISC.CUE", cue, 1, true},
      {"C:\\d\\disc.Cue", cue, 1, true},    {"/d.cue/disc", cue, 1, false},
      {"/d/disc.cue.bin", cue, 1, false},   {"/d/a..x", two_dots, 1, false},
      {"/d/a.x", two_dots, 1, false},       {"/d/any", star, 1, true},
      {"/d/any.thing", star_dot_star, 1, true}, {"/d/rom.bin", no_star, 2, false},
      {"/d/rom.md", several, 2, true},      {"/d/rom.", bare_dot, 1, false},
      {"/d/whatever.zip", nullptr, 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(launcher_picker_pattern_ok(c.path, c.patterns, c.count), c.ok) << c.path << " " << c.count;
}

TEST_F(PickersTest, FilePickerChecksTheChosenFile) {
  const char* cue[] = {"*.cue"};
  // The old text shows that a refused choice empties the buffer.
  char out[256] = "stale";
  zenity("/games/disc.bin");
  EXPECT_EQ(launcher_try_pick_file("Disc image", cue, 1, "Cue sheets", out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(warning(),
            "--text=That file type is not allowed for this picker.\n"
            "Please choose a file matching the filter (for PlayStation discs, select the .cue sheet).");
  // These are still the file dialog's arguments, since the warning call does not write them.
  EXPECT_EQ(read("args"), "--file-selection\n--title=Disc image\n--file-filter=Cue sheets | *.cue\n");
  zenity("/games/DISC.CUE");
  // A null title and a null description become "Select file" and "Files".
  EXPECT_TRUE(launcher_pick_file(nullptr, cue, 1, nullptr, out, sizeof out));
  EXPECT_STREQ(out, "/games/DISC.CUE");
  EXPECT_EQ(read("args"), "--file-selection\n--title=Select file\n--file-filter=Files | *.cue\n");
}

TEST_F(PickersTest, SaveAndFolderPickersAreNotChecked) {
  const char* cue[] = {"*.cue"};
  char out[256];
  zenity("/saves/slot.bin");
  // slot.bin does not match *.cue, yet it is returned: for saving, the pattern only goes to the
  // dialog.
  EXPECT_EQ(launcher_try_pick_save_file(nullptr, cue, 1, "Cue", out, sizeof out), 1);
  EXPECT_STREQ(out, "/saves/slot.bin");
  // rfind from position 0 yields 0 only if the text starts this way; what follows is left open.
  EXPECT_EQ(read("args").rfind("--file-selection\n--title=Save file\n--save\n", 0), 0u);
  EXPECT_EQ(launcher_try_pick_folder_in(nullptr, "/srv", out, sizeof out), 1);
  EXPECT_EQ(read("args"), "--file-selection\n--title=Select folder\n--directory\n--filename=/srv/\n");
  EXPECT_TRUE(launcher_pick_folder("Mods", out, sizeof out));
  EXPECT_EQ(access((dir_ + "/warning").c_str(), F_OK), -1);
}

// The try forms return 1 for a choice, 0 for a cancel or a refused file and -1 when no dialog
// could give an answer. The bool forms fold the last two into false.
TEST_F(PickersTest, OutcomesOfTheTryForms) {
  char out[256] = "stale";
  // This part has to come before the first zenity() call, while the folder is still empty.
  EXPECT_EQ(launcher_native_file_picker_available(), 0);
  EXPECT_EQ(launcher_try_pick_file(nullptr, nullptr, 0, nullptr, out, sizeof out), -1) << "no dialog program";
  EXPECT_STREQ(out, "");
  EXPECT_EQ(launcher_try_pick_folder(nullptr, out, sizeof out), -1);
  EXPECT_FALSE(launcher_pick_rom(out, sizeof out));
  zenity("", 1);
  EXPECT_EQ(launcher_native_file_picker_available(), 1);
  EXPECT_EQ(launcher_try_pick_file(nullptr, nullptr, 0, nullptr, nullptr, 0), -1) << "no buffer";
  EXPECT_EQ(launcher_try_pick_file(nullptr, nullptr, 0, nullptr, out, sizeof out), 0) << "cancelled";
  // Exit status 1 was a cancel; status 3 is a failure, even though a path was printed.
  zenity("/x", 3);
  EXPECT_EQ(launcher_try_pick_save_file(nullptr, nullptr, 0, nullptr, out, sizeof out), -1) << "failed";
  zenity("");
  EXPECT_EQ(launcher_try_pick_folder(nullptr, out, sizeof out), 0) << "empty answer";
  zenity("/games/rom.md");
  EXPECT_TRUE(launcher_pick_rom(out, sizeof out));
  EXPECT_EQ(read("args"), "--file-selection\n--title=Select game file\n");
  // Five bytes take four characters and the terminator, so /games/rom.md is cut to /gam and still
  // counts as chosen.
  char small[5];
  EXPECT_EQ(launcher_try_pick_file(nullptr, nullptr, 0, nullptr, small, sizeof small), 1);
  EXPECT_STREQ(small, "/gam");
}

TEST_F(PickersTest, SelfTest) {
  // Empty, 0 and false switch the self-test off just as an unset variable does.
  for (const char* off : {"", "0", "false"}) {
    setenv("FERROX_UI_PICKER_SELFTEST", off, 1);
    EXPECT_EQ(launcher_file_picker_selftest(), 0) << off;
  }
  unsetenv("FERROX_UI_PICKER_SELFTEST");
  EXPECT_EQ(launcher_file_picker_selftest(), 0);
  setenv("FERROX_UI_PICKER_SELFTEST", "1", 1);
  // The return value is 1 with or without a dialog program, so only the captured text tells the
  // two runs apart.
  testing::internal::CaptureStdout();
  EXPECT_EQ(launcher_file_picker_selftest(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[picker-selftest] native_available=0\n[picker-selftest] result=0 path=[]\n"
            "[picker-selftest] builtin_fallback=yes\n");
  zenity("/games/rom.bin");
  testing::internal::CaptureStdout();
  EXPECT_EQ(launcher_file_picker_selftest(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[picker-selftest] native_available=1\n[picker-selftest] result=1 path=[/games/rom.bin]\n"
            "[picker-selftest] builtin_fallback=no\n");
}

}  // namespace
