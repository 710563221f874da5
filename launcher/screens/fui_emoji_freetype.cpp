// The colour-emoji renderer: HarfBuzz shapes a sequence over the colour
// font (so joined, flag and keycap sequences become their single glyphs),
// FreeType loads each glyph's colour bitmap from the font's strike, and the
// row of glyphs is scaled to the asked height by area averaging.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/screens/fui_look.h"
#include "platform/files.h"

namespace {

// The three handles go together: after open_font they are either all set or all null, and font is
// the one tested.
struct FreetypeFont {
  bool tried = false;  // the font was opened, or opening it failed
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  hb_font_t* font = nullptr;
};

FreetypeFont s_font;
bool s_probed = false;
bool s_available = false;

// The colour font at its largest bitmap strike, opened once per process.
bool open_font() {
  if (s_font.tried) return s_font.font != nullptr;
  // Set before the work starts, so a failed attempt is remembered and later calls return false
  // without touching the disk again.
  s_font.tried = true;
  const std::string path = asset(kEmojiFontAsset);
  if (!platform_file_readable(path.c_str())) return false;
  if (FT_Init_FreeType(&s_font.library)) {
    s_font.library = nullptr;
    return false;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(s_font.library, path.c_str(), 0, &face) == 0) {
    // Looks for the tallest strike, so that scaling starts from the most detail the font has.
    int strike = -1;
    for (int i = 0; i < face->num_fixed_sizes; ++i)
      if (strike < 0 || face->available_sizes[i].height > face->available_sizes[strike].height) strike = i;
    // The strike must be selected before the HarfBuzz font is made, because that font takes its
    // scale from the face's current size.
    if (FT_HAS_COLOR(face) && strike >= 0 && FT_Select_Size(face, strike) == 0) {
      s_font.face = face;
      // HarfBuzz holds its own reference to the face, so the face lives at least as long as this
      // font.
      s_font.font = hb_ft_font_create_referenced(face);
      return true;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(s_font.library);
  s_font.library = nullptr;
  return false;
}

// One glyph's premultiplied BGRA bitmap placed on the row (y down, baseline at 0).
struct Placed {
  // A tightly packed copy of the pixels; the face has one glyph slot, which the next load
  // overwrites.
  std::vector<uint8_t> bgra;
  int x, y, w, h;
};

// For each output index of `to`, the source indices of `from` it covers and
// their shares (summing to 1).
struct Tap {
  int src;
  float weight;
};
// Shrinking 3 pixels to 2 gives a scale of 1.5: output 0 takes 2/3 of source 0 and 1/3 of source
// 1, output 1 takes 1/3 of source 1 and 2/3 of source 2. When enlarging, an output inside one
// source pixel gets that pixel with share 1.
std::vector<std::vector<Tap>> area_taps(int from, int to) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
  const double scale = double(from) / double(to);
  for (int i = 0; i < to; ++i) {
    const double a = i * scale, b = (i + 1) * scale;
    for (int s = int(std::floor(a)); s < from && s < b; ++s) {
      const double w = std::min(b, double(s + 1)) - std::max(a, double(s));
      if (w > 0) taps[size_t(i)].push_back(Tap{s, float(w / scale)});
    }
  }
  return taps;
}

// Shapes and draws the sequence at the strike's size into a premultiplied
// BGRA canvas of *w × *h.
bool draw_row(const char* sequence, size_t length, std::vector<uint8_t>* canvas, int* w, int* h) {
  // Errors in the loop below break out instead of returning, so that the buffer is destroyed on
  // every path.
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, sequence, int(length), 0, int(length));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(s_font.font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
  std::vector<Placed> glyphs;
  bool ok = count > 0;
  long pen = 0;
  for (unsigned i = 0; ok && i < count; ++i) {
    // After shaping, codepoint holds a glyph index, and 0 is the font's missing glyph. One such
    // glyph fails the whole sequence, so no row is drawn with a gap or a placeholder box.
    if (info[i].codepoint == 0 || FT_Load_Glyph(s_font.face, info[i].codepoint, FT_LOAD_COLOR)) {
      ok = false;
      break;
    }
    const FT_GlyphSlot slot = s_font.face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // A glyph without pixels, such as a space, is not an error; it only moves the pen.
    if (bm.width > 0 && bm.rows > 0) {
      // The copy below assumes four bytes per pixel, so any other pixel mode has to be refused
      // here.
      if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width > 4096 || bm.rows > 4096) {
        ok = false;
        break;
      }
      Placed g;
      g.w = int(bm.width);
      g.h = int(bm.rows);
      // HarfBuzz offsets are in 1/64 pixel, hence the division.
      g.x = int(pen + pos[i].x_offset / 64 + slot->bitmap_left);
      // Both bitmap_top and y_offset measure upwards while the canvas runs down, so both are
      // negated.
      g.y = int(-slot->bitmap_top - pos[i].y_offset / 64);
      g.bgra.resize(size_t(g.w) * size_t(g.h) * 4u);
      // Copied row by row because pitch, the step between source rows, may differ from the row's
      // width in bytes.
      for (int y = 0; y < g.h; ++y)
        std::memcpy(g.bgra.data() + size_t(y) * size_t(g.w) * 4u, bm.buffer + long(y) * bm.pitch, size_t(g.w) * 4u);
      glyphs.push_back(std::move(g));
    }
    pen += slot->advance.x / 64;
  }
  hb_buffer_destroy(buffer);
  if (!ok || glyphs.empty()) return false;

  // The box around all glyphs sets the canvas size. Its corner may be negative, since glyphs rise
  // above the baseline, so x0 and y0 are subtracted when drawing.
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  for (const Placed& g : glyphs) {
    x0 = std::min(x0, g.x);
    y0 = std::min(y0, g.y);
    x1 = std::max(x1, g.x + g.w);
    y1 = std::max(y1, g.y + g.h);
  }
  *w = x1 - x0;
  *h = y1 - y0;
  if (*w <= 0 || *h <= 0 || *w > 65536 || *h > 4096) return false;
  canvas->assign(size_t(*w) * size_t(*h) * 4u, 0);
  for (const Placed& g : glyphs) {
    for (int y = 0; y < g.h; ++y) {
      uint8_t* dst = canvas->data() + (size_t(g.y - y0 + y) * size_t(*w) + size_t(g.x - x0)) * 4u;
      const uint8_t* src = g.bgra.data() + size_t(y) * size_t(g.w) * 4u;
      for (int x = 0; x < g.w * 4; x += 4) {
        // Source-over for premultiplied colour, where 127 rounds the division. A source of 128
        // with alpha 128 over 255 keeps 127 of it, giving 255 without overflow.
        const unsigned keep = 255u - src[x + 3];
        for (int c = 0; c < 4; ++c) dst[x + c] = uint8_t(src[x + c] + (dst[x + c] * keep + 127u) / 255u);
      }
    }
  }
  return true;
}

// Tests the whole path once by drawing a real emoji at 16 px, so a font that opens but can't
// supply that glyph counts as unavailable.
void probe() {
  if (s_probed) return;
  s_probed = true;
  EmojiBitmap bitmap{};
  s_available = ferrox_emoji_render_freetype("\xF0\x9F\x98\x80", 4, 16, &bitmap);
  ferrox_emoji_free(&bitmap);
}

}  // namespace

