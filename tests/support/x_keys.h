// Keys the X display holds down. A press sent through XTEST whose release
// never arrives (xdotool sends the release of `key --window` to a window
// that closed on the press, and fails) stays down on the server: the next
// window on the display gets a key-down when it takes the focus, and its
// first real press arrives as a release only. Window-test fixtures call
// expect_no_key_held() at the end of every case.
#pragma once

#include <string>
#include <vector>

// The keys the X server of $DISPLAY holds down now, by keysym name (a key
// without one by its keycode); empty when none is, or without a display.
std::vector<std::string> x_keys_down();

// Fails the running case when xdotool() sent keys by id to the focused
// window since the last call (x_window.h), naming the calls, and when a key
// is still down once the last events sent have arrived (waits at most 2 s),
// naming the keys; then lets them go, so that the next case starts with
// none held.
void expect_no_key_held();
