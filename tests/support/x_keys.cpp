#include "tests/support/x_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/x_window.h"

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

std::vector<std::string> x_keys_down() {
  std::vector<std::string> down;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return down;
  char map[32] = {};
  XQueryKeymap(d, map);
  for (int code = 8; code < 256; ++code) {
    if (!((map[code / 8] >> (code % 8)) & 1)) continue;
    const KeySym sym = XkbKeycodeToKeysym(d, KeyCode(code), 0, 0);
    const char* name = sym == NoSymbol ? nullptr : XKeysymToString(sym);
    down.push_back(name ? name : std::to_string(code));
  }
  XCloseDisplay(d);
  return down;
}

void expect_no_key_held() {
  // The cause first, which leaves a key held only in the runs where the
  // window went before the release: every such call, every run.
  for (const std::string& call : x_keys_by_id_to_focus())
    ADD_FAILURE() << "keys sent by id to the focused window (type them into the focus; a window that goes on the "
                     "press would leave the key held): "
                  << call;
  x_keys_by_id_to_focus().clear();
  std::vector<std::string> down;
  // xdotool has ended, but the server may not have read its last events yet.
  for (int i = 0; i < 200 && !(down = x_keys_down()).empty(); ++i) usleep(10000);
  if (down.empty()) return;
  std::string names;
  for (const std::string& key : down) names += " " + key;
  ADD_FAILURE() << "keys left held down on the X display:" << names;
  for (const std::string& key : down) xdotool({"keyup", key});
}
