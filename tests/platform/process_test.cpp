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
