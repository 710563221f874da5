// The picture of a window on the X display, read back from the server, for
// the hub's window tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// 0x00RRGGBB per pixel, rows top first.
struct XPicture {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int32_t x, int32_t y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
  // Pixels of colour rgb in [x0, x1) x [y0, y1) (-1: to the edge).
  size_t count(uint32_t rgb, int32_t x0 = 0, int32_t y0 = 0, int32_t x1 = -1, int32_t y1 = -1) const {
    size_t n = 0;
    for (int32_t y = y0; y < (y1 < 0 ? h : y1); ++y)
      for (int32_t x = x0; x < (x1 < 0 ? w : x1); ++x) n += at(x, y) == (rgb & 0xFFFFFFu);
    return n;
  }
};

// The window with the decimal id xdotool names; empty when it cannot be
// read (gone, not mapped, no display).
XPicture x_capture(const std::string& id);
