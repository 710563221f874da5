// VDP scanline renderer and sprite pass: turns the GenesisVdp state into one
// output row of 8-bit row colour indices at a time.
//
// Row colour index (one byte per output pixel):
//   0-63    CRAM colour at normal intensity (palette x 16 + colour)
//   64-127  the same colour shadowed
//   128-191 the same colour highlighted
//   192     opaque black (black widescreen bars)
//   193-255 host colours (host colour lines or a host palette)
// The machine keeps the matching 256-entry ARGB palette.
//
// Output rows: one per active line (row = line), or two per line in interlace
// mode 2 (rows 2y and 2y + 1). A row is W positions wide: the screen (320 in
// H40, 256 in H32) plus optional widescreen columns on each side and optional
// side bars up to a minimum canvas width (at most 512).
//
// Functions, by file:
//   vdp_render.cpp   gvdp_render_scanline, gvdp_capture_presented_scanline,
//                    gvdp_capture_scanline, gvdp_compose_captured,
//                    gvdp_active_width, the widescreen setters,
//                    gvdp_plane_implementation, the host hooks
//   vdp_sprites.cpp  gvdp_evaluate_scanline (and the sprite pass itself,
//                    vdp_render_internal.h)
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/machine/vdp.h"

constexpr int GVDP_ROW_MAX = 512;          // widest output row
constexpr int GVDP_CAPTURE_ROW_MAX = 479;  // highest row a capture accepts
constexpr int GVDP_HOST_COLORS = 63;       // host colours: row indices 193-255
constexpr int GVDP_INDEX_SHADOW = 64;      // added to a CRAM index for its shadowed copy
constexpr int GVDP_INDEX_HIGHLIGHT = 128;  // added for its highlighted copy
constexpr int GVDP_INDEX_BLACK = 192;      // opaque black
constexpr int GVDP_INDEX_HOST = 193;       // first host colour

// One captured output row: its geometry, the fetched layers and the sprite
// buffers, composed into indices later by gvdp_compose_captured. Buffers are
// indexed by row position 0 .. row_width - 1. Layer bytes: bit 7 the tile's
// priority, bit 6 opaque, bits 4-5 palette, bits 0-3 colour. Not a stored
// record: it lives only between capture and presentation of one row.
struct GvdpCapturedRow {
  uint32_t row_width;      // W
  uint32_t left_bar;       // left bar width
  uint32_t active_width;   // A: screen plus widescreen columns
  uint32_t diag_offset;    // plane-B horizontal scroll + row origin
  uint32_t plane_mask;     // plane width in pixels - 1
  uint8_t backdrop;        // backdrop index (register 7 & 0x3F)
  uint8_t bar_color;       // bar colour index
  uint8_t display_enabled; // 0 or 1
  uint8_t shadow_highlight;  // 0 or 1
  uint8_t diagnostic;      // plane-B diagnostic marker on
  uint8_t host_lines;      // plane_a_host / plane_b_host are valid
  uint8_t plane_a[GVDP_ROW_MAX];        // plane A / window layer bytes
  uint8_t plane_b[GVDP_ROW_MAX];        // plane B layer bytes
  uint8_t plane_a_host[GVDP_ROW_MAX];   // host colour indices of plane A (0 = none)
  uint8_t plane_b_host[GVDP_ROW_MAX];   // host colour indices of plane B (0 = none)
  uint8_t sprite_color[GVDP_ROW_MAX];   // sprite colour index
  uint8_t sprite_opaque[GVDP_ROW_MAX];  // 1 where a sprite put a colour
  uint8_t sprite_priority[GVDP_ROW_MAX];  // priority of the owning sprite
  uint8_t sprite_owner[GVDP_ROW_MAX];   // owning sprite number + 1 (0 = none)
  uint8_t shadow_ops[GVDP_ROW_MAX];     // 1 where a shadow operator was drawn
  uint8_t highlight_ops[GVDP_ROW_MAX];  // 1 where a highlight operator was drawn
  uint8_t padding[2];
  uint32_t host_colors[GVDP_HOST_COLORS];  // ARGB for indices 193-255
};

static_assert(offsetof(GvdpCapturedRow, backdrop) == 20);
static_assert(offsetof(GvdpCapturedRow, plane_a) == 26);
static_assert(offsetof(GvdpCapturedRow, host_colors) == 26 + 10 * 512 + 2);
static_assert(sizeof(GvdpCapturedRow) == 5400);

// ---- rows --------------------------------------------------------------------

