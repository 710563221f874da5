// Small helpers of the entry's tests: a folder of the program's own, files
// written and read whole, environment switches for one scope, the error
// stream captured.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Sets (or, for null, removes) an environment variable for one scope.
struct EntryEnv {
  std::string name, old;
  bool had;
  EntryEnv(const char* n, const char* value) : name(n) {
    const char* o = getenv(n);
    had = o != nullptr;
    if (o) old = o;
    if (value)
      setenv(n, value, 1);
    else
      unsetenv(n);
  }
  ~EntryEnv() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

// A fresh folder for the running case, under the program's per-user folder
// (CTest gives every program its own) or the temporary folder.
inline std::string entry_case_dir() {
  const char* user = getenv("GENESIS_USER_DIR");
  const char* tmp = getenv("TMPDIR");
  const std::string base = user && user[0] ? user : (tmp && tmp[0] ? tmp : "/tmp");
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string dir = base + "/entry." + std::to_string(getpid()) + "/" + info->name();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct EntryStderr {
  EntryStderr() { testing::internal::CaptureStderr(); }
  std::string text() { return testing::internal::GetCapturedStderr(); }
};
