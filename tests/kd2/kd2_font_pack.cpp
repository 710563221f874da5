// The packer and the synthetic font image (kd2_font_pack.h).
#include "tests/kd2/kd2_font_pack.h"

#include <algorithm>
#include <cstring>

#include "games/kd2/kd2_text_internal.h"
#include "runtime/host/overlay_draw.h"

namespace {

// The upper limits follow from the field widths in the stream: 64 - 1 fits the 6 length bits of a
// copy, 1024 - 1 fits a 10-bit distance, and 128 - 1 fits the 7 bits of a literal run.
enum : uint32_t { TILE_RANGE_2 = 1920, MATCH_MIN = 3, MATCH_MAX = 64, DISTANCE_MAX = 1024, RUN_MAX = 128 };

// Mirrors a byte, moving bit i to bit 7 - i: 0x03 becomes 0xC0.
uint8_t reversed(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1u << i)) r |= uint8_t(0x80 >> i);
  return r;
}

// The FONT8 glyph of a character as our glyph (bit 7 leftmost).
void font8_glyph(uint32_t ch, uint8_t out[8]) {
  for (int r = 0; r < 8; ++r) out[r] = reversed(FONT8[size_t(ch - FONT8_FIRST) * 8 + size_t(r)]);
}

// Which tile a character's glyph sits in (0: none).
uint32_t tile_of(uint32_t ch) {
  // Digits are tested first because the general range below would also take them. '5' gives tile
  // 1925 and 'A' gives 34, while the space gives 0.
  if (ch >= '0' && ch <= '9') return TILE_RANGE_2 + (ch - '0');
  if (ch > ' ' && ch <= uint32_t(FONT8_LAST)) return 2 + (ch - '!');
  return 0;
}

// Closes the gap between the tile ranges. Tile 2 lands at 0 and tile 1920 at 3680, which leaves
// room for 115 tiles of the first range. A tile below 2 would wrap around.
uint32_t raw_offset(uint32_t tile) { return tile >= TILE_RANGE_2 ? tile * 32 - 57760 : tile * 32 - 64; }

}  // namespace

// The leading ones select a range and the remaining bits give the offset in it, so small indices
// are shortest: 0 takes 1 bit, 10 is 110 0001 in 7 bits, and 128 and above take 13. The value must
// not exceed 255.
void kd2_put_index(Kd2BitWriter& w, uint32_t v) {
  if (v == 0) {
    w.put(0, 1);
  } else if (v <= 8) {
    w.put(0b10, 2);
    w.put(v - 1, 3);
  } else if (v <= 24) {
    w.put(0b110, 3);
    w.put(v - 9, 4);
  } else if (v <= 56) {
    w.put(0b1110, 4);
    w.put(v - 25, 5);
  } else if (v < 64) {
    w.put(0b1111110, 7);
    w.put(v - 57, 3);
  } else if (v <= 127) {
    w.put(0b11110, 5);
    w.put(v - 64, 6);
  } else {
    w.put(0b111110, 6);
    w.put(v - 128, 7);
  }
}

// The image must already be large enough, since nothing here grows it. A negative chunk_count
// means the real number; any other value goes into the header as given, while all the chunks are
// still written.
void kd2_write_stream(std::vector<uint8_t>& image, uint16_t total, const std::vector<uint8_t>& dict,
                      const std::vector<Kd2Chunk>& chunks, int chunk_count) {
  image[kd2t::FONT_TOTAL] = uint8_t(total >> 8);
  image[kd2t::FONT_TOTAL + 1] = uint8_t(total);
  image[kd2t::FONT_CHUNKS] = uint8_t(chunk_count < 0 ? int(chunks.size()) : chunk_count);
  image[kd2t::FONT_DICT_SIZE] = uint8_t(dict.size());
  size_t at = kd2t::FONT_DICT;
  for (uint8_t b : dict) image[at++] = b;
  for (const Kd2Chunk& c : chunks) {
    image[at++] = uint8_t(c.length >> 8);
    image[at++] = uint8_t(c.length);
    for (uint8_t b : c.stream) image[at++] = b;
  }
}