// Renders output row `row` into out (at least W = gvdp_active_width bytes):
// sprite pass, planes, window, priority merge, shadow/highlight, bars.
// Returns W.
int gvdp_render_scanline(GenesisVdp* vdp, int row, uint8_t* out);
// Captures row `row` into rec without composing it (fetched layers, sprite
// buffers, host colours). Returns W, or 0 (rec untouched) for a null record or
// VDP or a row above 479.
int gvdp_capture_presented_scanline(GenesisVdp* vdp, int row, GvdpCapturedRow* rec);
// The same for a row nobody presents; refused (0) whenever any host hook is set.
int gvdp_capture_scanline(GenesisVdp* vdp, int row, GvdpCapturedRow* rec);
// Composes a captured row into its W row colour indices. Returns W, or 0 with
// out untouched for a null argument or an inconsistent header.
int gvdp_compose_captured(const GvdpCapturedRow* rec, uint8_t* out);
// Sprite pass alone for a row nobody renders (keeps the sprite flags and the
// HD sprite spans current); nothing while the display is disabled.
void gvdp_evaluate_scanline(GenesisVdp* vdp, int row);
// The row width W for the current registers and widescreen settings.
int gvdp_active_width(const GenesisVdp* vdp);

// ---- widescreen settings (set by the runner before every frame; not saved) ----

// Extra columns per screen side (clamped where used: 0..96 in H40, 0..128 in H32).
void gvdp_set_ws_extra(int columns);
// Minimum row width, clamped to 0..512; the excess over the active width
// becomes side bars.
void gvdp_set_ws_canvas(int width);
// Non-zero: bars are opaque black (192), else the backdrop. Returns 0 or 1.
int gvdp_set_ws_bar_black(int flag);
// Non-zero: mark plane B's wrap column with a shadowed copy of its colour.
void gvdp_set_bgdiag(int flag);

// The plane renderer's name for the runner's reports: "BATCHED".
const char* gvdp_plane_implementation(void);

// ---- host extension hooks (empty unless a host installs them) ---------------

// Host palette: up to 63 ARGB colours for indices 193-255 (the rest opaque
// black); enabled when count > 0 and colours is not null. 0 for count > 63,
// else 1.
int gvdp_set_host_palette(const uint32_t* colours, int count);
// The 63 host colours when a host palette is enabled, else null.
const uint32_t* gvdp_host_palette(void);

// Host colour lines for plane tiles of palette 0 (and sprites): a 2048-byte
// table by pattern number, 1-3 names a line, other values none. Null disables.
// The table is copied; gvdp_ext_tiles returns the copy.
void gvdp_set_ext_tiles(const uint8_t* table);
// 1 when a tile table is set.
int gvdp_ext_active(void);
// The tile table, or null.
const uint8_t* gvdp_ext_tiles(void);
// The table's line for pattern & 0x7FF, 0 when above 3 or without a table.
int gvdp_ext_line(int pattern);
// Host line colours: two sets of 48 console colour words (3 lines of 16); rows
// below split use top, the others bottom. Null bottom copies top; null top
// clears both. Until set, split is 0x100000 (every row uses top).
void gvdp_set_ext_colors(const uint16_t* top, const uint16_t* bottom, int split);
// The colour word of host line 1-3, colour 0-15 for output row `row`; else 0.
uint16_t gvdp_ext_color(int row, int line, int colour);

// Host sprite pattern bank 0 or 1: bytes 1-65536, a multiple of 32, of pattern
// data (borrowed); lines is an optional per-pattern table of host colour lines.
// Null data clears the bank. 0 for a bad bank or size, else 1.
int gvdp_set_sprite_patterns_bank(int bank, const uint8_t* data, uint32_t bytes,
                                  const uint8_t* lines);
// The same for bank 0.
int gvdp_set_sprite_patterns(const uint8_t* data, uint32_t bytes, const uint8_t* lines);
// The bank a sprite with attribute byte 2 = b2 draws from (bit 7 set, bank by
// bit 6, data present), with its byte size; else null and 0.
const uint8_t* gvdp_sprite_patterns(uint8_t b2, uint32_t* bytes);
// Host line of a sprite pattern: from the bank's line table when b2 selects a
// bank (0 above 3, beyond the bank or without a table), else gvdp_ext_line.
int gvdp_sprite_pattern_line(uint8_t b2, int pattern);
// Host line a sprite actually draws with: bank table when b2 bit 7 or bit 5 is
// set, else the tile table; used only when bits 0-6 are 1-3 and the sprite's
// palette is 0 (nonzero_palette == 0) or the value's bit 7 is set. 0 = none.
int gvdp_sprite_palette_line(uint8_t b2, int pattern, int nonzero_palette);

// What a host sprite callback may rewrite, per row.
struct GvdpHostSpriteRow {
  int32_t row;        // output row
  int32_t width;      // W
  int32_t origin;     // row position of screen x = 0
  uint8_t* color;     // sprite colour indices
  uint8_t* opaque;    // 1 where a sprite colour is drawn
  uint8_t* priority;  // sprite priority per position
};
typedef void (*GvdpHostSpriteFn)(void* user, const GenesisVdp* vdp, GvdpHostSpriteRow* row);
// Installs (or with null clears) the host sprite callback; clearing also
// disables and blackens the host palette.
void gvdp_set_host_sprites(GvdpHostSpriteFn callback, void* user);
