// CRC-32, SHA-1 and SHA-256 over whole buffers.
//
// Sections: CRC-32; the shared block walk and padding of the two SHA
// digests; SHA-1; SHA-256.
#include "launcher/core/ferroxui_checksums.h"

#include <cstring>

namespace {

// --- CRC-32 ---

uint32_t s_table[256];
// Static storage is zeroed before any constructor runs, so an early caller reads false and fills
// the table itself; s_table_filler then finds it ready.
bool s_table_ready;

// Entry i is byte i taken through eight steps, lowest bit first, so the CRC loop can handle a byte
// per lookup. For i = 128, seven shifts leave 1 and the eighth step gives 0xEDB88320.
void fill_table() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    s_table[i] = c;
  }
  s_table_ready = true;
}

// Filled before main runs, so no second thread can meet a half-filled
// table; the flag keeps callers from static initialisers safe too.
struct TableFiller {
  TableFiller() {
    if (!s_table_ready) fill_table();
  }
} s_table_filler;

// --- SHA block walk and padding ---

uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
// Both rotations need n from 1 to 31: with 0, one half would shift by 32, which is undefined for a
// 32-bit value.
uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Reading byte by byte gives the same word on any host byte order and needs no alignment of p.
uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Whole 64-byte blocks straight from the caller's buffer, then the tail
// copied with the standard padding: 0x80, zeros, the bit length big-endian
// in the last 8 bytes; two final blocks when more than 55 bytes are left.
template <typename Compress>
void sha_blocks(const void* data, size_t size, uint32_t* h, Compress compress) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  for (; left >= 64; left -= 64, p += 64) compress(h, p);
  uint8_t tail[128] = {};
  // Skipped when nothing is left, so empty input may come with a null pointer.
  if (left) memcpy(tail, p, left);
  tail[left] = 0x80;
  // 55 bytes, the 0x80 and the 8 length bytes make exactly 64; with 56 the length no longer fits
  // and moves to the end of a second block.
  const size_t blocks = left > 55 ? 2 : 1;
  // Widened before the multiplication, so a 32-bit size_t cannot overflow. Three bytes give 24
  // bits, which puts 0x18 in tail[63].
  const uint64_t bits = uint64_t(size) * 8;
  for (int i = 0; i < 8; ++i) tail[blocks * 64 - 1 - i] = uint8_t(bits >> (8 * i));
  for (size_t b = 0; b < blocks; ++b) compress(h, tail + 64 * b);
}

// Writes 4 x words bytes, high byte first whatever the host's order; digest must have that room.
void put_be32(const uint32_t* h, int words, uint8_t* digest) {
  for (int i = 0; i < words; ++i) {
    digest[4 * i] = uint8_t(h[i] >> 24);
    digest[4 * i + 1] = uint8_t(h[i] >> 16);
    digest[4 * i + 2] = uint8_t(h[i] >> 8);
    digest[4 * i + 3] = uint8_t(h[i]);
  }
}

// --- SHA-1 ---

void sha1_compress(uint32_t h[5], const uint8_t block[64]) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = be32(block + 4 * i);
  // Each later word mixes four earlier ones, the furthest 16 back, so the words must be filled in
  // ascending order.
  for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  // One loop per round function, so no round branches on its index.
  auto round = [&](uint32_t f, uint32_t k, uint32_t wi) {
    const uint32_t t = rotl(a, 5) + f + e + k + wi;
    // The words move down from e to a, each read before it is overwritten; t is taken first
    // because it needs the old a and e.
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = t;
  };
  // The first argument is worked out before the call, so it uses b, c and d as they stood before
  // round changes them by reference.
  for (int i = 0; i < 20; ++i) round((b & c) | (~b & d), 0x5A827999, w[i]);
  for (int i = 20; i < 40; ++i) round(b ^ c ^ d, 0x6ED9EBA1, w[i]);
  for (int i = 40; i < 60; ++i) round((b & c) | (b & d) | (c & d), 0x8F1BBCDC, w[i]);
  for (int i = 60; i < 80; ++i) round(b ^ c ^ d, 0xCA62C1D6, w[i]);
  // Added to the old state rather than replacing it, which chains each block to the ones before;
  // blocks must therefore come in order.
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

// --- SHA-256 ---

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

void sha256_compress(uint32_t h[8], const uint8_t block[64]) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = be32(block + 4 * i);
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  // k is the eighth working word here; the round constants are the capital K.
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
    const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    k = g;
    g = f;
    f = e;
    // Takes the old d, so it has to come before d is overwritten; likewise t1 and t2 are formed
    // before any word moves.
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += k;
}

}  // namespace

// The register starts as all ones and is inverted at the end, so empty input gives 0. The ASCII
// digits "123456789" give 0xCBF43926.
uint32_t ferroxui_crc32_compute(const void* data, size_t size) {
  if (!s_table_ready) fill_table();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t c = 0xFFFFFFFFu;
  // The low byte of the register and the next input byte pick the entry, while the other 24 bits
  // move down. A first byte of 0 picks entry 255.
  for (size_t i = 0; i < size; ++i) c = (c >> 8) ^ s_table[(c ^ p[i]) & 0xFF];
  return ~c;
}

void ferroxui_sha1_compute(const void* data, size_t size, uint8_t digest[20]) {
  uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  sha_blocks(data, size, h, sha1_compress);
  // Five state words make the 20 digest bytes.
  put_be32(h, 5, digest);
}

// High half first, in lower case: 0xA9 becomes "a9". Twenty bytes take 40 digits, and the
// terminator fills text[40].
void ferroxui_sha1_hex(const uint8_t digest[20], char text[41]) {
  static const char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 20; ++i) {
    text[2 * i] = kDigits[digest[i] >> 4];
    text[2 * i + 1] = kDigits[digest[i] & 15];
  }
  text[40] = 0;
}

// Shares the block walk and padding with SHA-1; only the start state, the compress function and
// the eight output words differ.
void ferroxui_sha256_compute(const void* data, size_t size, uint8_t digest[32]) {
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  sha_blocks(data, size, h, sha256_compress);
  put_be32(h, 8, digest);
}
