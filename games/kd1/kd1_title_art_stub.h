// Stand-in for the game-1 title art: the logo overlay the UI hooks call and
// the widened title rows the wide producer calls; the title-art module
// replaces this header and its .cpp.
#pragma once

#include <cstdint>

struct GenesisVdp;

// The logo overlay over the native title frame: 1 when it drew / when it shows.
int kd1_original_title_render(const GenesisVdp* vdp, uint32_t* pixels, int32_t width, int32_t height,
                              int32_t pitch, int english, int enhanced);
int kd1_original_title_active(const GenesisVdp* vdp, int english, int enhanced);

// The canvas height and the first row of the native band (the producer's
// canvas geometry).
void kd1_title_art_geometry(int32_t canvas_h, int32_t band_top, int32_t native_h);
// 1 when the VDP shows the game's own title screen.
int kd1_title_art_identified(const GenesisVdp* vdp);
// ARGB of the widened title background at (x from native column 0, native line y).
uint32_t kd1_title_art_background_pixel(const GenesisVdp* vdp, int32_t x, int32_t y);
// Draws the title art into one canvas row (native column 0 at `left`).
void kd1_title_art_row(const GenesisVdp* vdp, int32_t line, uint32_t* out, int32_t width, int32_t left, int english);
