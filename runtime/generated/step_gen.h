// Inline helpers used by generated step functions (and only by them).
//
// Flag helpers take the status register by reference and return the result
// at the operand size, zero-extended. SR bits: C 0, V 1, Z 2, N 3, X 4.
// Condition helpers evaluate a condition code on an SR value.
#pragma once

#include <cstdint>

#include "runtime/cpu/step_cpu.h"

enum : uint16_t {
  VSG_C = 0x01,
  VSG_V = 0x02,
  VSG_Z = 0x04,
  VSG_N = 0x08,
  VSG_X = 0x10,
};

inline uint32_t vsg_sext8(uint32_t v) { return (uint32_t)(int32_t)(int8_t)(uint8_t)v; }
inline uint32_t vsg_sext16(uint32_t v) { return (uint32_t)(int32_t)(int16_t)(uint16_t)v; }

// Low-part register writes: the other bits stay.
inline void vsg_set8(uint32_t& r, uint32_t v) { r = (r & 0xFFFFFF00u) | (v & 0xFFu); }
inline void vsg_set16(uint32_t& r, uint32_t v) { r = (r & 0xFFFF0000u) | (v & 0xFFFFu); }

// Move/logic pattern: N and Z from the value, V and C cleared, X kept.
inline void vsg_logic_flags(uint16_t& sr, uint32_t v, uint32_t msb) {
  uint16_t f = (uint16_t)(sr & ~(VSG_N | VSG_Z | VSG_V | VSG_C));
  if (v & msb) f |= VSG_N;
  if ((v & (msb | (msb - 1))) == 0) f |= VSG_Z;
  sr = f;
}
inline void vsg_logic8(uint16_t& sr, uint32_t v) { vsg_logic_flags(sr, v, 0x80u); }
inline void vsg_logic16(uint16_t& sr, uint32_t v) { vsg_logic_flags(sr, v, 0x8000u); }
inline void vsg_logic32(uint16_t& sr, uint32_t v) { vsg_logic_flags(sr, v, 0x80000000u); }

// N from the result; Z set for a zero result, or (ADDX/SUBX/NEGX: extend)
// cleared only for a non-zero one.
inline uint16_t vsg_nz_flags(uint16_t f, uint32_t r, uint32_t msb, bool extend) {
  if (r & msb) f |= VSG_N;
  if (r != 0) {
    if (extend) f &= (uint16_t)~VSG_Z;
  } else if (!extend) {
    f |= VSG_Z;
  }
  return f;
}

// d + s (+ x); extend: ADDX (X added, Z cleared only for a non-zero result).
inline uint32_t vsg_add_flags(uint16_t& sr, uint32_t s, uint32_t d, uint32_t x, uint32_t msb,
                              bool extend) {
  uint32_t mask = msb | (msb - 1);
  s &= mask;
  d &= mask;
  uint64_t wide = (uint64_t)s + d + x;
  uint32_t r = (uint32_t)wide & mask;
  uint16_t f = (uint16_t)(sr & ~(VSG_X | VSG_N | VSG_V | VSG_C | (extend ? 0 : VSG_Z)));
  if (wide > mask) f |= VSG_C | VSG_X;
  if ((~(s ^ d) & (s ^ r)) & msb) f |= VSG_V;
  sr = vsg_nz_flags(f, r, msb, extend);
  return r;
}

// d - s (- x); set_x: SUB/NEG/SUBX set X = C, CMP keeps X.
inline uint32_t vsg_sub_flags(uint16_t& sr, uint32_t s, uint32_t d, uint32_t x, uint32_t msb,
                              bool extend, bool set_x) {
  uint32_t mask = msb | (msb - 1);
  s &= mask;
  d &= mask;
  uint32_t r = (d - s - x) & mask;
  uint16_t clear = VSG_N | VSG_V | VSG_C;
  if (set_x) clear |= VSG_X;
  if (!extend) clear |= VSG_Z;
  uint16_t f = (uint16_t)(sr & ~clear);
  if ((uint64_t)s + x > d) f |= set_x ? (VSG_C | VSG_X) : VSG_C;
  if (((s ^ d) & (r ^ d)) & msb) f |= VSG_V;
  sr = vsg_nz_flags(f, r, msb, extend);
  return r;
}

