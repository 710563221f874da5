// Inline helpers of the generated shift, rotate, bit, decimal and divide
// bodies (included through step_gen.h; used only by generated step code).
//
// Operands and results are zero-extended at `bits` (8, 16 or 32), which the
// generated call passes as a constant so the compiler folds the size tests.
// Counts at or beyond the size are settled by comparisons, never by a loop.
#pragma once

#include <climits>
#include <cstdint>

// All ones at `bits` (8, 16 or 32), and its top bit.
inline uint64_t vsg_bits_mask(int bits) { return (1ull << bits) - 1; }
inline uint64_t vsg_bits_msb(int bits) { return 1ull << (bits - 1); }

// SR with N and Z from r at `bits`, V cleared, and C (plus X when set_x) from c.
inline uint16_t vsg_shift_flags(uint16_t sr, uint32_t r, uint64_t msb, uint32_t c, bool set_x) {
  uint16_t clear = (uint16_t)(0x08u | 0x04u | 0x02u | 0x01u | (set_x ? 0x10u : 0u));
  uint16_t f = (uint16_t)(sr & ~clear);
  if (c) f |= (uint16_t)(set_x ? 0x11u : 0x01u);
  if (r & msb) f |= 0x08u;
  if (r == 0) f |= 0x04u;
  return f;
}

// ASL (arith) and LSL by n (0-63). V (ASL only): the top bit changed at some
// step, i.e. the top n + 1 bits are not all equal; for n >= bits any set bit.
inline uint32_t vsg_shl(uint16_t& sr, uint32_t v, uint32_t n, int bits, bool arith) {
  const uint64_t mask = vsg_bits_mask(bits);
  const uint64_t msb = vsg_bits_msb(bits);
  uint64_t x = v & mask;
  if (n == 0) {
    sr = vsg_shift_flags(sr, (uint32_t)x, msb, 0, false);
    return (uint32_t)x;
  }
  uint32_t r = 0, c = 0;
  bool ov = false;
  if (n < (uint32_t)bits) {
    r = (uint32_t)((x << n) & mask);
    c = (uint32_t)(x >> (bits - n)) & 1u;
    uint64_t top = mask & ~(mask >> (n + 1));
    ov = (x & top) != 0 && (x & top) != top;
  } else {
    c = n == (uint32_t)bits ? (uint32_t)(x & 1u) : 0u;
    ov = x != 0;
  }
  uint16_t f = vsg_shift_flags(sr, r, msb, c, true);
  if (arith && ov) f |= 0x02u;
  sr = f;
  return r;
}

// ASR (arith: sign bits in) and LSR (zeros in) by n (0-63).
inline uint32_t vsg_shr(uint16_t& sr, uint32_t v, uint32_t n, int bits, bool arith) {
  const uint64_t mask = vsg_bits_mask(bits);
  const uint64_t msb = vsg_bits_msb(bits);
  uint64_t x = v & mask;
  if (n == 0) {
    sr = vsg_shift_flags(sr, (uint32_t)x, msb, 0, false);
    return (uint32_t)x;
  }
  const bool neg = arith && (x & msb) != 0;
  uint32_t r, c;
  if (n < (uint32_t)bits) {
    uint64_t fill = neg ? (mask & ~(mask >> n)) : 0;
    r = (uint32_t)((x >> n) | fill);
    c = (uint32_t)(x >> (n - 1)) & 1u;
  } else if (arith) {
    r = neg ? (uint32_t)mask : 0u;
    c = neg ? 1u : 0u;
  } else {
    r = 0;
    c = n == (uint32_t)bits ? (uint32_t)(x >> (bits - 1)) & 1u : 0u;
  }
  sr = vsg_shift_flags(sr, r, msb, c, true);
  return r;
}

// ROL / ROR by n (0-63), modulo bits; X untouched. C: bit 0 of the result
// after ROL, the top bit after ROR; a zero count clears it.
inline uint32_t vsg_rot(uint16_t& sr, uint32_t v, uint32_t n, int bits, bool left) {
  const uint64_t mask = vsg_bits_mask(bits);
  const uint64_t msb = vsg_bits_msb(bits);
  uint64_t x = v & mask;
  if (n == 0) {
    sr = vsg_shift_flags(sr, (uint32_t)x, msb, 0, false);
    return (uint32_t)x;
  }
  uint32_t k = n % (uint32_t)bits;
  if (!left) k = ((uint32_t)bits - k) % (uint32_t)bits;
  uint32_t r = (uint32_t)(((x << k) | (x >> (bits - k))) & mask);
  uint32_t c = left ? (r & 1u) : (uint32_t)((r & msb) != 0);
  sr = vsg_shift_flags(sr, r, msb, c, false);
  return r;
}

