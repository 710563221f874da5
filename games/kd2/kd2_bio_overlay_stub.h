// Stand-in for the bio and stat overlay's entries: the observer the retire
// hook calls, and the reset and row entries of the video producer; the
// bio-overlay module replaces this header and its .cpp.
#pragma once

#include <cstdint>

struct GenesisVdp;

// One of the game's creature-bio text routines is about to run at pc.
void kd2_bio_overlay_observe(uint32_t pc);
// No creature shown (the producer's reset).
void kd2_bio_overlay_reset(void);
// Draws the overlay into one output row, the native area's x 0 at x_offset.
void kd2_bio_overlay_row(const GenesisVdp* machine, int32_t line, uint32_t* row, int32_t width, int32_t x_offset);
// The row entry with x_offset 0 below width 320, else width / 2 - 160.
void kd2_bio_overlay_scanline(const GenesisVdp* machine, int32_t line, uint32_t* row, int32_t width);
