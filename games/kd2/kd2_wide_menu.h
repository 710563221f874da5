// Game 2's widened menus: on screens that are not battles (title, menus,
// briefings, dialogue) the side margins of the wide canvas, and the bands
// above and below a taller one, are re-rendered from the live VDP state as
// the VDP would have drawn them on a wider screen: plane B, plane A and the
// sprites by the VDP's own scroll, priority and shadow rules, with empty
// plane columns and rows continued from the dense artwork under the picture,
// plain backgrounds filled from their edge cell or mirrored, parked sprites
// hidden and sprites entering from the right spread over the wider margin.
//
// The video producer calls, once a frame at line 0, the sprite gate and the
// frame preparation, then one row at a time; the margin treatment sets a
// margin mode around the rows it draws. The module reads only the VDP state
// and writes ARGB pixels into rows its caller owns. Main thread only; all
// state is file scope and fixed in size.
#pragma once

#include <cstdint>

struct GenesisVdp;

// Margin modes (kd2_wide_menu_margins): what a row draws outside the picture.
enum : uint32_t {
  KD2_WIDE_MENU_NORMAL = 0,       // planes B and A (outside the window), sprites
  KD2_WIDE_MENU_PLAIN = 1,        // plane B from the edge pool, no sprites
  KD2_WIDE_MENU_BRIEFING = 2,     // plane B from the edge pool, unparked sprites
  KD2_WIDE_MENU_DIALOGUE = 3,     // sprites only
  KD2_WIDE_MENU_FRAMED = 4,       // plane B, no sprites
  KD2_WIDE_MENU_FULL_PLANE = 5,   // plane B mirrored, sprites over the bands
};

// Sprite filtering and right-edge spreading (the title screen): on when
// non-zero.
void kd2_wide_menu_set_sprite_gate(int on);
// Per-frame preparation before the frame's first row: sprite tracking and the
// planes' occupancy tables. A null machine only forgets the frame's tables.
void kd2_wide_menu_frame(const GenesisVdp* machine);
// Sets the margin mode (0..5) and empties the edge pool; in modes 1 and 2
// with a machine, samples plane B's edge cells into it.
void kd2_wide_menu_margins(const GenesisVdp* machine, uint32_t mode);
// Draws one canvas row of width 321..768 pixels. The native picture's column
// x lies at row position x + x_offset (0 <= x_offset, x_offset + 319 <
// width); line is the game line (negative above the picture, 224 or more
// below). With margins_only non-zero only the positions left and right of
// the picture are written, else every position. 1 drew; 0 refused (null
// argument, bad geometry or an H32 screen) with the row untouched.
int kd2_wide_menu_row(const GenesisVdp* machine, int32_t line, uint32_t* row, int32_t width, int32_t x_offset,
                      int margins_only);
// Layer pixel of plane 0 (A) or 1 (B) at screen position (x, y) under the
// current margin mode: bit 7 the cell's priority, bit 6 opaque, bits 4-5
// palette, bits 0-3 colour (0 transparent). 0 for a null machine.
uint8_t kd2_wide_menu_plane_pixel(const GenesisVdp* machine, int plane, int32_t x, int32_t y);
// a and b mixed by weight / 3375 (weight clamped to 3375), per channel
// rounded; alpha from a.
uint32_t kd2_wide_menu_blend(uint32_t a, uint32_t b, uint32_t weight);
// 1 when a dense run of artwork was extended during this frame.
int kd2_wide_menu_extended(void);
// The frame's occupancy of plane 0 (A) or 1 (B) as text, one character a
// plane column ('.' empty, '+' partly, '#' mostly filled), NUL-ended in text
// (at least 129 bytes); the plane's size in cells into columns and rows.
// The plane's columns; 0 (text empty) before the frame's tables are
// prepared or for a null argument.
uint32_t kd2_wide_menu_occupancy(int plane, char* text, uint32_t* columns, uint32_t* rows);
// 1 when the title logo's sprites 20 and 24 are parked at screen x -68.
int kd2_wide_menu_parked_title_logo(const GenesisVdp* machine);
// 1 when sprite index (20..27) is a 4 x 4 sprite of one of the title logo's
// tiles.
int kd2_wide_menu_title_logo_sprite(const GenesisVdp* machine, uint32_t index);
