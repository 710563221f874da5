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

// Keys sent by id to the window that has the focus (see key_by_id_to_focus).
inline std::vector<std::string>& x_keys_by_id_to_focus() {
  static std::vector<std::string> sent;
  return sent;
}

// Whether args send keys by id to the focused window: xdotool presses
// through XTEST then, but sends the release as an event to the window
// itself when it no longer has the focus (a window that closed on the
// press), and the key stays down on the display in the runs where the
// window went in time. Keys for the focus are typed without a window.
inline bool key_by_id_to_focus(const std::vector<std::string>& args) {
  if (args.size() < 3 || (args[0] != "key" && args[0] != "keydown" && args[0] != "keyup" && args[0] != "type"))
    return false;
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] != "--window") continue;
    const ChildResult focus = run_child(kXdotool, {"getwindowfocus"});
    try {
      return focus.exit_code == 0 && std::stoul(focus.output, nullptr, 0) == std::stoul(args[i + 1], nullptr, 0);
    } catch (...) {
      return false;
    }
  }
  return false;
}

// xdotool with args: its output, or empty when it failed. Keys sent by id
// to the focused window are noted for expect_no_key_held() (x_keys.h).
inline std::string xdotool(const std::vector<std::string>& args) {
  if (key_by_id_to_focus(args)) {
    std::string call = "xdotool";
    for (const std::string& a : args) call += " " + a;
    x_keys_by_id_to_focus().push_back(call);
  }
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
