// Step CPU internals shared by step_cpu.cpp, the lookup cache (step_cache.cpp)
// and the tests: the execute body (step_execute_body.h) and the word check.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "runtime/cpu/step_cpu.h"
#include "runtime/cpu/step_execute_body.h"

namespace step_cpu_detail {

constexpr uint32_t ADDRESS_MASK = 0xFFFFFF;
constexpr uint16_t SR_T = 0x8000;

}  // namespace step_cpu_detail

// Compares words[0..n) with `bytes` (guest order), one 16-bit load a word.
inline bool step_words_equal(const uint16_t* words, uint32_t n, const uint8_t* bytes) {
  for (uint32_t i = 0; i < n; i++) {
    uint16_t word;
    std::memcpy(&word, bytes + 2 * i, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = static_cast<uint16_t>(word << 8 | word >> 8);
    if (word != words[i]) return false;
  }
  return true;
}