// Works in place and also swaps BGRA to RGBA, so running it twice on the same pixels would spoil
// them. A red of 64 at alpha 128 becomes 127.
void ferrox_emoji_unpremultiply(uint8_t* pixels, size_t count) {
  if (!pixels) return;
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = pixels + i * 4u;
    const unsigned b = p[0], g = p[1], r = p[2], a = p[3];
    // Alpha 0 must not be divided by, and at 255 the colours are already final, so only the swap
    // remains.
    if (a == 0 || a == 255) {
      p[0] = uint8_t(r);
      p[2] = uint8_t(b);
      continue;
    }
    p[0] = uint8_t(std::min(255u, r * 255u / a));
    p[1] = uint8_t(std::min(255u, g * 255u / a));
    p[2] = uint8_t(std::min(255u, b * 255u / a));
  }
}

bool ferrox_emoji_render_freetype(const char* sequence, size_t length, int px, EmojiBitmap* out) {
  if (!out) return false;
  *out = EmojiBitmap{};
  // The font is opened last, so invalid arguments never trigger the one attempt at it.
  if (!sequence || length == 0 || length > size_t(INT_MAX) || px <= 0 || !open_font()) return false;
  std::vector<uint8_t> row;
  int src_w = 0, src_h = 0;
  if (!draw_row(sequence, length, &row, &src_w, &src_h)) return false;
  const int out_h = px;
  // Keeps the row's proportions: 136 × 128 at 16 px high becomes 17 wide.
  const long out_w = std::lround(double(src_w) * double(px) / double(src_h));
  if (out_h < 1 || out_h > 1024 || out_w < 1 || out_w > 1024) return false;

  // Area averaging in premultiplied space: across first, then down.
  const auto across = area_taps(src_w, int(out_w));
  const auto down = area_taps(src_h, out_h);
  // Already at the output width but still at the source height. Floats avoid rounding between the
  // two passes.
  std::vector<float> mid(size_t(out_w) * size_t(src_h) * 4u, 0.0f);
  for (int y = 0; y < src_h; ++y) {
    const uint8_t* src = row.data() + size_t(y) * size_t(src_w) * 4u;
    float* dst = mid.data() + size_t(y) * size_t(out_w) * 4u;
    for (long x = 0; x < out_w; ++x)
      for (const Tap& t : across[size_t(x)])
        for (int c = 0; c < 4; ++c) dst[x * 4 + c] += src[t.src * 4 + c] * t.weight;
  }
  auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(out_w) * size_t(out_h) * 4u));
  if (!pixels) return false;
  for (int y = 0; y < out_h; ++y) {
    uint8_t* dst = pixels + size_t(y) * size_t(out_w) * 4u;
    for (long x = 0; x < out_w; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (const Tap& t : down[size_t(y)]) {
        const float* src = mid.data() + (size_t(t.src) * size_t(out_w) + size_t(x)) * 4u;
        for (int c = 0; c < 4; ++c) sum[c] += src[c] * t.weight;
      }
      for (int c = 0; c < 4; ++c) dst[x * 4 + c] = uint8_t(std::clamp(std::lround(sum[c]), 0L, 255L));
    }
  }
  // Must follow the averaging: dividing by alpha earlier would let faint edge pixels weigh as much
  // as solid ones.
  ferrox_emoji_unpremultiply(pixels, size_t(out_w) * size_t(out_h));
  out->width = int32_t(out_w);
  out->height = out_h;
  out->pixels = pixels;
  return true;
}

// The first call may open the font and draw, through the probe; later calls reuse its answer.
const char* ferrox_emoji_freetype_name() {
  probe();
  return s_available ? "freetype" : "none";
}

const char* ferrox_emoji_backend_name() { return ferrox_emoji_freetype_name(); }

bool ferrox_emoji_backend_available() {
  probe();
  return s_available;
}
