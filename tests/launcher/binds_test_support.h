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

// Forks children that run write_forever and kills each at a random moment;
// after each the file at path must be one of the two whole contents.
inline void expect_killed_writers_leave_whole_files(const std::string& path, const std::string& a,
                                                    const std::string& b,
                                                    const std::function<void()>& write_forever) {
  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 4000);
  for (int round = 0; round < 25; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      write_forever();
      _exit(0);
    }
    const int delay = delay_us(rng);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string now = read_file(path);
    ASSERT_TRUE(now == a || now == b) << "round " << round << " after " << delay << " us: " << now.size()
                                      << " bytes";
  }
}
