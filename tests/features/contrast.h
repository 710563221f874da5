// The contrast ratio of two ARGB colours by their relative luminance (sRGB,
// alpha ignored): 1 for equal colours, 21 for black on white. Text reads
// well above 4.5.
#pragma once

#include <cmath>
#include <cstdint>

inline double relative_luminance(uint32_t argb) {
  auto channel = [](uint32_t v) {
    const double c = double(v & 0xFF) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(argb >> 16) + 0.7152 * channel(argb >> 8) + 0.0722 * channel(argb);
}

inline double contrast_ratio(uint32_t a, uint32_t b) {
  const double la = relative_luminance(a), lb = relative_luminance(b);
  return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}
