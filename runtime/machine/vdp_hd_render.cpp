// Reference renderer of recorded HD frames: the composition rule, evaluated
// one native pixel at a time on the CPU. It applies to the recorded spans the
// priority and shadow/highlight rules the VDP applies to its layer pixels; the
// GPU renderer evaluates the same rule per output pixel and is checked
// against this one.
#include "runtime/machine/vdp_hd.h"

namespace {

// A plane or sprite pixel: colour index, opaque, priority. Nothing is 0, 0, 0.
struct Sample {
  uint32_t colour, opaque, priority;
};

inline uint32_t pattern_pixel(const HdRasterHeader& h, const HdSpan& s, uint32_t k) {
  uint32_t q = hd_span_first(s) + k;
  if (hd_span_flip(s)) q ^= 7;
  return (h.patterns[s.pattern] >> (28 - 4 * q)) & 15;
}

// How many spans of one list (sorted by start) start at or before x, for x
// rising across the row: the rule's "p" without a search per pixel.
struct ListCursor {
  const HdSpan* list;
  uint32_t count;
  uint32_t p = 0;
  uint32_t at(uint32_t x) {
    while (p < count && list[p].x <= x) ++p;
    return p;
  }
};

// Plane sample over a list of which p spans start at or before x: the last of
// them. A transparent pixel keeps its tile's priority.
Sample sample(const HdRasterHeader& h, const HdSpan* list, uint32_t p, uint32_t x) {
  if (p == 0) return {0, 0, 0};
  const HdSpan& s = list[p - 1];
  uint32_t k = x - s.x;
  if (k >= hd_span_count(s)) return {0, 0, 0};
  uint32_t v = pattern_pixel(h, s, k);
  if (v == 0) return {0, 0, hd_span_priority(s)};
  return {hd_span_base(s) + v, 1, hd_span_priority(s)};
}

// Sprite sample: back from the last span starting at or before x, over the
// spans starting at most 7 pixels before it, the first that owns x (mask bit)
// with a non-zero pixel; no limit on how many. The VDP gives each pixel to at
// most one sprite span, so the order of equal starts does not matter.
Sample sprite_sample(const HdRasterHeader& h, const HdSpan* list, uint32_t p, uint32_t x) {
  while (p > 0) {
    const HdSpan& s = list[--p];
    uint32_t k = x - s.x;
    if (k > 7) break;
    if (k < hd_span_count(s) && (hd_span_mask(s) >> k & 1)) {
      uint32_t v = pattern_pixel(h, s, k);
      if (v != 0) return {hd_span_base(s) + v, 1, hd_span_priority(s)};
    }
  }
  return {0, 0, 0};
}

// One row, left to right: the row colour index of each pixel.
struct RowComposer {
  const HdRasterHeader& h;
  const HdRasterRow& row;
  ListCursor a{h.spans + row.a_first, row.a_count};
  ListCursor b{h.spans + row.b_first, row.b_count};
  ListCursor s{h.spans + row.s_first, row.s_count};

  uint32_t compose(uint32_t x) {
    if (x < row.active_start || x - row.active_start >= row.active_width) return row.outside;
    uint32_t c = row.backdrop;
    if (!row.display_on) return c;
    const Sample sp = sprite_sample(h, s.list, s.at(x), x);
    const Sample pa = sample(h, a.list, a.at(x), x);
    const Sample pb = sample(h, b.list, b.at(x), x);
    const bool a_high = pa.opaque && pa.priority, b_high = pb.opaque && pb.priority;
    if (sp.opaque && sp.priority) c = sp.colour;
    else if (a_high) c = pa.colour;
    else if (b_high) c = pb.colour;
    else if (sp.opaque) c = sp.colour;
    else if (pa.opaque) c = pa.colour;
    else if (pb.opaque) c = pb.colour;

    if (row.shadow_highlight && c < 64) {
      const uint32_t o = h.operators[row.op_first + x / 8], bit = x & 7;
      const bool dark = o >> bit & 1, light = o >> (8 + bit) & 1;
      const bool high = sp.priority || (o >> (16 + bit) & 1);
      // A transparent plane pixel's priority counts here.
      const bool normal = pa.priority || pb.priority;
      const bool wins = (sp.opaque || dark || light) && (high || !(a_high || b_high));
      int level = normal ? 1 : 0;  // 0 shadow, 1 normal, 2 highlight
      if (wins) {
        if (dark) level = 0;
        else if (light) level = normal ? 2 : 1;
        else level = high || normal || (sp.colour & 15) == 14 ? 1 : 0;
      }
      if (level == 0) c += 64;
      else if (level == 2) c += 128;
    }
    // Plane-wrap marker: a shadowed copy where plane B's scrolled x wraps.
    if (row.marker_on && c < 193 && ((x - row.marker_phase) & row.marker_mask) == 0)
      c = (c & 63) + 64;
    return c;
  }
};

}  // namespace

int gvdp_hd_render_argb(const HdRasterHeader* header, uint32_t* pixels, int pitch) {
  if (!header || !header->valid || header->width == 0 || header->width > HD_ROW_MAX ||
      header->height > HD_ROWS_MAX || !pixels || pitch < (int)header->width)
    return 0;
  const HdRasterHeader& h = *header;
  for (uint32_t y = 0; y < h.height; ++y) {
    RowComposer row{h, h.rows[y]};
    const uint32_t* palette = h.palettes[row.row.palette];
    uint32_t* out = pixels + (size_t)y * (size_t)pitch;
    // Modulo 256: an outside or backdrop index above 255, or a sprite palette
    // base above 240 plus its pixel value, stays inside the palette.
    for (uint32_t x = 0; x < h.width; ++x) out[x] = palette[row.compose(x) & 0xFF];
  }
  return 1;
}