inline uint32_t vsg_add8(uint16_t& sr, uint32_t s, uint32_t d) { return vsg_add_flags(sr, s, d, 0, 0x80u, false); }
inline uint32_t vsg_add16(uint16_t& sr, uint32_t s, uint32_t d) { return vsg_add_flags(sr, s, d, 0, 0x8000u, false); }
inline uint32_t vsg_add32(uint16_t& sr, uint32_t s, uint32_t d) { return vsg_add_flags(sr, s, d, 0, 0x80000000u, false); }
inline uint32_t vsg_sub8(uint16_t& sr, uint32_t s, uint32_t d) { return vsg_sub_flags(sr, s, d, 0, 0x80u, false, true); }
inline uint32_t vsg_sub16(uint16_t& sr, uint32_t s, uint32_t d) { return vsg_sub_flags(sr, s, d, 0, 0x8000u, false, true); }
inline uint32_t vsg_sub32(uint16_t& sr, uint32_t s, uint32_t d) { return vsg_sub_flags(sr, s, d, 0, 0x80000000u, false, true); }
inline void vsg_cmp8(uint16_t& sr, uint32_t s, uint32_t d) { vsg_sub_flags(sr, s, d, 0, 0x80u, false, false); }
inline void vsg_cmp16(uint16_t& sr, uint32_t s, uint32_t d) { vsg_sub_flags(sr, s, d, 0, 0x8000u, false, false); }
inline void vsg_cmp32(uint16_t& sr, uint32_t s, uint32_t d) { vsg_sub_flags(sr, s, d, 0, 0x80000000u, false, false); }
inline uint32_t vsg_neg8(uint16_t& sr, uint32_t d) { return vsg_sub_flags(sr, d, 0, 0, 0x80u, false, true); }
inline uint32_t vsg_neg16(uint16_t& sr, uint32_t d) { return vsg_sub_flags(sr, d, 0, 0, 0x8000u, false, true); }
inline uint32_t vsg_neg32(uint16_t& sr, uint32_t d) { return vsg_sub_flags(sr, d, 0, 0, 0x80000000u, false, true); }
inline uint32_t vsg_xbit(uint16_t sr) { return (sr & VSG_X) ? 1u : 0u; }
inline uint32_t vsg_addx8(uint16_t& sr, uint32_t s, uint32_t d) { return vsg_add_flags(sr, s, d, vsg_xbit(sr), 0x80u, true); }
inline uint32_t vsg_addx16(uint16_t& sr, uint32_t s, uint32_t d) { return vsg_add_flags(sr, s, d, vsg_xbit(sr), 0x8000u, true); }
inline uint32_t vsg_addx32(uint16_t& sr, uint32_t s, uint32_t d) { return vsg_add_flags(sr, s, d, vsg_xbit(sr), 0x80000000u, true); }
inline uint32_t vsg_subx8(uint16_t& sr, uint32_t s, uint32_t d) { return vsg_sub_flags(sr, s, d, vsg_xbit(sr), 0x80u, true, true); }
inline uint32_t vsg_subx16(uint16_t& sr, uint32_t s, uint32_t d) { return vsg_sub_flags(sr, s, d, vsg_xbit(sr), 0x8000u, true, true); }
inline uint32_t vsg_subx32(uint16_t& sr, uint32_t s, uint32_t d) { return vsg_sub_flags(sr, s, d, vsg_xbit(sr), 0x80000000u, true, true); }
inline uint32_t vsg_negx8(uint16_t& sr, uint32_t d) { return vsg_sub_flags(sr, d, 0, vsg_xbit(sr), 0x80u, true, true); }
inline uint32_t vsg_negx16(uint16_t& sr, uint32_t d) { return vsg_sub_flags(sr, d, 0, vsg_xbit(sr), 0x8000u, true, true); }
inline uint32_t vsg_negx32(uint16_t& sr, uint32_t d) { return vsg_sub_flags(sr, d, 0, vsg_xbit(sr), 0x80000000u, true, true); }

// Conditions (the published MC68000 table).
inline bool vsg_cc_hi(uint16_t sr) { return (sr & (VSG_C | VSG_Z)) == 0; }
inline bool vsg_cc_ls(uint16_t sr) { return (sr & (VSG_C | VSG_Z)) != 0; }
inline bool vsg_cc_cc(uint16_t sr) { return (sr & VSG_C) == 0; }
inline bool vsg_cc_cs(uint16_t sr) { return (sr & VSG_C) != 0; }
inline bool vsg_cc_ne(uint16_t sr) { return (sr & VSG_Z) == 0; }
inline bool vsg_cc_eq(uint16_t sr) { return (sr & VSG_Z) != 0; }
inline bool vsg_cc_vc(uint16_t sr) { return (sr & VSG_V) == 0; }
inline bool vsg_cc_vs(uint16_t sr) { return (sr & VSG_V) != 0; }
inline bool vsg_cc_pl(uint16_t sr) { return (sr & VSG_N) == 0; }
inline bool vsg_cc_mi(uint16_t sr) { return (sr & VSG_N) != 0; }
inline bool vsg_cc_ge(uint16_t sr) { return ((sr >> 3) & 1) == ((sr >> 1) & 1); }
inline bool vsg_cc_lt(uint16_t sr) { return ((sr >> 3) & 1) != ((sr >> 1) & 1); }
inline bool vsg_cc_gt(uint16_t sr) { return (sr & VSG_Z) == 0 && vsg_cc_ge(sr); }
inline bool vsg_cc_le(uint16_t sr) { return (sr & VSG_Z) != 0 || vsg_cc_lt(sr); }

// Shift, rotate, bit, decimal and divide helpers.
#include "runtime/generated/step_gen_arith.h"
