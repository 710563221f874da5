// Cases for the shared test main's end code; gtest_main_test picks them by
// filter.
#include <gtest/gtest.h>

TEST(Skip, One) { GTEST_SKIP() << "nothing to run here"; }
TEST(Skip, Two) { GTEST_SKIP() << "nothing to run here"; }
TEST(Pass, One) { SUCCEED(); }
TEST(Fail, One) { ADD_FAILURE() << "failing on purpose"; }
TEST(Helper, RunByAnother) { GTEST_SKIP() << "run by Pass.One"; }
