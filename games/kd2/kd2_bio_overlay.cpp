// Game 2's bio screen in English and the host font built from the image.
// The retire hook reports the bio routine's PCs; the video producer asks for
// each finished row. The translation's creature texts ship empty, so the
// overlay stays off until a build supplies them.
//
// Sections: state; the font; observe; row drawing; other entries.
#include "games/kd2/kd2_bio_overlay.h"

#include <cstring>

#include "games/kd2/kd2_internal.h"
#include "games/kd2/kd2_text_internal.h"
#include "runtime/cpu/glue.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp.h"

namespace kd2t {

const char* const stat_label[STATS] = {"HP", "ATTACK", "DEFEND", "SPEED", "EGGRTE", "P GAIN"};

namespace {

// ---- State ----------------------------------------------------------------------

enum : uint32_t {
  BIO_CLEAR = 0x05D3D4,
  BIO_RECORD = 0x05D57A,
  BIO_SHOW = 0x05D674,
  BIO_LEAVE = 0x05D722,
  INK_STAT = 0x05D780,   // six bytes two apart: low nibble = stat ink
  INK_NAME = 0x05D78C,   // six bytes two apart: low nibble = name ink
  LINES = 224,
  NAME_CHARS = 10,
  STAT_CHARS = 6,
  TEXT_CHARS = 18,
  // The tile ranges of the unpacked buffer (byte offsets = tile * 32 - base).
  RANGE_1_BASE = 64,
  RANGE_1_LAST = 3678,
  RANGE_2_BASE = 57760,
  RANGE_2_FROM = 61440,
  RANGE_2_LAST = 1758,
};

// The creatures' records in ROM, by creature.
constexpr uint32_t kRecords[CREATURES] = {0x2185AC, 0x2181E4, 0x21878E, 0x217E12, 0x2183C6, 0x217FFA};

uint8_t glyph[128][8];
uint8_t glyph_present[128];
int font_ready;
uint8_t raw[FONT_RAW];
uint64_t expected_digest = kd2_font_digest;
int digest_known = kd2_font_digest_known;

const CreatureCopy* copy;  // the translation's texts; none in this build

int32_t active = -1, pending = -1;
uint8_t ink_name[CREATURES], ink_stat[STATS];

// ---- The font ---------------------------------------------------------------------

int ensure_font(void) { return font_ready || kd2_bio_overlay_load_font(g_rom, kd2::ROM_SIZE); }

}  // namespace

void set_font_digest(uint64_t digest, int known) {
  expected_digest = digest;
  digest_known = known;
  font_ready = 0;
}

void set_copy(const CreatureCopy* texts) { copy = texts; }

}  // namespace kd2t

using namespace kd2t;

int kd2_bio_overlay_load_font(const uint8_t* image, size_t image_size) {
  font_ready = 0;
  memset(glyph, 0, sizeof glyph);
  memset(glyph_present, 0, sizeof glyph_present);
  uint64_t digest = 0;
  if (!digest_known || !font_unpack(image, image_size, raw, &digest) || digest != expected_digest) return 0;
  for (uint32_t k = FONT_FIRST; k <= FONT_LAST; ++k) {
    const uint32_t w = uint32_t(image[FONT_MAP + 2 * k]) << 8 | image[FONT_MAP + 2 * k + 1];
    const uint32_t s = (w & 0x7FF) * 32;
    uint32_t from;
    if (s - RANGE_1_BASE <= RANGE_1_LAST)
      from = s - RANGE_1_BASE;
    else if (s - RANGE_2_FROM <= RANGE_2_LAST)
      from = s - RANGE_2_BASE;
    else
      continue;
    for (int r = 0; r < 8; ++r) {
      uint8_t bits = 0;
      for (int x = 0; x < 8; ++x) {
        const uint8_t b = raw[from + uint32_t(r) * 4 + uint32_t(x >> 1)];
        if ((x & 1) ? (b & 15) : (b >> 4)) bits |= uint8_t(0x80 >> x);
      }
      glyph[k][r] = bits;
    }
    glyph_present[k] = 1;
  }
  font_ready = 1;
  return 1;
}

int kd2_bio_overlay_font8(uint32_t character, uint8_t out[8]) {
  if (!ensure_font() || character >= 128) return 0;
  if (character == ' ') {
    memset(out, 0, 8);
    return 1;
  }
  if (character >= 'a' && character <= 'z') character -= 'a' - 'A';
  if (!glyph_present[character]) return 0;
  memcpy(out, glyph[character], 8);
  return 1;
}

