// TestcartAOT_wide's video table (testcart_wide.cpp) and the colours its
// test reads back.
#pragma once

#include <cstdint>

struct GameVideo;

enum : uint32_t {
  kWideMarker = 0xFFFF00FFu,      // overlay square
  kWideCanvasFill = 0xFF204080u,  // integer canvas rows outside the picture
};
enum : int { kWideMarkerX = 8, kWideMarkerY = 8 };

extern const GameVideo g_testcart_wide_video;
