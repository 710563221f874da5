// Windows on the X display the window tests run under (scripts/test runs
// CTest under xvfb-run): xdotool's XTEST finds a window and types keys into
// it. No shell is involved.
#pragma once

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

inline constexpr const char* kXdotool = "/usr/bin/xdotool";

// xdotool with args: its output, or empty when it failed.
inline std::string xdotool(const std::vector<std::string>& args) {
  const ChildResult r = run_child(kXdotool, args);
  return r.exit_code == 0 ? r.output : std::string();
}

// The first visible window that xdotool's search with the given terms finds
// ("--name", title or "--pid", pid), asked at most attempts times; after each
// miss again() is called, and the search ends when it answers false. Empty
// when none was found.
template <typename Again>
std::string find_x_window(const std::vector<std::string>& terms, int attempts, Again again) {
  std::vector<std::string> args = {"search", "--onlyvisible"};
  args.insert(args.end(), terms.begin(), terms.end());
  for (int i = 0; i < attempts; ++i) {
    std::istringstream found(xdotool(args));
    std::string id;
    found >> id;
    if (!id.empty()) return id;
    if (!again()) break;
  }
  return {};
}