void kd2_bio_overlay_set_glyph(uint32_t character, const uint8_t g[8]) {
  if (character > 127 || !g) return;
  memcpy(glyph[character], g, 8);
  glyph_present[character] = 1;
  font_ready = 1;
}

// ---- Observe ------------------------------------------------------------------------

void kd2_bio_overlay_observe(uint32_t pc) {
  switch (pc) {
    case BIO_CLEAR: active = pending = -1; break;
    case BIO_RECORD: {
      pending = -1;
      const uint32_t record = g_cpu.a[0] & 0xFFFFFF;
      for (int i = 0; i < CREATURES; ++i)
        if (kRecords[i] == record) pending = i;
      break;
    }
    case BIO_SHOW:
      // A creature without the translation's texts stays in Japanese.
      if (pending < 0 || !copy || !copy[pending][0] || !ensure_font()) break;
      active = pending;
      for (uint32_t i = 0; i < CREATURES; ++i) {
        ink_stat[i] = g_rom[INK_STAT + 2 * i] & 15;
        ink_name[i] = g_rom[INK_NAME + 2 * i] & 15;
      }
      break;
    case BIO_LEAVE: active = -1; break;
    default: break;
  }
}

// ---- Row drawing ----------------------------------------------------------------------

namespace {

struct Row {
  uint32_t* px;
  int32_t width, x_offset;
};

void fill(const Row& r, int from, int to, uint32_t colour) {
  for (int x = from; x < to; ++x) {
    const int at = x + r.x_offset;
    if (at >= 0 && at < r.width) r.px[at] = colour;
  }
}

// Glyph row gr of text at x, at most max characters; characters without a
// glyph (a space among them) keep their pixels.
void text(const Row& r, const char* s, int max, int x, int gr, uint32_t ink) {
  if (!s) return;
  for (int k = 0; k < max && s[k]; ++k) {
    uint32_t ch = uint8_t(s[k]);
    if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
    if (ch >= 128 || !glyph_present[ch]) continue;
    const uint8_t bits = glyph[ch][gr];
    for (int b = 0; b < 8; ++b) {
      const int at = x + 8 * k + b + r.x_offset;
      if ((bits & (0x80 >> b)) && at >= 0 && at < r.width) r.px[at] = ink;
    }
  }
}

uint32_t colour(const GenesisVdp* v, uint32_t index) {
  return genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(v->cram[index & 63])];
}

}  // namespace

void kd2_bio_overlay_row(const GenesisVdp* v, int32_t line, uint32_t* row, int32_t width, int32_t x_offset) {
  if (active < 0 || line < 0 || line >= int32_t(LINES) || !v || !row || !copy) return;
  const CreatureCopy& c = copy[active];
  const Row r = {row, width, x_offset};
  const uint32_t back = colour(v, 0), name_ink = colour(v, ink_name[active]), body = colour(v, 1);
  if (line >= 120 && line < 136) {
    fill(r, 48, 128, back);
    if (line >= 124 && line < 132) text(r, c[0], NAME_CHARS, 48, line - 124, name_ink);
  } else if (line >= 16 && line < 32) {
    fill(r, 176, 320, back);
    if (line >= 20 && line < 28) text(r, c[1], TEXT_CHARS, 176, line - 20, name_ink);
  }
  for (int k = 0; k < 3; ++k) {
    const int b = 144 + 24 * k;
    if (line < b || line >= b + 16) continue;
    fill(r, 16, 160, back);
    if (line >= b + 4 && line < b + 12) text(r, c[2 + k], TEXT_CHARS, 16, line - b - 4, body);
  }
  for (int s = 0; s < STATS; ++s) {
    const int b = 40 + 16 * s;
    if (line < b || line >= b + 16) continue;
    fill(r, 168, 216, back);
    if (line >= b + 4 && line < b + 12) text(r, stat_label[s], STAT_CHARS, 168, line - b - 4, colour(v, ink_stat[s]));
  }
}

void kd2_bio_overlay_scanline(const GenesisVdp* v, int32_t line, uint32_t* row, int32_t width) {
  kd2_bio_overlay_row(v, line, row, width, width < 320 ? 0 : width / 2 - 160);
}

// ---- Other entries ----------------------------------------------------------------------

void kd2_bio_overlay_reset(void) { active = pending = -1; }

void kd2_bio_overlay_force(int32_t creature) { active = creature >= 0 && creature < CREATURES ? creature : -1; }

int kd2_bio_overlay_active(void) { return active >= 0; }
