// For a test program whose cases run the public vectors: a missing vector
// folder must not pass for a run. A case that finds its folder missing calls
// vask_vectors_missing (and returns, or skips); after the last case, when no
// case failed, the program prints one line naming the folder and ends with
// VASK_SKIP_CODE, the tests' SKIP_RETURN_CODE, so CTest counts it as not
// run. Under CI=true (where the shared vectors must be) it ends with 1.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

enum : int { VASK_SKIP_CODE = 77 };

class VaskVectorsNeeded : public ::testing::Environment {
 public:
  void TearDown() override {
    if (missing_.empty() || ::testing::UnitTest::GetInstance()->failed_test_count() > 0) return;
    const char* ci = std::getenv("CI");
    const bool in_ci = ci && std::strcmp(ci, "true") == 0;
    std::printf("%s: no vectors in %s; %s\n", name_, missing_.c_str(), in_ci ? "a CI run needs them" : "skipped");
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(in_ci ? 1 : VASK_SKIP_CODE);
  }
  void note(const char* program, const std::string& folder) {
    name_ = program;
    if (missing_.empty()) missing_ = folder;
  }

 private:
  const char* name_ = "";
  std::string missing_;
};

inline VaskVectorsNeeded* vask_vectors_environment() {
  static VaskVectorsNeeded* env =
      static_cast<VaskVectorsNeeded*>(::testing::AddGlobalTestEnvironment(new VaskVectorsNeeded));
  return env;
}
// Registered before the cases run.
inline VaskVectorsNeeded* const vask_vectors_registered = vask_vectors_environment();

// The vectors of program are missing from folder.
inline void vask_vectors_missing(const char* program, const std::string& folder) {
  vask_vectors_environment()->note(program, folder);
}
