/*
 * Copies a viewable window's pixels from the X server over a display connection opened and closed
 * within the call; the picture stays 0 by 0 when the id is not decimal, no display opens or the
 * window cannot be read.
 */
#include "tests/hub/x_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Xlib's default handler ends the process on a protocol error.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

XPicture x_capture(const std::string& id) {
  XPicture out;
  if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) return out;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return out;
  XSetErrorHandler(ignore_x_error);  // a window that went away is only no picture
  const Window win = Window(std::stoul(id));
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, win, &a) && a.map_state == IsViewable && a.width > 0 && a.height > 0) {
    if (XImage* img = XGetImage(d, win, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap)) {
      out.w = a.width;
      out.h = a.height;
      out.px.resize(size_t(out.w) * size_t(out.h));
      // Rows are packed without padding: at width 320, pixel (5, 2) lands at 2 * 320 + 5 = 645.
      for (int32_t y = 0; y < out.h; ++y)
        for (int32_t x = 0; x < out.w; ++x)
          out.px[size_t(y) * size_t(out.w) + size_t(x)] = uint32_t(XGetPixel(img, x, y)) & 0xFFFFFFu;
      XDestroyImage(img);
    }
  }
  XCloseDisplay(d);
  return out;
}
