// What only the FM model's own files and its tests need: the chip's tables and
// the small arithmetic shared by the register and per-sample files.
#pragma once

#include <cstdint>

#include "runtime/sound/fm/fm_chip.h"

namespace fm {

enum EgPhase : uint8_t { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3 };

constexpr uint16_t kAttMax = 0x3FF;

// Quarter-wave log-sine: -log2(sin((i + 0.5) x pi / 512)) in 4.8 fixed point, 12 bits.
extern uint16_t g_logsin[256];
// Exponent mantissas: (2^(i / 256) - 1) x 1024, 10 bits (the leading 1 is implied).
extern uint16_t g_exp[256];
// Envelope increments by rate (0-63) and the step counter's low 3 bits.
extern uint8_t g_eg_inc[64][8];
// Envelope counter shift by rate: a rate advances once every 2^shift ticks.
extern uint8_t g_eg_shift[64];
// DT1 detune (phase-step units) by DT1 & 3 and key code.
extern const uint8_t kDetune[4][32];

// Fills the tables once; every Chip constructor calls it.
void init_tables();

// Key code: block and the F-number's top bits, N4 = F11, N3 = F11 & (F10 | F9 | F8) | !F11 & F10 & F9 & F8.
inline uint32_t key_code(uint32_t fnum, uint32_t block) {
  uint32_t f11 = (fnum >> 10) & 1, f10 = (fnum >> 9) & 1, f9 = (fnum >> 8) & 1, f8 = (fnum >> 7) & 1;
  uint32_t n3 = (f11 & (f10 | f9 | f8)) | ((f11 ^ 1) & f10 & f9 & f8);
  return (block << 2) | (f11 << 1) | n3;
}

// Phase step per sample: (F-number << block) >> 1, detuned by DT1 (17-bit wrap),
// times MUL (0 = one half), 20 bits.
inline uint32_t phase_step(uint32_t fnum, uint32_t block, uint32_t dt1, uint32_t mul) {
  uint32_t base = (fnum << block) >> 1;
  uint32_t d = kDetune[dt1 & 3][key_code(fnum, block)];
  base = ((dt1 & 4) ? base - d : base + d) & 0x1FFFF;
  return (mul ? base * mul : base >> 1) & 0xFFFFF;
}

// Effective envelope rate: 0 stays 0, else 2 x R + key-scale part, at most 63.
inline uint8_t eg_rate(uint32_t r2, uint32_t ksr) {
  if (r2 == 0) return 0;
  uint32_t r = r2 + ksr;
  return uint8_t(r > 63 ? 63 : r);
}

// One operator sample: 10-bit phase (modulation already added) and 10-bit
// attenuation to a 14-bit signed output.
inline int32_t operator_output(uint32_t phase10, uint32_t att10) {
  uint32_t i = phase10 & 0xFF;
  if (phase10 & 0x100) i ^= 0xFF;
  uint32_t total = g_logsin[i] + (att10 << 2);
  uint32_t shift = total >> 8;
  int32_t mag = shift >= 13 ? 0 : int32_t(((g_exp[~total & 0xFF] | 0x400u) << 2) >> shift);
  return (phase10 & 0x200) ? -mag : mag;
}

// Envelope attenuation as the operator hears it, before AM: TL added, at most 0x3FF.
inline uint16_t envelope_output(const Operator& o) {
  uint32_t a = o.att + o.tl;
  return uint16_t(a > kAttMax ? kAttMax : a);
}

}  // namespace fm
