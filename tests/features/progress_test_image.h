// A synthetic ROM image for the saved-progress tests with both games'
// password tables at their fixed places, holding codes of our own (derived
// from a seed, so two seeds stand for two language variants), and rows built
// from it.
#pragma once

#include <cstdint>
#include <vector>

#include "games/features/progress_file.h"
#include "games/features/progress_internal.h"
#include "tests/features/guest_ram.h"

constexpr uint32_t kTestImageSize = 0x50000;
constexpr uint32_t kKd2Strings = 0x200;  // first string, from the offset table's start

// Game-1 code byte k of level index i (character indexes 0..103; Alien 16's
// fourth byte is 106, no fourth character).
inline uint8_t test_kd1_code(int seed, int index, int k) {
  if (index == 95 && k == 3) return 106;
  return uint8_t((index * 11 + k * 29 + 5 + seed * 17) % 104);
}

// Game-2 password of table entry k: 1..6 capital letters.
inline std::vector<uint8_t> test_kd2_code(int seed, int k) {
  std::vector<uint8_t> code(size_t(1 + k % 6));
  for (size_t j = 0; j < code.size(); ++j) code[j] = uint8_t('A' + (k * 7 + int(j) * 3 + seed * 5) % 26);
  return code;
}

inline std::vector<uint8_t> synthetic_image(int seed = 0) {
  std::vector<uint8_t> image(kTestImageSize, 0xEE);
  for (int i = 0; i < 97; ++i)
    for (int k = 0; k < 4; ++k)
      image[KD1_PASSWORD_TABLE + 4 * i + k] = i >= 8 && i <= 19 ? 0xEE : test_kd1_code(seed, i, k);
  uint32_t at = kKd2Strings;
  for (int k = 0; k < 93; ++k) {
    image[KD2_PASSWORD_TABLE + 2 * k] = uint8_t(at >> 8);
    image[KD2_PASSWORD_TABLE + 2 * k + 1] = uint8_t(at);
    std::vector<uint8_t> code = test_kd2_code(seed, k);
    for (size_t j = 0; j < code.size(); ++j) image[KD2_PASSWORD_TABLE + at + j] = code[j];
    image[KD2_PASSWORD_TABLE + at + code.size()] = 0;
    at += uint32_t(code.size()) + 1;
  }
  return image;
}

// Position of game 2's string of entry k in the image.
inline uint32_t test_kd2_string(const std::vector<uint8_t>& image, int k) {
  uint32_t entry = KD2_PASSWORD_TABLE + 2 * uint32_t(k);
  return KD2_PASSWORD_TABLE + (uint32_t(image[entry]) << 8 | image[entry + 1]);
}

// Game 1's row of level index i as the image's table holds it.
inline ProgressEntry test_kd1_row(const std::vector<uint8_t>& image, int index, uint32_t value = 0) {
  ProgressEntry e{};
  e.mode = uint16_t(index < 80 ? index / 20 : 4);
  e.stage = uint16_t(index < 8 ? index + 1 : index < 80 ? index % 20 + 1 : index - 79);
  e.length = 4;
  for (int k = 0; k < 4; ++k) e.code[k] = image[KD1_PASSWORD_TABLE + 4 * index + k];
  e.value = value;
  return e;
}

// Game 2's row of mode and stage as the image's table holds it.
inline ProgressEntry test_kd2_row(const std::vector<uint8_t>& image, int mode, int stage, uint32_t value = 0) {
  ProgressEntry e{};
  e.mode = uint16_t(mode);
  e.stage = uint16_t(stage);
  int k = vask_progress_kd2_entry(uint32_t(mode), uint32_t(stage));
  uint32_t p = test_kd2_string(image, k);
  while (image[p + e.length] != 0 && e.length < 8) {
    e.code[e.length] = image[p + e.length];
    ++e.length;
  }
  e.value = value;
  return e;
}

// The guest registers the hooks read.
struct GuestRegs {
  uint32_t d[8] = {};
  uint32_t a[8] = {};
};

// Game 1: level index i on its password screen, as the game holds it when it
// shows or accepts the level's code.
inline void kd1_level(GuestRam& r, GuestRegs& g, const std::vector<uint8_t>& image, int index) {
  uint32_t record = KD1_RECORD_BASE + KD1_RECORD_SIZE * uint32_t(index);
  r.put16(0xFF0034, uint32_t(index));
  r.put32(0xFF002E, record);
  r.put8(record, index < 8 ? index + 1 : index < 80 ? index % 20 + 1 : 0);
  g.a[1] = KD1_PASSWORD_TABLE + 4 * uint32_t(index);
  if (index < 97)
    for (uint32_t k = 0; k < 4; ++k) r.put8(0xFF0036 + k, image[KD1_PASSWORD_TABLE + 4 * index + k]);
}

// Game 2: the stage record of mode and stage s, and the password routine
// about to read the string of stage `word` (A6 + 8) at A0.
inline void kd2_stage(GuestRam& r, GuestRegs& g, const std::vector<uint8_t>& image, int mode, int s, int word) {
  r.put32(0xFF0278, 0x00FF0292);
  r.put8(0xFF0292, mode);
  r.put8(0xFF027C, mode);
  r.put8(0xFF0293, s);
  r.put8(0xFF027D, s);
  g.a[6] = 0xFF8000;
  r.put16(g.a[6] + 8, uint32_t(word));
  int k = vask_progress_kd2_entry(uint32_t(mode), uint32_t(word));
  g.a[0] = k >= 0 ? test_kd2_string(image, k) : 0;
}
