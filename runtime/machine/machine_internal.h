// What only the machine module and its tests need.
#pragma once

#include <cstdint>

// The 256-entry ARGB row palette (0-63 normal, 64-127 shadow, 128-191
// highlight colours of CRAM, 192 opaque black, 193-255 presentation colours).
const uint32_t* machine_row_palette(void);
