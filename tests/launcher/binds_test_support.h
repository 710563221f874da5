// What the binding-file tests share: a fresh working folder, captured
// output, line lookups and a writer killed at random moments.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/host_test_files.h"
#include "tests/support/killed_writers.h"

// Runs each test in a temporary working folder of its own.
class InTempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(old_cwd_); }

  TempDir dir_;
  std::filesystem::path old_cwd_;
};

// Whether text holds line as a whole line.
inline bool has_line(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// The lines of text, without their line feeds.
inline std::vector<std::string> lines_of_text(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// What body printed on the error stream.
inline std::string stderr_of(const std::function<void()>& body) {
  testing::internal::CaptureStderr();
  body();
  return testing::internal::GetCapturedStderr();
}

// Writers killed at random moments: after each the file at path must be one
// of the two whole contents.
inline void expect_killed_writers_leave_whole_files(const std::string& path, const std::string& a,
                                                    const std::string& b,
                                                    const std::function<void()>& write_forever) {
  kill_writers_at_random(25, 4000, write_forever, [&](int round, int delay) {
    const std::string now = read_file(path);
    EXPECT_TRUE(now == a || now == b) << "round " << round << " after " << delay << " us: " << now.size()
                                      << " bytes";
  });
}
