#include "tests/support/x_windows.h"

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The bytes of WM_NAME whatever its type (SDL's boxes give it a type of
// their own, which XFetchName does not take).
std::string wm_name(Display* d, Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(d, w, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 8)
    name.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return name;
}

// Counts the viewable windows named name below w (w too) and keeps the
// widest one's width.
int count_named(Display* d, Window w, const std::string& name, int depth, int* widest) {
  int found = 0;
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && wm_name(d, w) == name) {
    ++found;
    if (a.width > *widest) *widest = a.width;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (depth < 8 && XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n; ++i) found += count_named(d, children[i], name, depth + 1, widest);
    if (children) XFree(children);
  }
  return found;
}

// A window that goes away while it is asked about is no error of the test.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// The count, with the widest one's width in *widest.
int look_for(const std::string& name, int* widest) {
  *widest = 0;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 0;
  auto before = XSetErrorHandler(ignore_errors);
  const int found = count_named(d, DefaultRootWindow(d), name, 0, widest);
  XSync(d, False);
  XSetErrorHandler(before);
  XCloseDisplay(d);
  return found;
}

}  // namespace

int x_viewable_windows_named(const std::string& name) {
  int widest = 0;
  return look_for(name, &widest);
}

int x_widest_viewable_window_named(const std::string& name) {
  int widest = 0;
  look_for(name, &widest);
  return widest;
}
