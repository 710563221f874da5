// Plain scalar reference of the scanline renderer: one position at a time,
// straight from the rules (a pixel lookup per layer and per sprite, the
// priority order, the shadow/highlight rule list), sharing no code with the
// renderer. The tests hold the batched renderer and its sprite pass to it.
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
// width. Sets the VDP's sprite-overflow and sprite-collision flags as a real
// render does. Host hooks are not modelled.
int render_reference_row(GenesisVdp* vdp, int row, const RenderWs& ws, uint8_t* out);
