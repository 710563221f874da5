// The main of every test program: Google Test's own, except that a run whose
// every selected case skipped ends with 77, the tests' SKIP_RETURN_CODE, so
// CTest lists the program as skipped instead of passed.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const ::testing::UnitTest* run = ::testing::UnitTest::GetInstance();
  const int selected = run->test_to_run_count();
  if (result == 0 && selected > 0 && run->skipped_test_count() == selected) return 77;
  return result;
}
