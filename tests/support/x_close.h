// Closing a window on the X display the way a window manager's close button
// does: a WM_DELETE_WINDOW message to the window (xdotool's windowclose
// destroys it instead, which no program survives as a close).
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW to the window with the decimal id (as xdotool
// prints it). False without a display or a valid id.
bool x_window_close_request(const std::string& id);
