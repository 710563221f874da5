// Synthetic dense test image for the generator benchmarks: a seeded mix of
// instruction-like words (every opcode line, random register and mode fields)
// and random data, with a cartridge header so that it passes the ROM checks.
#pragma once

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> gen_bench_image(uint32_t size) {
  std::vector<uint8_t> img(size, 0);
  uint32_t x = 0x12345678u;
  auto next = [&x]() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  static const uint16_t kTemplates[] = {0x3000, 0x2000, 0x1000, 0x7000, 0x5000, 0x6000, 0x4E75,
                                        0x4A40, 0x4280, 0xD040, 0x9040, 0xB040, 0xC040, 0xE148,
                                        0x0640, 0x0800, 0x41E8, 0x4EB9, 0x48E7, 0x51C8};
  for (uint32_t a = 0; a + 1 < size; a += 2) {
    uint32_t r = next();
    uint16_t w;
    if (r & 1) w = (uint16_t)(r >> 8);
    else w = (uint16_t)(kTemplates[(r >> 1) % (sizeof kTemplates / 2)] | ((r >> 16) & 0x0FFF));
    img[a] = (uint8_t)(w >> 8);
    img[a + 1] = (uint8_t)w;
  }
  const char sega[] = "SEGA GENESIS    ";
  for (int i = 0; i < 16; i++) img[0x100 + i] = (uint8_t)sega[i];
  return img;
}
