// The running process: its program file and folder, and running a program
// with its output and exit code captured.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/process.h"

TEST(PlatformProcess, ProgramFolderIsWhereTheTestLives) {
  char folder[1024];
  ASSERT_EQ(platform_program_folder(folder, sizeof folder), 1);
  EXPECT_STREQ(folder, VASK_TEST_BINARY_DIR);
}

TEST(PlatformProcess, ProgramFolderRefusesASmallBuffer) {
  char folder[4] = "xyz";
  EXPECT_EQ(platform_program_folder(folder, sizeof folder), 0);
  EXPECT_STREQ(folder, ".");
  EXPECT_EQ(platform_program_folder(nullptr, 16), 0);
}

TEST(PlatformProcess, ProgramPathIsTheTestItself) {
  char path[1024];
  ASSERT_EQ(platform_program_path(path, sizeof path), 1);
  EXPECT_STREQ(path, VASK_TEST_BINARY_DIR "/platform_process_test");
  char small[8] = "xyz";
  EXPECT_EQ(platform_program_path(small, sizeof small), 0);
  EXPECT_STREQ(small, "");
}

TEST(PlatformProcess, RunCapturesOutputAndExitCode) {
  char out[64];
  int code = -1;
  const char* echo[] = {"printf", "%s|%s", "two words", "*.bin", nullptr};
  ASSERT_EQ(platform_process_run(echo, out, sizeof out, &code), 1);
  EXPECT_EQ(code, 0);
  EXPECT_STREQ(out, "two words|*.bin") << "arguments reach the program as given, no shell";
  const char* fails[] = {"false", nullptr};
  ASSERT_EQ(platform_process_run(fails, out, sizeof out, &code), 1);
  EXPECT_EQ(code, 1);
  char small[4];
  const char* longer[] = {"printf", "abcdef", nullptr};
  ASSERT_EQ(platform_process_run(longer, small, sizeof small, &code), 1);
  EXPECT_STREQ(small, "abc");
}

TEST(PlatformProcess, MissingProgramIsNotStarted) {
  char out[8] = "x";
  int code = -1;
  const char* missing[] = {"vask-no-such-program", nullptr};
  EXPECT_EQ(platform_process_run(missing, out, sizeof out, &code), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(code, -1);
  EXPECT_EQ(platform_process_run(nullptr, out, sizeof out, &code), 0);
}

// A switch counts as set when it is non-empty and does not start with "0".
TEST(PlatformProcess, SwitchRule) {
  const struct {
    const char* value;  // null: unset
    int set;
  } cases[] = {{nullptr, 0}, {"", 0}, {"0", 0}, {"0yes", 0}, {"1", 1}, {"no", 1}, {" 0", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(platform_flag_value(c.value), c.set);
    if (c.value)
      setenv("VASK_TEST_SWITCH", c.value, 1);
    else
      unsetenv("VASK_TEST_SWITCH");
    EXPECT_EQ(platform_env_flag("VASK_TEST_SWITCH"), c.set);
  }
  unsetenv("VASK_TEST_SWITCH");
  EXPECT_EQ(platform_env_flag(nullptr), 0);
}
