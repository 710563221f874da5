// Stand-in for the widened menus' entry points that the video producer calls
// (the sprite gate and frame preparation at line 0, one canvas row at a
// time); the widened-menu module replaces this header and its .cpp.
#pragma once

#include <cstdint>

struct GenesisVdp;

// Sprites of the widened rows only on the title screen (on non-zero).
void kd2_wide_menu_set_sprite_gate(int on);
// Per-frame preparation before the frame's first row.
void kd2_wide_menu_frame(const GenesisVdp* machine);
// Draws the widened parts of one canvas row of the given width; the native
// picture's column x lies at x + x_offset; line is the game line (negative
// above the picture); native_row: the row holds the native picture. 1 drew.
int kd2_wide_menu_row(const GenesisVdp* machine, int32_t line, uint32_t* row, int32_t width, int32_t x_offset,
                      int native_row);
