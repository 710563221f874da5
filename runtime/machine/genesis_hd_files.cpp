// The HD renderer's capture PNG (RGB, one IDAT of stored deflate blocks; the
// layout is in genesis_hd.md) and the decimal form of its switches.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/host/host_atomic_file.h"
#include "runtime/machine/genesis_hd_internal.h"

int hd_decimal(const char* text, uint32_t* value) {
  if (!text || !text[0]) return 0;
  uint64_t v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    v = v * 10 + (uint64_t)(*p - '0');
    // Clamping inside the loop keeps v small enough that the next v * 10 + 9 cannot overflow 64
    // bits, however long the text is. "4294967296" yields 4294967295, and the scan goes on, so a
    // later non-digit still returns 0 with *value untouched.
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
  }
  *value = (uint32_t)v;
  return 1;
}

namespace {

uint32_t s_crc_table[256];

// The PNG chunk CRC: CRC-32, reflected polynomial 0xEDB88320.
uint32_t png_crc(const uint8_t* p, size_t n) {
  // Entry 1 is nonzero once the table is built, so it doubles as the built flag; entry 0 could
  // not, because its value is 0 even then.
  if (!s_crc_table[1]) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      s_crc_table[i] = c;
    }
  }
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = s_crc_table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint8_t* put32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)(v >> 24);
  p[1] = (uint8_t)(v >> 16);
  p[2] = (uint8_t)(v >> 8);
  p[3] = (uint8_t)v;
  return p + 4;
}

// Length, type, data written by fill(data), CRC over type and data.
template <typename Fill>
uint8_t* chunk(uint8_t* p, const char* type, size_t length, Fill fill) {
  p = put32(p, (uint32_t)length);
  uint8_t* typed = p;
  std::memcpy(p, type, 4);
  // fill must write exactly length bytes: p advances by length whatever it did, and the CRC then
  // reads that range. The length field itself stays outside the CRC, which starts at typed.
  fill(p + 4);
  p += 4 + length;
  return put32(p, png_crc(typed, 4 + length));
}

// A stored deflate block gives its length in 16 bits, which caps its data at 65535 bytes.
constexpr size_t kStoredMax = 65535;

}  // namespace

uint8_t* hd_png_encode(const uint32_t* pixels, uint32_t w, uint32_t h, size_t pitch, size_t* size) {
  if (!pixels || w == 0 || h == 0 || pitch < w) return nullptr;
  const size_t raw = (size_t)h * (1 + 3 * (size_t)w);  // filter byte + RGB per row
  const size_t blocks = (raw + kStoredMax - 1) / kStoredMax;
  // Two zlib header bytes, five bytes ahead of each block (flag, length, inverted length) and four
  // of Adler-32. For 320x224, raw is 224 * 961 = 215264, which needs 4 blocks, so zlib is 215290
  // and total 215347.
  const size_t zlib = 2 + raw + 5 * blocks + 4;
  const size_t total = 8 + (12 + 13) + (12 + zlib) + 12;
  uint8_t* out = static_cast<uint8_t*>(std::malloc(total));
  if (!out) return nullptr;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::memcpy(out, kSignature, 8);
  uint8_t* p = chunk(out + 8, "IHDR", 13, [&](uint8_t* d) {
    d = put32(put32(d, w), h);
    d[0] = 8;  // bit depth
    d[1] = 2;  // RGB
    d[2] = d[3] = d[4] = 0;
  });
  p = chunk(p, "IDAT", zlib, [&](uint8_t* d) {
    *d++ = 0x78;
    *d++ = 0x01;
    // The rows' bytes, cut into stored blocks as they go.
    uint32_t a = 1, b = 0;  // Adler-32
    size_t left_in_block = 0, left = raw;
    uint32_t x = 0, y = 0, channel = 0;
    bool row_start = true;
    while (left > 0) {
      // Blocks ignore row boundaries: a row, or even one pixel's three bytes, may continue in the
      // next block, so x, y, channel and row_start carry over.
      if (left_in_block == 0) {
        const size_t n = left < kStoredMax ? left : kStoredMax;
        *d++ = n == left ? 1 : 0;  // BFINAL, BTYPE 00
        // Deflate wants the length and its complement low byte first, unlike the big-endian fields
        // put32 writes.
        d[0] = (uint8_t)n;
        d[1] = (uint8_t)(n >> 8);
        d[2] = (uint8_t)~n;
        d[3] = (uint8_t)(~n >> 8);
        d += 4;
        left_in_block = n;
      }
      uint8_t byte;
      if (row_start) {
        byte = 0;  // filter: none
        row_start = false;
      } else {
        const uint32_t argb = pixels[(size_t)y * pitch + x];
        // Channels 0, 1 and 2 shift by 16, 8 and 0, giving R, G, B; alpha is dropped.
        byte = (uint8_t)(argb >> (16 - 8 * channel));
        if (++channel == 3) {
          channel = 0;
          if (++x == w) {
            x = 0;
            ++y;
            row_start = true;
          }
        }
      }
      *d++ = byte;
      a += byte;
      // One subtraction replaces a modulo, since both sums stay below 65521 and grow by less than
      // that per byte.
      if (a >= 65521) a -= 65521;
      b += a;
      if (b >= 65521) b -= 65521;
      --left_in_block;
      --left;
    }
    put32(d, b << 16 | a);
  });
  p = chunk(p, "IEND", 0, [](uint8_t*) {});
  *size = (size_t)(p - out);
  return out;
}

int hd_png_write(const char* path, const uint32_t* pixels, uint32_t w, uint32_t h, size_t pitch) {
  size_t size = 0;
  uint8_t* png = hd_png_encode(pixels, w, h, pitch, &size);
  if (!png) {
    fprintf(stderr, "[HD_VERIFY] capture not written: out of memory for %ux%u\n", w, h);
    return 0;
  }
  const int ok = platform_atomic_store_in_place(genesis_atomic_file_store(path, png, size), path, "HD_VERIFY");
  std::free(png);
  if (!ok) fprintf(stderr, "[HD_VERIFY] capture not written: %s\n", path);
  return ok;
}
