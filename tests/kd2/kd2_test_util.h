// Shared by the game-2 adapter tests: the synthetic images' bytes and CRC-32s
// (by zlib, independent of the runtime's own CRC).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

inline std::vector<uint8_t> kd2_read_image(const char* path) {
  std::vector<uint8_t> bytes;
  FILE* f = fopen(path, "rb");
  if (!f) return bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  fclose(f);
  return bytes;
}

inline uint32_t kd2_zlib_crc(const std::vector<uint8_t>& bytes) {
  return uint32_t(crc32(0L, bytes.data(), uInt(bytes.size())));
}
