// What only the FM model's own files and its tests need: the chip's tables and
// the small arithmetic shared by the register and per-sample files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/sound/fm/fm_chip.h"

namespace fm {

enum EgPhase : uint8_t { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3 };

constexpr uint16_t kAttMax = 0x3FF;

// Quarter-wave log-sine: -log2(sin((i + 0.5) x pi / 512)) in 4.8 fixed point, 12 bits.
extern uint16_t g_logsin[256];
// Exponent mantissas: (2^(i / 256) - 1) x 1024, 10 bits (the leading 1 is implied).
extern uint16_t g_exp[256];
// The same two tables unfolded for the per-sample path: the log-sine of a whole
// 10-bit phase, plus kNegative in the negative half; and the signed output of
// a total attenuation (that value + att << 2): ((exp | 1024) << 2) >> (total >> 8),
// 0 from 13 << 8, negated from kNegative on.
constexpr uint32_t kNegative = 8192;
extern uint16_t g_sin[1024];
extern int16_t g_pow[2 * kNegative];
// Envelope increments by rate (0-63) and the step counter's low 3 bits.
extern uint8_t g_eg_inc[64][8];
// Envelope counter shift by rate: a rate advances once every 2^shift ticks;
// the mask is 2^shift - 1.
extern uint8_t g_eg_shift[64];
extern uint16_t g_eg_mask[64];
// DT1 detune (phase-step units) by DT1 & 3 and key code.
extern const uint8_t kDetune[4][32];
// Samples per LFO step by $22 rate (128 steps make one LFO period).
extern const uint8_t kLfoPeriod[8];
// Vibrato depth by FMS: F-number x scale x level (0-7) >> 12 is the deviation
// in 1/256 F-number units, reaching the documented cents at level 7.
extern int32_t g_pm_scale[8];

// Fills the tables once; every Chip constructor calls it.
void init_tables();

// Key code: block and the F-number's top bits, N4 = F11, N3 = F11 & (F10 | F9 | F8) | !F11 & F10 & F9 & F8.
inline uint32_t key_code(uint32_t fnum, uint32_t block) {
  uint32_t f11 = (fnum >> 10) & 1, f10 = (fnum >> 9) & 1, f9 = (fnum >> 8) & 1, f8 = (fnum >> 7) & 1;
  uint32_t n3 = (f11 & (f10 | f9 | f8)) | ((f11 ^ 1) & f10 & f9 & f8);
  return (block << 2) | (f11 << 1) | n3;
}

// Phase step per sample: (F-number << block) >> 1, the F-number moved by the
// vibrato pm (g_pm_scale x level, in F-number / 2^20 units), detuned by DT1
// (17-bit wrap), times MUL (0 = one half), 20 bits. The key code, and with it
// the detune, comes from the unmoved F-number.
inline uint32_t phase_step(uint32_t fnum, uint32_t block, uint32_t dt1, uint32_t mul, int32_t pm = 0) {
  uint32_t f = (fnum << 8) + uint32_t((int32_t(fnum) * pm) >> 12);
  uint32_t base = (f << block) >> 9;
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

// One operator sample: 10-bit phase (modulation already added) and
// attenuation << 2 to a 14-bit signed output.
inline int32_t operator_output(uint32_t phase10, uint32_t att4) {
  return g_pow[g_sin[phase10 & 0x3FF] + att4];
}

constexpr uint16_t kSsgTop = 0x200;  // an SSG-EG cycle spans 0..$200 (48 dB)

// SSG-EG output inversion: while keyed, the attack bit XOR the cycle's inversion.
inline bool ssg_inverted(const Operator& o) {
  return (o.ssg & 8) && o.eg_phase != kRelease && (((o.ssg >> 2) ^ o.ssg_inv) & 1);
}

// Envelope attenuation as the operator hears it, before AM: SSG-EG inversion
// ($200 - att), then TL added, at most 0x3FF.
inline uint16_t envelope_output(const Operator& o) {
  uint32_t a = ssg_inverted(o) ? (kSsgTop - o.att) & kAttMax : o.att;
  a += o.tl;
  return uint16_t(a > kAttMax ? kAttMax : a);
}

// Recomputes what the operator hears after its envelope, TL or the channel's AM changed.
inline void settle(Operator& o, uint32_t am) {
  o.eg_wait = 0;
  o.eg_out = envelope_output(o);
  uint32_t a = o.eg_out + (o.am ? am : 0);
  o.att4 = uint16_t((a > kAttMax ? kAttMax : a) << 2);
}

// State image layout (fm_state.md); offsets from the image's start.
namespace image {
constexpr uint8_t kMagic[4] = {'V', 'K', 'F', 'M'};
constexpr uint16_t kVersion = 1;
// The register bytes come straight after the magic, so the image's first
// bytes past it are chip state, as the rollback self-test's flip expects.
constexpr size_t kRegsAt = 4;       // 2 x 256 register bytes, part I then II
constexpr size_t kVersionAt = 516;  // u16
constexpr size_t kFlagsAt = 518;    // u16, 0
constexpr size_t kLengthAt = 520;   // u32, the image's length
constexpr size_t kLatchesAt = 524;  // address I, address II, F-number latch, channel-3 latch
constexpr size_t kCountersAt = 528; // u16 EG counter, u8 EG sub-tick, u8 LFO position, u8 LFO divider, 3 zero
constexpr size_t kChannelsAt = 536; // 6 x channel
constexpr size_t kChannelSize = 8;  // u16 F-number, u8 block, u8 0, i16 feedback history x 2
constexpr size_t kCh3At = 584;      // channel-3 mode operators 1-3
constexpr size_t kCh3Size = 4;      // u16 F-number, u8 block, u8 0
constexpr size_t kOperatorsAt = 596;  // 24 x operator, channel-major, operators 1-4
constexpr size_t kOperatorSize = 12;  // u32 phase, u16 att, u8 EG phase, u8 key, u8 SSG inversion, u8 0,
                                      // i16 last output (operator 2 only, else 0)
constexpr size_t kSize = 884;

static_assert(kVersionAt == kRegsAt + 512 && kFlagsAt == kVersionAt + 2 && kLengthAt == kFlagsAt + 2);
static_assert(kLatchesAt == kLengthAt + 4);
static_assert(kCountersAt == kLatchesAt + 4);
static_assert(kChannelsAt == kCountersAt + 8);
static_assert(kCh3At == kChannelsAt + kChannels * kChannelSize);
static_assert(kOperatorsAt == kCh3At + 3 * kCh3Size);
static_assert(kSize == kOperatorsAt + kChannels * 4 * kOperatorSize);
static_assert(kSize <= 1048576);
}  // namespace image

}  // namespace fm
