// What only the renderer's own files and its tests share: the per-row sprite
// buffers, the sprite pass, the priority table, the row geometry, the layer
// fetch and the composition steps, and the HD raster recorder's entry points
// that the renderer calls.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/machine/vdp.h"
#include "runtime/machine/vdp_render.h"

// Row buffers carry slack past GVDP_ROW_MAX, so 8-byte lane stores at the
// last positions of a row stay inside them.
constexpr int GVDP_ROW_BUFFER = GVDP_ROW_MAX + 16;

// ---- byte lanes: eight row positions in one 64-bit value, lane 0 (the lowest
// byte) leftmost; the renderer and the sprite pass both work on them -------

constexpr uint64_t GVDP_LANES_1 = 0x0101010101010101ull;   // 1 in every lane
constexpr uint64_t GVDP_LANES_HI = 0x8080808080808080ull;  // bit 7 of every lane

// Eight bytes as lanes, and back.
inline uint64_t gvdp_load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void gvdp_store8(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// value's lanes where mask is set, base's elsewhere.
inline uint64_t gvdp_blend(uint64_t base, uint64_t value, uint64_t mask) {
  return (base & ~mask) | (value & mask);
}

// A pattern row's four bytes as one value, leftmost pixel in the top nibble.
inline uint32_t gvdp_be32(const uint8_t* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Lane order reversed (lane 0 <-> lane 7): a horizontally flipped tile row.
// Compilers turn this into one byte-swap instruction.
inline uint64_t gvdp_reverse_lanes(uint64_t v) {
  v = (v & 0x00FF00FF00FF00FFull) << 8 | ((v >> 8) & 0x00FF00FF00FF00FFull);
  v = (v & 0x0000FFFF0000FFFFull) << 16 | ((v >> 16) & 0x0000FFFF0000FFFFull);
  return v << 32 | v >> 32;
}

// A pattern row's eight 4-bit pixels as eight byte lanes, leftmost pixel in
// lane 0 (the lowest byte). `bytes` holds the row's four bytes in memory
// order, the first in the low byte (a little-endian load); the left pixel of
// each byte is its high nibble.
inline uint64_t gvdp_pattern_lanes(uint32_t bytes) {
  // Byte k to bits 16k..16k+7, then its high nibble to lane 2k and its low
  // nibble to lane 2k + 1.
  uint64_t x = bytes;
  x = (x | x << 16) & 0x0000FFFF0000FFFFull;
  x = (x | x << 8) & 0x00FF00FF00FF00FFull;
  return ((x >> 4) & 0x000F000F000F000Full) | (x & 0x000F000F000F000Full) << 8;
}

// ---- per-row sprite buffers (vdp_sprites.cpp), rebuilt by every sprite pass --

extern uint8_t s_spr_op[GVDP_ROW_BUFFER];        // 1 where a sprite put a colour
extern uint8_t s_spr_idx[GVDP_ROW_BUFFER];       // that colour index
extern uint8_t s_spr_hi[GVDP_ROW_BUFFER];        // owner's priority (colour or operator)
extern uint8_t s_spr_owner[GVDP_ROW_BUFFER];     // owner's sprite number + 1
extern uint8_t s_spr_shadow_op[GVDP_ROW_BUFFER]; // 1 at shadow operator pixels
extern uint8_t s_spr_hilite_op[GVDP_ROW_BUFFER]; // 1 at highlight operator pixels

// Row positions [s_spr_begin, s_spr_end) hold every position of the last pass
// with a sprite colour or an operator (empty when begin >= end); the buffers
// are zero elsewhere.
extern int s_spr_begin;
extern int s_spr_end;
// Widens that range (and the part the next pass clears) to [begin, end), for
// code that writes the buffers outside the pass.
void gvdp_sprite_buffers_touched(int begin, int end);

// Sprite pass for output row `row` over row positions 0 .. width - 1, with
// screen x = 0 at row position `origin`: fills the buffers above and sets the
// VDP's sprite-overflow and sprite-collision flags.
void sprite_render_line(GenesisVdp* vdp, int row, int width, int origin);

// ---- row geometry and registers (vdp_render.cpp) -----------------------------

struct GvdpRowGeometry {
  int screen;      // S: 320 in H40, 256 in H32
  int extra;       // E: widescreen columns per side, clamped
  int active;      // A = S + 2E
  int width;       // W = max(A, canvas), at most 512
  int left_bar;    // floor((W - A) / 2)
  int origin;      // row position of screen x = 0: left_bar + E
  uint8_t backdrop;   // register 7 & 0x3F
  uint8_t bar_color;  // 192 with black bars, else the backdrop
};

void gvdp_row_geometry(const GenesisVdp* vdp, GvdpRowGeometry* out);

// Priority table: index (A opaque) | (A priority) << 1 | (B opaque) << 2 |
// (B priority) << 3 | (sprite opaque) << 4 | (sprite priority) << 5; entry
// bits 0-1 the layer (0 backdrop, 1 plane B, 2 plane A or window, 3 sprite),
// bit 2 a high-priority layer won.
extern const uint8_t s_layer_select[64];

// Layer byte bits.
constexpr uint8_t GVDP_LAYER_PRIORITY = 0x80;
constexpr uint8_t GVDP_LAYER_OPAQUE = 0x40;
constexpr uint8_t GVDP_LAYER_COLOR = 0x3F;  // palette x 16 + colour

// Everything the composition of one row reads.
struct GvdpComposeInput {
  int width, left_bar, active;
  uint8_t backdrop, bar_color, display_enabled, shadow_highlight;
  uint8_t diagnostic;
  uint32_t diag_offset, plane_mask;
  const uint8_t* a;          // layer bytes by row position
  const uint8_t* b;
  const uint8_t* a_host;     // null when no host colour lines
  const uint8_t* b_host;
  const uint8_t* spr_idx;
  const uint8_t* spr_op;
  const uint8_t* spr_hi;
  const uint8_t* shadow_op;
  const uint8_t* hilite_op;
  // Positions outside [sprite_begin, sprite_end) have no sprite colour and no
  // operator, so the merge skips the sprite buffers there.
  int sprite_begin, sprite_end;
};

// Writes the W row colour indices: bars, then the active positions (backdrop
// with the display off, else priority merge, shadow/highlight, host colours,
// diagnostic marker), sixteen (SSE2) or eight positions per step with a
// per-position tail.
void gvdp_compose_row(const GvdpComposeInput* in, uint8_t* out);

// 1 when any host hook (host palette, tile lines, sprite banks, host sprite
// callback) is set.
int gvdp_host_hooks_set(void);

// ---- HD raster recorder entry points (vdp_hd.cpp) ---------------------------

// Non-zero while a row is being recorded; the renderer skips spans when 0.
extern int g_gvdp_hd_capture_active;
// Starts a row: canvas width, active start and width, backdrop index, outside
// (bar) index, display on, shadow/highlight on.
void gvdp_hd_begin_row(const GenesisVdp* vdp, int row, int width, int active_start,
                       int active_width, int backdrop, int outside, int display_on,
                       int shadow_highlight);
// Plane-wrap marker of the current row: on, phase (plane-B scroll + row
// origin), mask (plane width in pixels - 1).
void gvdp_hd_set_diagnostic(int on, uint32_t phase, uint32_t mask);
// One span of 1-8 pixels of one pattern row: layer 0 plane A / window, 1 plane
// B, 2 sprites; pattern row leftmost pixel in the top nibble; mask bit k for
// pixel k of the span (planes 0xFF).
void gvdp_hd_emit(int layer, int x, int count, uint32_t pattern, int first, int flip,
                  int palette_base, int priority, int mask);
// Operator pixel x of the current row: light 1 highlight, 0 shadow; high is
// the operator sprite's priority.
void gvdp_hd_operator(int x, int light, int high);
// Closes the current row.
void gvdp_hd_end_row(void);
// The frame being built cannot be described; withdraw it.
void gvdp_hd_ineligible(void);
