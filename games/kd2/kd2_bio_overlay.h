// Game 2's creature bio screen in English, and the host's 8x8 font taken
// from the player's image: the game's own Latin letters and digits, unpacked
// once from the image in memory (g_rom) at the first request, never stored.
//
// Functions, by file:
//   kd2_bio_overlay.cpp  observe, row, scanline, reset, font8, load_font,
//                        set_glyph, force, active
//   kd2_bio_font.cpp     the unpacker behind load_font (kd2_text_internal.h)
#pragma once

#include <cstddef>
#include <cstdint>

struct GenesisVdp;

// One of the game's creature-bio text routines is about to run at pc
// ($05D3D4, $05D57A, $05D674, $05D722; any other pc does nothing).
void kd2_bio_overlay_observe(uint32_t pc);
// Draws the overlay into one output row of width ARGB pixels, the native
// area's x 0 at row position x_offset. Nothing unless a creature shows.
void kd2_bio_overlay_row(const GenesisVdp* machine, int32_t line, uint32_t* row, int32_t width, int32_t x_offset);
// The row entry with x_offset 0 below width 320, else width / 2 - 160.
void kd2_bio_overlay_scanline(const GenesisVdp* machine, int32_t line, uint32_t* row, int32_t width);
// No creature shown or pending (the producer's reset).
void kd2_bio_overlay_reset(void);
// The 8x8 glyph of a character (byte r = pixel row r, bit 7 leftmost) into
// out; builds the font from g_rom on first use. 1, or 0 when the font cannot
// be built, for codes of 128 and above and for characters without a glyph.
// A space is an empty glyph; a-z answer A-Z.
int kd2_bio_overlay_font8(uint32_t character, uint8_t out[8]);
// Builds the font from an image of image_size bytes: 1 on success; 0 leaves
// it empty (a later request tries again).
int kd2_bio_overlay_load_font(const uint8_t* image, size_t image_size);
// Installs one glyph (character <= 127) and marks the font ready.
void kd2_bio_overlay_set_glyph(uint32_t character, const uint8_t glyph[8]);
// Shows creature 0..5 (-1: none).
void kd2_bio_overlay_force(int32_t creature);
// 1 while a creature shows.
int kd2_bio_overlay_active(void);
