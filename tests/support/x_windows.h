// Windows on the X display found by their name through Xlib: the message
// boxes, whose windows carry no process id and which xdotool's name search
// does not find.
#pragma once

#include <string>

// How many viewable windows of $DISPLAY, at any depth (a window manager
// puts frames around them), are named exactly name; 0 without a display.
int x_viewable_windows_named(const std::string& name);
// The width of the widest of those windows; 0 when none shows.
int x_widest_viewable_window_named(const std::string& name);
