/*
 * Parses the id, then sends the close message over a display connection opened for this one call.
 */
#include "tests/support/x_close.h"

#include <cstdlib>

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/Xlib.h>

bool x_window_close_request(const std::string& id) {
  char* end = nullptr;
  const unsigned long window = std::strtoul(id.c_str(), &end, 10);
  // Trailing text fails too: "123\n" leaves end at the newline.
  if (id.empty() || *end || window == 0) return false;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = Window(window);
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty mask the event goes to the client that created the window; a nonzero result
  // doesn't mean it closed.
  const bool sent = XSendEvent(d, Window(window), False, NoEventMask, &e) != 0;
  XSync(d, False);
  XCloseDisplay(d);
  return sent;
}
