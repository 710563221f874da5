// Plain scalar reference of the scanline renderer: one position at a time,
// straight from the rules (a pixel lookup per layer, the priority table, the
// shadow/highlight rule list). The tests hold the batched renderer to it.
#pragma once

#include <cstdint>

#include "runtime/machine/vdp.h"

// The widescreen settings the reference renders with (the renderer's own are
// file-scope; tests set both alike).
struct RenderWs {
  int extra = 0;
  int canvas = 0;
  int bar_black = 0;
  int bgdiag = 0;
};

// Renders output row `row` into out (at least 512 bytes); returns the row
// width. Runs the shared sprite pass, so the VDP's sprite flags change as
// they do in a real render. Host hooks are not modelled.
int render_reference_row(GenesisVdp* vdp, int row, const RenderWs& ws, uint8_t* out);