void kd2_pack_font(std::vector<uint8_t>& image, const std::vector<uint8_t>& raw, uint32_t chunk_bytes) {
  // Dictionary by frequency, most frequent first (the shortest codes).
  uint32_t freq[256] = {};
  for (uint8_t b : raw) ++freq[b];
  std::vector<uint8_t> dict;
  for (int b = 0; b < 256; ++b)
    if (freq[b]) dict.push_back(uint8_t(b));
  // The stable sort keeps equally frequent bytes in ascending order, so the same input packs to
  // the same stream.
  std::stable_sort(dict.begin(), dict.end(), [&](uint8_t a, uint8_t b) { return freq[a] > freq[b]; });
  uint8_t index[256] = {};
  for (size_t i = 0; i < dict.size(); ++i) index[dict[i]] = uint8_t(i);

  std::vector<Kd2Chunk> chunks;
  // Each chunk starts a new bit writer and so begins on a whole byte. Copies may reach back into
  // earlier chunks but never run past the end of their own. chunk_bytes must not be zero, or the
  // loop would not advance.
  for (uint32_t begin = 0; begin < raw.size(); begin += chunk_bytes) {
    const uint32_t end = std::min<uint32_t>(uint32_t(raw.size()), begin + chunk_bytes);
    Kd2BitWriter w;
    uint32_t p = begin;
    while (p < end) {
      // Longest earlier match within the chunk's remaining length.
      uint32_t best_len = 0, best_dist = 0;
      for (uint32_t d = 1; d <= DISTANCE_MAX && d <= p; ++d) {
        uint32_t n = 0;
        while (n < MATCH_MAX && p + n < end && raw[p + n] == raw[p + n - d]) ++n;
        // Only a strictly longer match replaces the best one, so ties keep the nearest distance,
        // which may fit the shorter form. A match may overlap itself: distance 1 repeats one byte.
        if (n > best_len) best_len = n, best_dist = d;
      }
      if (best_len >= MATCH_MIN) {
        const bool far = best_dist > 256;
        // The top bit marks a copy and the next a long distance. Length 5 at distance 300 gives
        // 0xC4, then 299 in 10 bits.
        w.put(0x80 | (far ? 0x40 : 0) | (best_len - 1), 8);
        w.put(best_dist - 1, far ? 10 : 8);
        p += best_len;
        continue;
      }
      // A literal run up to the next useful match.
      uint32_t n = 1;
      while (n < RUN_MAX && p + n < end) {
        const uint32_t q = p + n;
        bool match = false;
        for (uint32_t d = 1; d <= DISTANCE_MAX && d <= q && !match; ++d)
          match = q + 2 < end && raw[q] == raw[q - d] && raw[q + 1] == raw[q + 1 - d] && raw[q + 2] == raw[q + 2 - d];
        if (match) break;
        ++n;
      }
      // n - 1 is at most 127, so the top bit stays clear and marks a literal run.
      w.put(n - 1, 8);
      for (uint32_t i = 0; i < n; ++i) kd2_put_index(w, index[raw[p + i]]);
      p += n;
    }
    chunks.push_back({uint16_t(end - begin), w.bytes});
  }
  kd2_write_stream(image, uint16_t(raw.size()), dict, chunks);
}

std::vector<uint8_t> kd2_font_raw(void) {
  std::vector<uint8_t> raw;
  for (uint32_t ch = '!'; ch <= uint32_t(FONT8_LAST); ++ch) {
    const uint32_t off = raw_offset(tile_of(ch));
    // Grows only: digits precede letters in character order but lie further on, so later letters
    // must not shrink the buffer. The gap stays zero.
    if (raw.size() < off + 32) raw.resize(off + 32, 0);
    uint8_t g[8];
    font8_glyph(ch, g);
    // Tile rows of 4-bit pixels: colour 1 for ink, 15 for the last column's
    // ink (any non-zero value counts).
    for (int r = 0; r < 8; ++r)
      for (int x = 0; x < 8; ++x)
        if (g[r] & (0x80 >> x)) raw[off + size_t(r) * 4 + size_t(x >> 1)] |= uint8_t((x & 1) ? 0x01 : 0xF0);
  }
  return raw;
}

std::vector<uint8_t> kd2_font_image(uint8_t expected[128][8], uint8_t present[128]) {
  std::vector<uint8_t> image(0x280000, 0);
  kd2_pack_font(image, kd2_font_raw());
  for (uint32_t ch = kd2t::FONT_FIRST; ch <= kd2t::FONT_LAST; ++ch) {
    // Palette, priority and flip bits of the map word are ignored.
    const uint32_t t = tile_of(ch);
    // The largest tile, 1929, stays below 0x800, so it cannot disturb the flag bits: 'A' becomes
    // 0xE822. A character without a glyph gets 0x07FF.
    const uint16_t word = uint16_t(t ? (0xE800 | t) : 0x07FF);
    image[kd2t::FONT_MAP + 2 * ch] = uint8_t(word >> 8);
    image[kd2t::FONT_MAP + 2 * ch + 1] = uint8_t(word);
    if (expected) {
      memset(expected[ch], 0, 8);
      if (t) font8_glyph(ch, expected[ch]);
    }
    if (present) present[ch] = t != 0;
  }
  return image;
}
