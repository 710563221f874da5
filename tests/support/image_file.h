// The game tests' synthetic images: a whole image file's bytes, and its
// CRC-32 by zlib (independent of the runtime's own CRC).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

// Empty when the file cannot be opened.
inline std::vector<uint8_t> read_image_file(const char* path) {
  std::vector<uint8_t> bytes;
  FILE* f = fopen(path, "rb");
  if (!f) return bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  fclose(f);
  return bytes;
}

inline uint32_t zlib_crc32(const std::vector<uint8_t>& bytes) {
  return uint32_t(crc32(0L, bytes.data(), uInt(bytes.size())));
}
