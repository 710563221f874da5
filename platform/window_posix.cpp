// The window's size as the X server has it: XGetGeometry on the window SDL
// made, with libX11 loaded at run time (SDL loads it too), so nothing here
// links X11. Other video drivers have no answer.
#define SDL_VIDEO_DRIVER_X11 1
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/window.h"

namespace {

typedef Status (*GetGeometry)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);

GetGeometry get_geometry(void) {
  static void* library = SDL_LoadObject("libX11.so.6");
  static GetGeometry function =
      library ? reinterpret_cast<GetGeometry>(SDL_LoadFunction(library, "XGetGeometry")) : nullptr;
  return function;
}

}  // namespace

int platform_window_pixel_size(SDL_Window* window, int* width, int* height) {
  if (!window || !width || !height) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  const GetGeometry geometry = get_geometry();
  if (!geometry || !info.info.x11.display) return 0;
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (!geometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth)) return 0;
  *width = int(w);
  *height = int(h);
  return 1;
}
