// The unpacker of the game's packed font graphics: chunks of a bit stream
// (most significant bit first) of literal runs, whose bytes come from a
// dictionary by prefix-coded indexes, and back-references into the output.
// The font digest tool runs the same code on the configured image.
#include <cstring>

#include "games/kd2/kd2_text_internal.h"

namespace kd2t {
namespace {

enum : uint64_t { FNV64_BASIS = 0xcbf29ce484222325ull, FNV64_PRIME = 0x100000001B3ull };

// A bit reader over the image that fails instead of reading past its end.
struct Bits {
  const uint8_t* image;
  size_t size;
  size_t at;   // next byte
  int left;    // bits left in the current byte
  uint8_t cur;
  bool bad;

  uint32_t bit(void) {
    if (left == 0) {
      if (at >= size) {
        bad = true;
        return 0;
      }
      cur = image[at++];
      left = 8;
    }
    --left;
    return (cur >> left) & 1u;
  }
  uint32_t take(int n) {
    uint32_t v = 0;
    while (n-- > 0) v = v << 1 | bit();
    return v;
  }
};

// Prefix of one-bits ended by a zero-bit -> value bits and base.
struct Prefix {
  int bits;
  uint32_t base;
};
constexpr Prefix kPrefixes[7] = {{0, 0}, {3, 1}, {4, 9}, {5, 25}, {6, 64}, {7, 128}, {3, 57}};

// A dictionary index, or -1 for seven one-bits.
int dict_index(Bits& in) {
  int ones = 0;
  while (in.bit()) {
    if (++ones == 7) return -1;
    if (in.bad) return -1;
  }
  return int(kPrefixes[ones].base + in.take(kPrefixes[ones].bits));
}

}  // namespace

uint64_t font_fnv1a64(const uint8_t* bytes, size_t length) {
  uint64_t h = FNV64_BASIS;
  for (size_t i = 0; i < length; ++i) {
    h ^= bytes[i];
    if (i + 1 < length) h *= FNV64_PRIME;
  }
  return h;
}

int font_unpack(const uint8_t* image, size_t size, uint8_t raw[FONT_RAW], uint64_t* digest) {
  memset(raw, 0, FONT_RAW);
  if (!image || size < FONT_IMAGE_MIN) return 0;
  const uint32_t total = uint32_t(image[FONT_TOTAL]) << 8 | image[FONT_TOTAL + 1];
  const uint32_t chunks = image[FONT_CHUNKS];
  const uint32_t dict_size = image[FONT_DICT_SIZE] ? image[FONT_DICT_SIZE] : 256u;
  if (total < 1 || total > FONT_RAW || chunks == 0) return 0;
  const uint8_t* dict = image + FONT_DICT;
  size_t at = FONT_DICT + dict_size;
  uint32_t out = 0;
  for (uint32_t k = 0; k < chunks; ++k) {
    if (at + 2 > size) return 0;
    const uint32_t length = uint32_t(image[at]) << 8 | image[at + 1];
    at += 2;
    if (length == 0 || out + length > total) return 0;
    const uint32_t end = out + length;
    Bits in = {image, size, at, 0, 0, false};
    while (out < end) {
      const uint32_t c = in.take(8);
      if (in.bad) return 0;
      if (c < 0x80) {
        const uint32_t run = c + 1;
        if (out + run > end) return 0;
        for (uint32_t i = 0; i < run; ++i) {
          const int v = dict_index(in);
          if (in.bad || v < 0 || uint32_t(v) >= dict_size) return 0;
          raw[out++] = dict[v];
        }
      } else {
        const uint32_t run = (c & 0x3F) + 1;
        const uint32_t distance = in.take((c & 0x40) ? 10 : 8) + 1;
        if (in.bad || distance > out || out + run > end) return 0;
        for (uint32_t i = 0; i < run; ++i, ++out) raw[out] = raw[out - distance];
      }
    }
    at = in.at;
  }
  if (out != total) return 0;
  if (digest) *digest = font_fnv1a64(raw, FONT_RAW);
  return 1;
}

}  // namespace kd2t
