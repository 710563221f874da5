// HD raster job recorder and its reference renderer.
//
// While the VDP renders a frame row by row it also describes every row here in
// a resolution-independent form: the row's geometry and colour indices, spans
// of up to eight pixels of plane A, plane B and the sprites (each pointing at
// one 8-pixel pattern row), the sprites' shadow/highlight operator pixels, and
// the row's 256-colour palette. Frames are written into one of three slots;
// pattern rows and palettes get small identities through two interning caches.
// A frame is published once every row has its spans and its palette; the
// presentation side takes the newest published frame and redraws it.
//
// A frame that cannot be described completely is never published, and the
// previously published frame is withdrawn at once: the presenter then shows
// the native picture.
//
// Threads: recording, gvdp_hd_enable, gvdp_hd_reset, gvdp_hd_ineligible and
// gvdp_hd_bind_palette run on the emulation side (one thread). Readers
// (gvdp_hd_acquire, gvdp_hd_release, gvdp_hd_render_argb) may run on any
// thread; neither side ever waits for the other.
//
// The recording calls the renderer makes (gvdp_hd_begin_row and the rest) are
// declared in vdp_render_internal.h; the renderer's inner loops stage most
// spans inline (hd_stage_known, vdp_hd_internal.h) and call gvdp_hd_emit for
// the rest. The frame layout is described in vdp_hd.md.
//
// Functions, by file:
//   vdp_hd.cpp         the recording calls, gvdp_hd_enable, gvdp_hd_ineligible,
//                      gvdp_hd_bind_palette, gvdp_hd_acquire, gvdp_hd_release,
//                      the interning caches (vdp_hd_internal.h)
//   vdp_hd_stage.cpp   the row stage the inline span path writes to
//   vdp_hd_reset.cpp   gvdp_hd_reset
//   vdp_hd_render.cpp  gvdp_hd_render_argb
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t {
  HD_SLOTS = 3,
  HD_ROW_MAX = 512,                  // widest row
  HD_ROWS_MAX = 480,                 // rows per frame
  HD_LAYER_SPANS = 584,              // spans per layer per row
  HD_FRAME_SPANS = 584 * 480,        // spans per frame, all rows and layers
  HD_OPERATOR_WORDS = 64,            // per row: one bit per pixel of 512
  HD_PATTERNS = 65536,               // pattern identities
  HD_PALETTES = 1024,                // palette identities
  HD_PALETTE_COLOURS = 256,
};

// One run of 1-8 pixels taken from one 8-pixel pattern row. A pattern row is
// eight 4-bit pixel values, pixel 0 in bits 28-31; value 0 is transparent.
// Pixel k of a span reads pattern pixel first + k, or (first + k) ^ 7 flipped.
struct HdSpan {
  uint32_t x;        // start x within the row
  uint32_t pattern;  // pattern identity
  uint32_t shape;    // bits 0-7 count (1-8), 8-15 first pixel (first + count <= 8), 16 flip
  uint32_t attrs;    // bits 0-7 palette base, 8 priority, 16-23 pixel mask (planes 0xFF)
};

inline uint32_t hd_span_count(const HdSpan& s) { return s.shape & 0xFF; }
inline uint32_t hd_span_first(const HdSpan& s) { return (s.shape >> 8) & 0xFF; }
inline uint32_t hd_span_flip(const HdSpan& s) { return (s.shape >> 16) & 1; }
inline uint32_t hd_span_base(const HdSpan& s) { return s.attrs & 0xFF; }
inline uint32_t hd_span_priority(const HdSpan& s) { return (s.attrs >> 8) & 1; }
inline uint32_t hd_span_mask(const HdSpan& s) { return (s.attrs >> 16) & 0xFF; }

// One row: twenty words, read by the GPU as five four-component texels. The
// active area is [active_start, active_start + active_width); pixels outside
// show the outside colour. The three span lists lie consecutively in the
// frame's span array (A, then B, then the sprites sorted by x).
struct HdRasterRow {
  uint32_t width, active_start, active_width, backdrop;
  uint32_t outside, shadow_highlight, marker_on, marker_phase;
  uint32_t marker_mask, palette, a_first, a_count;
  uint32_t b_first, b_count, s_first, s_count;
  uint32_t op_first, display_on, reserved0, reserved1;  // op_first = row x 64
};

