// A game table's wide-view mode record and its text grammar ("off", "fit",
// "stage" or a ratio "W:H"), and the view width it gives for a window. Apart
// from the runner's frame decision so that programs without the runner (the
// video check tools) link only this.
#include <cstdint>
#include <cstring>

#include "runtime/host/runner_present.h"

namespace {

enum : int32_t {
  VIEW_MIN = 320,
  VIEW_MAX = 768,
  VIEW_DEFAULT = 398,  // 16:9 at 224 lines
  RATIO_MAX = 10000,
  NATIVE_H = 224,
};

int32_t clamp_view(int64_t width) {
  if (width < VIEW_MIN) return VIEW_MIN;
  return width > VIEW_MAX ? int32_t(VIEW_MAX) : int32_t(width);
}

// One or more digits, each running value at most 10000, the number 1..10000.
// The text after it, or null.
const char* ratio_number(const char* text, int32_t* out) {
  int32_t value = 0;
  const char* p = text;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p - '0');
    if (value > RATIO_MAX) return nullptr;
    ++p;
  }
  if (p == text || value < 1) return nullptr;
  *out = value;
  return p;
}

}  // namespace

int vask_viewport_configure(VaskViewport* viewport, const char* text) {
  if (!viewport || !text) return 0;
  if (strcmp(text, "off") == 0) {
    viewport->enabled = 0;
    return 1;
  }
  if (strcmp(text, "fit") == 0 || strcmp(text, "stage") == 0) {
    *viewport = {1, VIEW_DEFAULT, text[0] == 'f' ? 1 : 0};
    return 1;
  }
  int32_t w = 0, h = 0;
  const char* p = ratio_number(text, &w);
  if (!p || *p != ':') return 0;
  p = ratio_number(p + 1, &h);
  if (!p || *p != 0) return 0;
  *viewport = {1, clamp_view((int64_t(w) * NATIVE_H + h / 2) / h), 0};
  return 1;
}

int vask_viewport_width(const VaskViewport* viewport, int window_w, int window_h, int native_h) {
  if (!viewport) return 0;
  if (!viewport->follow_window || window_w <= 0 || window_h <= 0 || native_h <= 0) return viewport->width;
  return clamp_view((int64_t(window_w) * native_h + window_h / 2) / window_h);
}

