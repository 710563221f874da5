// Game 2's glyph routine in English: when the routine at $05B174 draws a
// 16x16 glyph of a known text into work RAM, the host writes two 8x8
// characters of its font (kd2_bio_overlay.h) over it.
#pragma once

#include <cstdint>

// The glyph routine is about to run at pc (only $05B174 does anything):
// replaces the glyph at A0 when the text at A1 is known.
void kd2_glyph_text_observe(uint32_t pc);
// The 32-byte 16x16 glyph of two characters (rows 4..11 hold the two 8x8
// glyphs side by side). 1, or 0 when either has no glyph in the host font.
int kd2_glyph_text_cell(char left, char right, uint8_t out[32]);
// Every ROM text is verified again at its next use.
void kd2_glyph_text_reset(void);