// What a reader receives: the frame from its serial on. Operator word i of a
// row covers pixels 8i..8i+7: bit j a shadow operator at pixel 8i+j, bit 8+j a
// highlight operator, bit 16+j the operator's sprite has priority. patterns
// and palettes hold values for every identity the frame's lists name.
struct HdRasterHeader {
  uint64_t serial;         // rises with every frame the recorder starts
  uint32_t width;          // row width of every row
  uint32_t height;         // rows in the frame
  uint32_t span_total;
  uint32_t pattern_count;  // entries in pattern_list
  uint32_t palette_count;  // entries in palette_list
  uint32_t valid;          // 1 while the frame is eligible
  uint32_t rows_done;
  HdRasterRow rows[HD_ROWS_MAX];
  HdSpan spans[HD_FRAME_SPANS];
  uint32_t operators[HD_ROWS_MAX * HD_OPERATOR_WORDS];
  uint32_t patterns[HD_PATTERNS];        // pattern row value by identity
  uint32_t pattern_list[HD_PATTERNS];    // identities used, in order of first use
  uint32_t palettes[HD_PALETTES][HD_PALETTE_COLOURS];  // ARGB by identity
  uint32_t palette_list[HD_PALETTES];    // identities used, in order of first use
};

// One frame slot. state is atomic (accessed only through std::atomic_ref):
// 0 free, HD_STATE_BUILDING while the recorder builds it, 1 to
// HD_STATE_READERS_MAX the number of readers holding it.
struct HdRasterFrame {
  int32_t state;
  uint32_t row_done[HD_ROWS_MAX];       // 1 once the row's spans were stored
  uint32_t palette_bound[HD_ROWS_MAX];  // 1 once the row's palette was bound
  uint32_t palettes_bound;
  HdRasterHeader header;
};

constexpr int32_t HD_STATE_BUILDING = (int32_t)0xC0000000u;
constexpr int32_t HD_STATE_READERS_MAX = 0x7FFFFFFE;

static_assert(sizeof(HdSpan) == 16 && sizeof(HdRasterRow) == 80);
static_assert(offsetof(HdRasterRow, a_first) == 40 && offsetof(HdRasterRow, op_first) == 64);
static_assert(offsetof(HdRasterHeader, rows) == 36);
static_assert(offsetof(HdRasterHeader, spans) == 36 + 80 * 480);
static_assert(offsetof(HdRasterHeader, operators) == 38436 + 16 * 280320);
static_assert(offsetof(HdRasterHeader, patterns) == 4523556 + 4 * 30720);
static_assert(offsetof(HdRasterHeader, pattern_list) == 4646436 + 4 * 65536);
static_assert(offsetof(HdRasterHeader, palettes) == 4908580 + 4 * 65536);
static_assert(offsetof(HdRasterHeader, palette_list) == 5170724 + 4 * 262144);
static_assert(sizeof(HdRasterHeader) == 6223400);
static_assert(offsetof(HdRasterFrame, palettes_bound) == 3844);
static_assert(offsetof(HdRasterFrame, header) == 3848);
static_assert(sizeof(HdRasterFrame) == 6227248);

// ---- control (emulation side) -------------------------------------------------

// Switches recording on (non-zero) or off; returns the resulting state, 1 on
// and 0 off. The first switch-on allocates the three slots; when that fails
// the result is 0. A change of state drops the frame being built and
// withdraws the published frame.
int gvdp_hd_enable(int flag);
// Drops the frame being built, forgets the owning VDP and withdraws the
// published frame (VDP init and reset, state and rollback loads).
void gvdp_hd_reset(void);
// The frame being built cannot be described (a row's final pixels depend on
// something spans cannot carry): it is never published, and the published
// frame is withdrawn.
void gvdp_hd_ineligible(void);
// Binds up to 256 ARGB colours (the rest opaque black) to `row` of the frame
// being built, once that row's spans are stored; ignored otherwise. Called by
// the row sink after the row was converted.
void gvdp_hd_bind_palette(int row, const uint32_t* colours, int count);

// ---- reading (any thread) -------------------------------------------------------

// The newest published frame with one reader reference taken, or null.
const HdRasterHeader* gvdp_hd_acquire(void);
// Drops the reference; a pointer that is no slot's header is ignored.
void gvdp_hd_release(const HdRasterHeader* header);

// Draws every row of a held frame at native resolution into pixels (ARGB8888,
// row y at pixels + y x pitch, pitch in pixels) by the composition rule.
// 1 on success (also for height 0); 0 for a null or invalid header, a width
// outside 1-512, a height above 480, null pixels or pitch < width.
int gvdp_hd_render_argb(const HdRasterHeader* header, uint32_t* pixels, int pitch);
