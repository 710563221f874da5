#include <gtest/gtest.h>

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
