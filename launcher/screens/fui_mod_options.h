// The mod option widgets.
#pragma once

#include <cstdint>

// The binding capture of a mod option: the capturing widget (its ImGui id,
// 0 while none captures), its slot, the frame it was last drawn, whether the
// wheel may be captured, and the captured text.
struct ModBindingCapture {
  uint32_t owner;
  int32_t slot;
  int32_t frame;
  uint8_t allow_wheel;
  char value[128];
};

extern ModBindingCapture s_mod_binding_capture;
