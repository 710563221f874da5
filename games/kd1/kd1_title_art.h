// Game 1's HD title art: on the title screen of the widened canvas a
// high-resolution background picture above the game's background plane and
// an English logo over the game's Japanese one; in the native view with
// English on, the same logo over the native frame (the UI hooks). Both
// pictures are PNG files in "assets/img/" of the program folder, matched once
// to entries of the game's title palette and drawn through the live CRAM, so
// the game's palette fades apply to them. A missing or malformed picture (or
// an empty title palette) leaves its part off, silently.
//
// Coordinates: x from native column 0, y the native line (negative above the
// band). Rows are ARGB.
#pragma once

#include <cstdint>

struct GenesisVdp;

// The title palette the pictures are matched to: 64 colour words (4 lines of
// 16), and how many the build has (0 leaves the feature off). A table of its
// own (kd1_title_reference.cpp), so that tests can link a synthetic one.
extern const uint16_t kd1_title_reference[64];
extern const uint32_t kd1_title_reference_count;

// The canvas height and the first row of the native band: the background
// picture keeps to the canvas bottom (background_shift rows below the band).
void kd1_title_art_geometry(int32_t canvas_h, int32_t band_top, int32_t native_h);
// y - background_shift.
int32_t kd1_title_art_background_line(int32_t y);
// 1 when the VDP shows the game's own title screen.
int kd1_title_art_identified(const GenesisVdp* vdp);
// 1 when the logo is loaded (the first call loads both pictures; a failure is
// not retried).
int kd1_title_art_logo_ready(void);
// ARGB of the widened title background at (x, y).
uint32_t kd1_title_art_background_pixel(const GenesisVdp* vdp, int32_t x, int32_t y);
// One canvas row of the title screen (width 1..768, native column 0 at left):
// the background where plane A is transparent and no sprite covers the
// column; with English the logo blended over the Japanese logo's box.
void kd1_title_art_row(const GenesisVdp* vdp, int32_t line, uint32_t* out, int32_t width, int32_t left, int english);

// Byte offset of the RGBA pixel of a w x h picture for plane coordinate
// (x, y), y in -32..-1; -1 otherwise.
int32_t kd1_title_art_band_offset(int32_t w, int32_t h, int32_t x, int32_t y);
// Index (start ..) of the nearest of count colour words to rgb (0xRRGGBB) by
// squared distance through the DAC table, the first of equals.
int32_t kd1_title_art_nearest(uint32_t rgb, const uint16_t* colours, int32_t start, int32_t count);
// The nearest title-palette entry 17..31; 31 when that entry's word is 0.
int32_t kd1_title_art_logo_nearest(uint32_t rgb);
// b over a with alpha (capped at 255), per channel, rounded; opaque.
uint32_t kd1_title_art_alpha(uint32_t a, uint32_t b, uint32_t alpha);

// The logo overlay over the native title frame (320 x 224, pitch in bytes):
// 1 when it shows / when it drew.
int kd1_original_title_active(const GenesisVdp* vdp, int english, int enhanced);
int kd1_original_title_render(const GenesisVdp* vdp, uint32_t* pixels, int32_t width, int32_t height,
                              int32_t pitch, int english, int enhanced);
