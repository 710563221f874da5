// What the title art's tests and the title menu's art reach besides its
// header: a new first load, the live colour and plane A of the title plane.
#pragma once

#include <cstdint>

struct GenesisVdp;

namespace kd1::title_art {

// ARGB of a pixel index byte of the pictures (CRAM entry 0-5, DAC table 6-7)
// through the live CRAM.
uint32_t live_colour(const GenesisVdp* vdp, uint8_t index);
// The plane-A name table's VRAM address.
uint32_t plane_a_base(const GenesisVdp* vdp);

// Plane A of the 64 x 32 title plane at screen (sx, line): pixel byte, plane
// coordinate and name word.
struct PlaneAPixel {
  uint8_t pixel;
  int32_t px, py;
  uint32_t name;
};
PlaneAPixel plane_a_at(const GenesisVdp* vdp, int32_t sx, int32_t line);

// Forgets both pictures and the load latch: the next use loads again.
void reload(void);
// 1 when the background picture is loaded.
int background_present(void);

}  // namespace kd1::title_art