// ROXL / ROXR by n (0-63): the (bits + 1)-bit value X:operand rotated by n
// modulo bits + 1; the bit above the result becomes X and C. A zero count
// copies X into C.
inline uint32_t vsg_rotx(uint16_t& sr, uint32_t v, uint32_t n, int bits, bool left) {
  const uint64_t mask = vsg_bits_mask(bits);
  const uint64_t msb = vsg_bits_msb(bits);
  const uint32_t width = (uint32_t)bits + 1;
  const uint64_t wmask = (1ull << width) - 1;
  uint64_t w = (v & mask) | ((uint64_t)((sr >> 4) & 1u) << bits);
  uint32_t k = n % width;
  if (!left) k = (width - k) % width;
  if (k) w = ((w << k) | (w >> (width - k))) & wmask;
  uint32_t r = (uint32_t)(w & mask);
  uint32_t x = (uint32_t)(w >> bits) & 1u;
  sr = vsg_shift_flags(sr, r, msb, x, true);
  return r;
}

// Bit operations: Z from bit b of v (b already reduced modulo the width).
inline void vsg_bit_z(uint16_t& sr, uint32_t v, uint32_t b) {
  sr = (uint16_t)((sr & ~0x04u) | (((v >> b) & 1u) ? 0u : 0x04u));
}

// Packed decimal add / subtract of bytes with X (digit rules of the step
// bodies). X = C = carry / borrow, N = bit 7, Z cleared for a non-zero result
// and otherwise kept, V cleared.
inline uint32_t vsg_bcd_flags(uint16_t& sr, uint32_t r, bool carry) {
  uint16_t f = (uint16_t)(sr & ~(0x10u | 0x08u | 0x02u | 0x01u));
  if (carry) f |= 0x11u;
  if (r & 0x80u) f |= 0x08u;
  if (r) f &= (uint16_t)~0x04u;
  sr = f;
  return r;
}
inline uint32_t vsg_abcd(uint16_t& sr, uint32_t s, uint32_t d) {
  uint32_t x = (sr >> 4) & 1u;
  uint32_t l = (d & 15u) + (s & 15u) + x;
  if (l > 9) l += 6;
  uint32_t h = ((d >> 4) & 15u) + ((s >> 4) & 15u) + (l >> 4);
  uint32_t sum = (h << 4) + (l & 15u);
  if (h >= 10) sum += 0x60u;
  return vsg_bcd_flags(sr, sum & 0xFFu, h >= 10);
}
inline uint32_t vsg_sbcd(uint16_t& sr, uint32_t s, uint32_t d) {
  int32_t x = (sr >> 4) & 1;
  int32_t l = (int32_t)(d & 15u) - (int32_t)(s & 15u) - x;
  int32_t h = (int32_t)((d >> 4) & 15u) - (int32_t)((s >> 4) & 15u) - (l < 0 ? 1 : 0);
  uint32_t lo = (uint32_t)(l < 0 ? l - 6 : l) & 15u;
  uint32_t hi = (uint32_t)(h < 0 ? h - 6 : h) & 15u;
  return vsg_bcd_flags(sr, (hi << 4) | lo, h < 0);
}

// DIVU / DIVS of Dn by a non-zero 16-bit divisor (the body has already
// cleared C and taken the zero divide). Overflow keeps Dn and sets N and V.
inline void vsg_div_overflow(uint16_t& sr) {
  sr = (uint16_t)((sr & ~(0x08u | 0x04u | 0x02u | 0x01u)) | 0x08u | 0x02u);
}
inline void vsg_div_result(uint16_t& sr, uint32_t& dn, uint32_t quotient, uint32_t remainder) {
  quotient &= 0xFFFFu;
  dn = (remainder << 16) | quotient;
  uint16_t f = (uint16_t)(sr & ~(0x08u | 0x04u | 0x02u | 0x01u));
  if (quotient & 0x8000u) f |= 0x08u;
  if (quotient == 0) f |= 0x04u;
  sr = f;
}
inline void vsg_divu(uint16_t& sr, uint32_t& dn, uint32_t divisor) {
  uint32_t q = dn / divisor;
  if (q > 0xFFFFu) {
    vsg_div_overflow(sr);
    return;
  }
  vsg_div_result(sr, dn, q, dn % divisor);
}
inline void vsg_divs(uint16_t& sr, uint32_t& dn, uint32_t divisor) {
  const int32_t a = (int32_t)dn;
  const int32_t b = (int16_t)(uint16_t)divisor;
  // $80000000 / -1 overflows the host division as well as the quotient.
  if (a == INT32_MIN && b == -1) {
    vsg_div_overflow(sr);
    return;
  }
  const int32_t q = a / b;  // truncated toward zero; the remainder takes a's sign
  if (q < -32768 || q > 32767) {
    vsg_div_overflow(sr);
    return;
  }
  vsg_div_result(sr, dn, (uint32_t)q, (uint32_t)(a % b) & 0xFFFFu);
}
