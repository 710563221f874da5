// Z80 interpreter.
//
// Sections: flag tables and helpers; memory and stack access; ALU; the
// unprefixed/DD/FD executor (one body, HL or an index register selected by the
// prefix); CB and DDCB/FDCB; ED; step and interrupt acceptance; public entry points.
//
// The record keeps F as one bit per flag (Z80_FLAG_*). Within a step the flags
// are held in the F bit order in the executor's context and converted at the
// step's edges, so every flag computation works on the natural layout.
#include "runtime/machine/z80.h"

#include <cstdio>

#include "runtime/machine/z80_internal.h"

namespace {

// F register bits.
enum : uint8_t {
  FC = 0x01,
  FN = 0x02,
  FPV = 0x04,
  FX = 0x08,
  FH = 0x10,
  FY = 0x20,
  FZ = 0x40,
  FS = 0x80,
};

// Index selector of the shared executor.
enum Idx : int { USE_HL = 0, USE_IX = 1, USE_IY = 2 };

struct Tables {
  uint8_t sz53[256];   // S, Z, Y, X of the value
  uint8_t sz53p[256];  // the same plus even parity in P/V
  uint8_t to_f[256];   // flags byte -> F
  uint8_t to_bits[256];  // F -> flags byte
};

constexpr Tables make_tables() {
  Tables t{};
  for (int v = 0; v < 256; ++v) {
    uint8_t f = uint8_t(v & (FS | FY | FX));
    if (v == 0) f |= FZ;
    t.sz53[v] = f;
    int ones = 0;
    for (int b = 0; b < 8; ++b) ones += (v >> b) & 1;
    t.sz53p[v] = uint8_t(f | ((ones & 1) ? 0 : FPV));

    // Flags byte order: S, Z, Y, H, X, P/V, N, C from bit 0 up.
    uint8_t g = 0;
    if (v & 0x01) g |= FS;
    if (v & 0x02) g |= FZ;
    if (v & 0x04) g |= FY;
    if (v & 0x08) g |= FH;
    if (v & 0x10) g |= FX;
    if (v & 0x20) g |= FPV;
    if (v & 0x40) g |= FN;
    if (v & 0x80) g |= FC;
    t.to_f[v] = g;
    t.to_bits[g] = uint8_t(v);
  }
  return t;
}

constexpr Tables T = make_tables();

struct Ctx {
  Z80Cpu* z;
  uint8_t f;
};

// ---- memory, fetch and stack ----

inline uint8_t rd(Ctx& c, uint16_t a) { return c.z->read(c.z->user, a); }
inline void wr(Ctx& c, uint16_t a, uint8_t v) { c.z->write(c.z->user, a, v); }
inline uint16_t rd16(Ctx& c, uint16_t a) {
  uint8_t lo = rd(c, a);
  return uint16_t(lo | (rd(c, uint16_t(a + 1)) << 8));
}
inline void wr16(Ctx& c, uint16_t a, uint16_t v) {
  wr(c, a, uint8_t(v));
  wr(c, uint16_t(a + 1), uint8_t(v >> 8));
}
inline void inc_r(Z80Cpu* z) { z->r = uint8_t((z->r & 0x80) | ((z->r + 1) & 0x7F)); }
// Opcode fetch (M1): counts in R.
inline uint8_t fetch_op(Ctx& c) {
  inc_r(c.z);
  return rd(c, c.z->pc++);
}
inline uint8_t fetch8(Ctx& c) { return rd(c, c.z->pc++); }
inline uint16_t fetch16(Ctx& c) {
  uint16_t v = rd16(c, c.z->pc);
  c.z->pc = uint16_t(c.z->pc + 2);
  return v;
}
inline void push(Ctx& c, uint16_t v) {
  // High byte first, at SP - 1, then the low byte at SP - 2.
  c.z->sp = uint16_t(c.z->sp - 1);
  wr(c, c.z->sp, uint8_t(v >> 8));
  c.z->sp = uint16_t(c.z->sp - 1);
  wr(c, c.z->sp, uint8_t(v));
}
inline uint16_t pop(Ctx& c) {
  uint16_t v = rd16(c, c.z->sp);
  c.z->sp = uint16_t(c.z->sp + 2);
  return v;
}

// ---- registers ----

inline uint16_t bc(const Z80Cpu* z) { return uint16_t((z->b << 8) | z->c); }
inline uint16_t de(const Z80Cpu* z) { return uint16_t((z->d << 8) | z->e); }
inline uint16_t hl(const Z80Cpu* z) { return uint16_t((z->h << 8) | z->l); }
inline void set_bc(Z80Cpu* z, uint16_t v) { z->b = uint8_t(v >> 8); z->c = uint8_t(v); }
inline void set_de(Z80Cpu* z, uint16_t v) { z->d = uint8_t(v >> 8); z->e = uint8_t(v); }
inline void set_hl(Z80Cpu* z, uint16_t v) { z->h = uint8_t(v >> 8); z->l = uint8_t(v); }

inline uint16_t get_xy(const Z80Cpu* z, int idx) {
  return idx == USE_HL ? hl(z) : idx == USE_IX ? z->ix : z->iy;
}
inline void set_xy(Z80Cpu* z, int idx, uint16_t v) {
  if (idx == USE_HL) set_hl(z, v);
  else if (idx == USE_IX) z->ix = v;
  else z->iy = v;
}

// 8-bit register by its 3-bit code (6 is memory and not handled here); codes 4
// and 5 name the halves of the selected index register.
inline uint8_t get_r(const Z80Cpu* z, int r, int idx) {
  switch (r) {
    case 0: return z->b;
    case 1: return z->c;
    case 2: return z->d;
    case 3: return z->e;
    case 4: return idx == USE_HL ? z->h : uint8_t(get_xy(z, idx) >> 8);
    case 5: return idx == USE_HL ? z->l : uint8_t(get_xy(z, idx));
    default: return z->a;
  }
}
inline void set_r(Z80Cpu* z, int r, int idx, uint8_t v) {
  switch (r) {
    case 0: z->b = v; break;
    case 1: z->c = v; break;
    case 2: z->d = v; break;
    case 3: z->e = v; break;
    case 4:
      if (idx == USE_HL) z->h = v;
      else set_xy(z, idx, uint16_t((get_xy(z, idx) & 0x00FF) | (v << 8)));
      break;
    case 5:
      if (idx == USE_HL) z->l = v;
      else set_xy(z, idx, uint16_t((get_xy(z, idx) & 0xFF00) | v));
      break;
    default: z->a = v; break;
  }
}

// 16-bit pair by its 2-bit code with SP as 3 (BC, DE, HL/IX/IY, SP).
inline uint16_t get_rp(const Z80Cpu* z, int p, int idx) {
  switch (p) {
    case 0: return bc(z);
    case 1: return de(z);
    case 2: return get_xy(z, idx);
    default: return z->sp;
  }
}
inline void set_rp(Z80Cpu* z, int p, int idx, uint16_t v) {
  switch (p) {
    case 0: set_bc(z, v); break;
    case 1: set_de(z, v); break;
    case 2: set_xy(z, idx, v); break;
    default: z->sp = v; break;
  }
}

// Address of the (HL) operand: HL, or IX/IY plus the displacement byte (which
// also becomes WZ).
inline uint16_t mem_operand(Ctx& c, int idx) {
  if (idx == USE_HL) return hl(c.z);
  int8_t d = int8_t(fetch8(c));
  uint16_t a = uint16_t(get_xy(c.z, idx) + d);
  c.z->wz = a;
  return a;
}

inline bool cond(uint8_t f, int cc) {
  switch (cc) {
    case 0: return !(f & FZ);
    case 1: return f & FZ;
    case 2: return !(f & FC);
    case 3: return f & FC;
    case 4: return !(f & FPV);
    case 5: return f & FPV;
    case 6: return !(f & FS);
    default: return f & FS;
  }
}

// ---- ALU ----

inline void alu_add(Ctx& c, uint8_t v, int carry) {
  uint8_t a = c.z->a;
  unsigned r = unsigned(a) + v + carry;
  uint8_t r8 = uint8_t(r);
  c.f = uint8_t(T.sz53[r8] | ((a ^ v ^ r) & FH) | (((a ^ ~v) & (a ^ r) & 0x80) ? FPV : 0) |
                ((r >> 8) & FC));
  c.z->a = r8;
}
inline uint8_t alu_sub_flags(Ctx& c, uint8_t v, int carry) {
  uint8_t a = c.z->a;
  unsigned r = unsigned(a) - v - carry;
  uint8_t r8 = uint8_t(r);
  c.f = uint8_t(T.sz53[r8] | ((a ^ v ^ r) & FH) | (((a ^ v) & (a ^ r) & 0x80) ? FPV : 0) | FN |
                ((r >> 8) & FC));
  return r8;
}
inline void alu_op(Ctx& c, int op, uint8_t v) {
  Z80Cpu* z = c.z;
  switch (op) {
    case 0: alu_add(c, v, 0); break;
    case 1: alu_add(c, v, c.f & FC); break;
    case 2: z->a = alu_sub_flags(c, v, 0); break;
    case 3: z->a = alu_sub_flags(c, v, c.f & FC); break;
    case 4: z->a &= v; c.f = uint8_t(T.sz53p[z->a] | FH); break;
    case 5: z->a ^= v; c.f = T.sz53p[z->a]; break;
    case 6: z->a |= v; c.f = T.sz53p[z->a]; break;
    default:
      // CP: flag bits 5 and 3 come from the operand, not the result.
      alu_sub_flags(c, v, 0);
      c.f = uint8_t((c.f & ~(FY | FX)) | (v & (FY | FX)));
      break;
  }
}
inline uint8_t alu_inc(Ctx& c, uint8_t v) {
  uint8_t r = uint8_t(v + 1);
  c.f = uint8_t((c.f & FC) | T.sz53[r] | ((r & 0x0F) == 0 ? FH : 0) | (r == 0x80 ? FPV : 0));
  return r;
}
inline uint8_t alu_dec(Ctx& c, uint8_t v) {
  uint8_t r = uint8_t(v - 1);
  c.f = uint8_t((c.f & FC) | T.sz53[r] | ((r & 0x0F) == 0x0F ? FH : 0) | (r == 0x7F ? FPV : 0) |
                FN);
  return r;
}
inline uint16_t add16(Ctx& c, uint16_t x, uint16_t y) {
  unsigned r = unsigned(x) + y;
  c.f = uint8_t((c.f & (FS | FZ | FPV)) | (((x ^ y ^ r) >> 8) & FH) | ((r >> 16) & FC) |
                ((r >> 8) & (FY | FX)));
  c.z->wz = uint16_t(x + 1);
  return uint16_t(r);
}
inline void adc16(Ctx& c, uint16_t y) {
  uint16_t x = hl(c.z);
  unsigned r = unsigned(x) + y + (c.f & FC);
  uint16_t r16 = uint16_t(r);
  c.f = uint8_t(((r16 >> 8) & (FS | FY | FX)) | (r16 == 0 ? FZ : 0) | (((x ^ y ^ r) >> 8) & FH) |
                (((x ^ ~y) & (x ^ r) & 0x8000) ? FPV : 0) | ((r >> 16) & FC));
  c.z->wz = uint16_t(x + 1);
  set_hl(c.z, r16);
}
inline void sbc16(Ctx& c, uint16_t y) {
  uint16_t x = hl(c.z);
  unsigned r = unsigned(x) - y - (c.f & FC);
  uint16_t r16 = uint16_t(r);
  c.f = uint8_t(((r16 >> 8) & (FS | FY | FX)) | (r16 == 0 ? FZ : 0) | (((x ^ y ^ r) >> 8) & FH) |
                (((x ^ y) & (x ^ r) & 0x8000) ? FPV : 0) | FN | ((r >> 16) & FC));
  c.z->wz = uint16_t(x + 1);
  set_hl(c.z, r16);
}

// CB rotates and shifts by operation code 0-7 (RLC RRC RL RR SLA SRA SLL SRL).
inline uint8_t alu_shift(Ctx& c, int op, uint8_t v) {
  uint8_t r;
  uint8_t carry;
  switch (op) {
    case 0: carry = v >> 7; r = uint8_t((v << 1) | carry); break;
    case 1: carry = v & 1; r = uint8_t((v >> 1) | (carry << 7)); break;
    case 2: carry = v >> 7; r = uint8_t((v << 1) | (c.f & FC)); break;
    case 3: carry = v & 1; r = uint8_t((v >> 1) | ((c.f & FC) << 7)); break;
    case 4: carry = v >> 7; r = uint8_t(v << 1); break;
    case 5: carry = v & 1; r = uint8_t((v >> 1) | (v & 0x80)); break;
    case 6: carry = v >> 7; r = uint8_t((v << 1) | 1); break;  // SLL: bit 0 set
    default: carry = v & 1; r = uint8_t(v >> 1); break;
  }
  c.f = uint8_t(T.sz53p[r] | carry);
  return r;
}
// BIT n: flag bits 5 and 3 come from xy (the register, WZ high or the address high).
inline void alu_bit(Ctx& c, int n, uint8_t v, uint8_t xy) {
  uint8_t t = uint8_t(v & (1u << n));
  c.f = uint8_t((c.f & FC) | FH | (t ? (t & FS) : (FZ | FPV)) | (xy & (FY | FX)));
}

inline void daa(Ctx& c) {
  uint8_t a = c.z->a;
  uint8_t corr = 0;
  uint8_t carry = c.f & FC;
  if ((c.f & FH) || (a & 0x0F) > 9) corr |= 0x06;
  if (carry || a > 0x99) {
    corr |= 0x60;
    carry = FC;
  }
  uint8_t h;
  uint8_t r;
  if (c.f & FN) {
    h = ((c.f & FH) && (a & 0x0F) < 6) ? FH : 0;
    r = uint8_t(a - corr);
  } else {
    h = (a & 0x0F) > 9 ? FH : 0;
    r = uint8_t(a + corr);
  }
  c.f = uint8_t(T.sz53p[r] | h | (c.f & FN) | carry);
  c.z->a = r;
}

// ---- executors ----

void exec_cb(Ctx& c);
void exec_xycb(Ctx& c, int idx);
void exec_ed(Ctx& c);
// One copy per index selector, so that the register helpers fold.
template <int idx>
void exec_main(Ctx& c, uint8_t op);

void dispatch(Ctx& c, uint8_t op);

// After a DD or FD prefix (op).
void dispatch_index(Ctx& c, uint8_t op) {
  Z80Cpu* z = c.z;
  int idx = op == 0xDD ? USE_IX : USE_IY;
  uint8_t next = rd(c, z->pc);
  if (next == 0xDD || next == 0xFD) {
    // A prefix followed by another one is dropped (4 T-states). The step
    // ends here so that a long run of prefixes cannot hold the caller.
    z->cycles += 4;
    return;
  }
  inc_r(z);
  z->pc++;
  if (next == 0xCB) {
    exec_xycb(c, idx);
    return;
  }
  uint8_t cost = z80_cycles_index[next];
  z->cycles += cost;
  if (cost == 4) {
    // No index form: the opcode runs unprefixed (ED included).
    dispatch(c, next);
    return;
  }
  if (idx == USE_IX) exec_main<USE_IX>(c, next);
  else exec_main<USE_IY>(c, next);
}

// Runs an already fetched opcode byte with its prefixes. Not recursive
// itself (the index prefix goes through dispatch_index), so it can be inlined.
void dispatch(Ctx& c, uint8_t op) {
  switch (op) {
    case 0xCB: exec_cb(c); return;
    case 0xED: exec_ed(c); return;
    case 0xDD:
    case 0xFD: dispatch_index(c, op); return;
    default:
      c.z->cycles += z80_cycles_main[op];
      exec_main<USE_HL>(c, op);
      return;
  }
}

template <int idx>
void exec_main(Ctx& c, uint8_t op) {
  Z80Cpu* z = c.z;
  if (op >= 0x40 && op < 0x80) {
    if (op == 0x76) {
      z->state |= Z80_STATE_HALTED;
      return;
    }
    int dst = (op >> 3) & 7;
    int src = op & 7;
    if (src == 6) {
      // LD r,(HL)/(IX+d): r is never an index half.
      set_r(z, dst, USE_HL, rd(c, mem_operand(c, idx)));
    } else if (dst == 6) {
      uint16_t a = mem_operand(c, idx);
      wr(c, a, get_r(z, src, USE_HL));
    } else {
      set_r(z, dst, idx, get_r(z, src, idx));
    }
    return;
  }
  if (op >= 0x80 && op < 0xC0) {
    int src = op & 7;
    uint8_t v = src == 6 ? rd(c, mem_operand(c, idx)) : get_r(z, src, idx);
    alu_op(c, (op >> 3) & 7, v);
    return;
  }
  switch (op) {
    case 0x00: return;
    case 0x01: case 0x11: case 0x21: case 0x31:
      set_rp(z, op >> 4, idx, fetch16(c));
      return;
    case 0x02: z->wz = uint16_t((z->a << 8) | ((z->c + 1) & 0xFF)); wr(c, bc(z), z->a); return;
    case 0x12: z->wz = uint16_t((z->a << 8) | ((z->e + 1) & 0xFF)); wr(c, de(z), z->a); return;
    case 0x0A: z->a = rd(c, bc(z)); z->wz = uint16_t(bc(z) + 1); return;
    case 0x1A: z->a = rd(c, de(z)); z->wz = uint16_t(de(z) + 1); return;
    case 0x03: case 0x13: case 0x23: case 0x33:
      set_rp(z, op >> 4, idx, uint16_t(get_rp(z, op >> 4, idx) + 1));
      return;
    case 0x0B: case 0x1B: case 0x2B: case 0x3B:
      set_rp(z, op >> 4, idx, uint16_t(get_rp(z, op >> 4, idx) - 1));
      return;
    case 0x04: case 0x0C: case 0x14: case 0x1C: case 0x24: case 0x2C: case 0x3C:
      set_r(z, op >> 3, idx, alu_inc(c, get_r(z, op >> 3, idx)));
      return;
    case 0x05: case 0x0D: case 0x15: case 0x1D: case 0x25: case 0x2D: case 0x3D:
      set_r(z, op >> 3, idx, alu_dec(c, get_r(z, op >> 3, idx)));
      return;
    case 0x34: {
      uint16_t a = mem_operand(c, idx);
      wr(c, a, alu_inc(c, rd(c, a)));
      return;
    }
    case 0x35: {
      uint16_t a = mem_operand(c, idx);
      wr(c, a, alu_dec(c, rd(c, a)));
      return;
    }
    case 0x06: case 0x0E: case 0x16: case 0x1E: case 0x26: case 0x2E: case 0x3E:
      set_r(z, op >> 3, idx, fetch8(c));
      return;
    case 0x36: {
      uint16_t a = mem_operand(c, idx);  // the displacement comes before n
      wr(c, a, fetch8(c));
      return;
    }
    case 0x07: {
      uint8_t a = z->a;
      z->a = uint8_t((a << 1) | (a >> 7));
      c.f = uint8_t((c.f & (FS | FZ | FPV)) | (z->a & (FY | FX)) | (a >> 7));
      return;
    }
    case 0x0F: {
      uint8_t a = z->a;
      z->a = uint8_t((a >> 1) | (a << 7));
      c.f = uint8_t((c.f & (FS | FZ | FPV)) | (z->a & (FY | FX)) | (a & 1));
      return;
    }
    case 0x17: {
      uint8_t a = z->a;
      z->a = uint8_t((a << 1) | (c.f & FC));
      c.f = uint8_t((c.f & (FS | FZ | FPV)) | (z->a & (FY | FX)) | (a >> 7));
      return;
    }
    case 0x1F: {
      uint8_t a = z->a;
      z->a = uint8_t((a >> 1) | ((c.f & FC) << 7));
      c.f = uint8_t((c.f & (FS | FZ | FPV)) | (z->a & (FY | FX)) | (a & 1));
      return;
    }
    case 0x08: {
      uint8_t a = z->a, f = c.f;
      z->a = z->a_;
      c.f = z->f_;
      z->a_ = a;
      z->f_ = f;
      return;
    }
    case 0x09: case 0x19: case 0x29: case 0x39:
      set_xy(z, idx, add16(c, get_xy(z, idx), get_rp(z, op >> 4, idx)));
      return;
    case 0x10: {
      int8_t d = int8_t(fetch8(c));
      z->b = uint8_t(z->b - 1);
      if (z->b != 0) {
        z->pc = uint16_t(z->pc + d);
        z->wz = z->pc;
        z->cycles += Z80_EXTRA_JR;
      }
      return;
    }
    case 0x18: {
      int8_t d = int8_t(fetch8(c));
      z->pc = uint16_t(z->pc + d);
      z->wz = z->pc;
      return;
    }
    case 0x20: case 0x28: case 0x30: case 0x38: {
      int8_t d = int8_t(fetch8(c));
      if (cond(c.f, (op >> 3) & 3)) {
        z->pc = uint16_t(z->pc + d);
        z->wz = z->pc;
        z->cycles += Z80_EXTRA_JR;
      }
      return;
    }
    case 0x22: {
      uint16_t a = fetch16(c);
      wr16(c, a, get_xy(z, idx));
      z->wz = uint16_t(a + 1);
      return;
    }
    case 0x2A: {
      uint16_t a = fetch16(c);
      set_xy(z, idx, rd16(c, a));
      z->wz = uint16_t(a + 1);
      return;
    }
    case 0x32: {
      uint16_t a = fetch16(c);
      wr(c, a, z->a);
      z->wz = uint16_t((z->a << 8) | ((a + 1) & 0xFF));
      return;
    }
    case 0x3A: {
      uint16_t a = fetch16(c);
      z->a = rd(c, a);
      z->wz = uint16_t(a + 1);
      return;
    }
    case 0x27: daa(c); return;
    case 0x2F:
      z->a = uint8_t(~z->a);
      c.f = uint8_t((c.f & (FS | FZ | FPV | FC)) | FH | FN | (z->a & (FY | FX)));
      return;
    case 0x37:
      // Flag bits 5 and 3 copy A.
      c.f = uint8_t((c.f & (FS | FZ | FPV)) | FC | (z->a & (FY | FX)));
      return;
    case 0x3F:
      c.f = uint8_t(((c.f & (FS | FZ | FPV | FC)) | ((c.f & FC) ? FH : 0) | (z->a & (FY | FX))) ^
                    FC);
      return;

    // ---- C0-FF ----
    case 0xC0: case 0xC8: case 0xD0: case 0xD8: case 0xE0: case 0xE8: case 0xF0: case 0xF8:
      if (cond(c.f, (op >> 3) & 7)) {
        z->pc = pop(c);
        z->wz = z->pc;
        z->cycles += Z80_EXTRA_RET;
      }
      return;
    case 0xC1: set_bc(z, pop(c)); return;
    case 0xD1: set_de(z, pop(c)); return;
    case 0xE1: set_xy(z, idx, pop(c)); return;
    case 0xF1: {
      uint16_t v = pop(c);
      z->a = uint8_t(v >> 8);
      c.f = uint8_t(v);
      return;
    }
    case 0xC2: case 0xCA: case 0xD2: case 0xDA: case 0xE2: case 0xEA: case 0xF2: case 0xFA: {
      uint16_t a = fetch16(c);
      z->wz = a;
      if (cond(c.f, (op >> 3) & 7)) z->pc = a;
      return;
    }
    case 0xC3: z->pc = fetch16(c); z->wz = z->pc; return;
    case 0xC4: case 0xCC: case 0xD4: case 0xDC: case 0xE4: case 0xEC: case 0xF4: case 0xFC: {
      uint16_t a = fetch16(c);
      z->wz = a;
      if (cond(c.f, (op >> 3) & 7)) {
        push(c, z->pc);
        z->pc = a;
        z->cycles += Z80_EXTRA_CALL;
      }
      return;
    }
    case 0xCD: {
      uint16_t a = fetch16(c);
      push(c, z->pc);
      z->pc = a;
      z->wz = a;
      return;
    }
    case 0xC5: push(c, bc(z)); return;
    case 0xD5: push(c, de(z)); return;
    case 0xE5: push(c, get_xy(z, idx)); return;
    case 0xF5: push(c, uint16_t((z->a << 8) | c.f)); return;
    case 0xC6: case 0xCE: case 0xD6: case 0xDE: case 0xE6: case 0xEE: case 0xF6: case 0xFE:
      alu_op(c, (op >> 3) & 7, fetch8(c));
      return;
    case 0xC7: case 0xCF: case 0xD7: case 0xDF: case 0xE7: case 0xEF: case 0xF7: case 0xFF:
      push(c, z->pc);
      z->pc = uint16_t(op & 0x38);
      z->wz = z->pc;
      return;
    case 0xC9: z->pc = pop(c); z->wz = z->pc; return;
    case 0xD3: {
      uint8_t n = fetch8(c);
      z->wz = uint16_t((z->a << 8) | ((n + 1) & 0xFF));
      z->port_out(z, n, z->a);
      return;
    }
    case 0xDB: {
      uint8_t n = fetch8(c);
      z->wz = uint16_t(((z->a << 8) | n) + 1);  // A before the read
      z->a = z->port_in(z, n);
      return;
    }
    case 0xD9: {
      uint8_t t;
      t = z->b; z->b = z->b_; z->b_ = t;
      t = z->c; z->c = z->c_; z->c_ = t;
      t = z->d; z->d = z->d_; z->d_ = t;
      t = z->e; z->e = z->e_; z->e_ = t;
      t = z->h; z->h = z->h_; z->h_ = t;
      t = z->l; z->l = z->l_; z->l_ = t;
      return;
    }
    case 0xE3: {
      uint16_t v = rd16(c, z->sp);
      wr16(c, z->sp, get_xy(z, idx));
      set_xy(z, idx, v);
      z->wz = v;
      return;
    }
    case 0xE9:
      z->pc = get_xy(z, idx);
      // JP (IX)/(IY) also load WZ with the target; JP (HL) leaves it.
      if (idx != USE_HL) z->wz = z->pc;
      return;
    case 0xEB: {
      uint16_t t = de(z);
      set_de(z, hl(z));
      set_hl(z, t);
      return;
    }
    case 0xF3: z->state &= uint8_t(~(Z80_STATE_IFF1 | Z80_STATE_IFF2)); return;
    case 0xFB: z->iff_delay = 1; return;
    case 0xF9: z->sp = get_xy(z, idx); return;
    default: return;  // prefixes never arrive here
  }
}

void exec_cb(Ctx& c) {
  Z80Cpu* z = c.z;
  uint8_t op = fetch_op(c);
  int r = op & 7;
  int n = (op >> 3) & 7;
  if (r == 6) {
    uint16_t a = hl(z);
    uint8_t v = rd(c, a);
    if (op < 0x40) {
      z->cycles += 15;
      wr(c, a, alu_shift(c, n, v));
    } else if (op < 0x80) {
      z->cycles += 12;
      alu_bit(c, n, v, uint8_t(z->wz >> 8));
    } else {
      z->cycles += 15;
      wr(c, a, op < 0xC0 ? uint8_t(v & ~(1u << n)) : uint8_t(v | (1u << n)));
    }
    return;
  }
  z->cycles += 8;
  uint8_t v = get_r(z, r, USE_HL);
  if (op < 0x40) set_r(z, r, USE_HL, alu_shift(c, n, v));
  else if (op < 0x80) alu_bit(c, n, v, v);
  else if (op < 0xC0) set_r(z, r, USE_HL, uint8_t(v & ~(1u << n)));
  else set_r(z, r, USE_HL, uint8_t(v | (1u << n)));
}

// DDCB d op / FDCB d op: neither d nor op is an opcode fetch (R counts 2 in all).
void exec_xycb(Ctx& c, int idx) {
  Z80Cpu* z = c.z;
  int8_t d = int8_t(fetch8(c));
  uint8_t op = fetch8(c);
  uint16_t a = uint16_t(get_xy(z, idx) + d);
  z->wz = a;
  uint8_t v = rd(c, a);
  int n = (op >> 3) & 7;
  if (op >= 0x40 && op < 0x80) {
    z->cycles += 20;
    alu_bit(c, n, v, uint8_t(a >> 8));
    return;
  }
  z->cycles += 23;
  uint8_t res;
  if (op < 0x40) res = alu_shift(c, n, v);
  else if (op < 0xC0) res = uint8_t(v & ~(1u << n));
  else res = uint8_t(v | (1u << n));
  wr(c, a, res);
  // The result is also copied into the register of the low three bits.
  if ((op & 7) != 6) set_r(z, op & 7, USE_HL, res);
}

// IN r,(C) / IN (C): flag bits 5 and 3 are left as they were.
inline uint8_t in_c(Ctx& c) {
  Z80Cpu* z = c.z;
  z->wz = uint16_t(bc(z) + 1);
  uint8_t v = z->port_in(z, z->c);
  c.f = uint8_t((c.f & (FC | FY | FX)) | (T.sz53p[v] & ~(FY | FX)));
  return v;
}

// Block I/O flags: Z from B, N set, everything else kept.
inline void block_io_flags(Ctx& c) {
  c.f = uint8_t((c.f & ~FZ) | FN | (c.z->b == 0 ? FZ : 0));
}

inline void repeat(Ctx& c) {
  c.z->pc = uint16_t(c.z->pc - 2);
  c.z->cycles += Z80_EXTRA_REPEAT;
}

void exec_ed(Ctx& c) {
  Z80Cpu* z = c.z;
  uint8_t op = fetch_op(c);
  z->cycles += z80_cycles_ed[op];
  if (!z80_ed_defined(op)) {
    std::fprintf(stderr, "unknown ED opcode: %02X\n", op);
    return;
  }
  if (op < 0x80) {
    int r = (op >> 3) & 7;
    int p = (op >> 4) & 3;
    switch (op & 7) {
      case 0: {
        uint8_t v = in_c(c);
        if (r != 6) set_r(z, r, USE_HL, v);
        return;
      }
      case 1:
        z->wz = uint16_t(bc(z) + 1);
        z->port_out(z, z->c, r == 6 ? 0 : get_r(z, r, USE_HL));
        return;
      case 2:
        if (op & 8) adc16(c, get_rp(z, p, USE_HL));
        else sbc16(c, get_rp(z, p, USE_HL));
        return;
      case 3: {
        uint16_t a = fetch16(c);
        if (op & 8) set_rp(z, p, USE_HL, rd16(c, a));
        else wr16(c, a, get_rp(z, p, USE_HL));
        z->wz = uint16_t(a + 1);
        return;
      }
      case 4: {
        uint8_t v = z->a;
        z->a = 0;
        z->a = alu_sub_flags(c, v, 0);
        return;
      }
      case 5:
        // RETI returns without restoring IFF1; RETN and its mirrors restore it.
        z->pc = pop(c);
        z->wz = z->pc;
        if (op != 0x4D) {
          if (z->state & Z80_STATE_IFF2) z->state |= Z80_STATE_IFF1;
          else z->state &= uint8_t(~Z80_STATE_IFF1);
        }
        return;
      case 6:
        z->interrupt_mode = (op & 0x18) == 0x18 ? 2 : (op & 0x18) == 0x10 ? 1 : 0;
        return;
      default:
        switch (op) {
          case 0x47: z->i = z->a; return;
          case 0x4F: z->r = z->a; return;
          case 0x57:
          case 0x5F: {
            // Flag bits 5 and 3 are left as they were.
            z->a = op == 0x57 ? z->i : z->r;
            c.f = uint8_t((c.f & (FC | FY | FX)) | (T.sz53[z->a] & ~(FY | FX)) |
                          ((z->state & Z80_STATE_IFF2) ? FPV : 0));
            return;
          }
          case 0x67: {  // RRD
            uint16_t a = hl(z);
            uint8_t m = rd(c, a);
            wr(c, a, uint8_t((z->a << 4) | (m >> 4)));
            z->a = uint8_t((z->a & 0xF0) | (m & 0x0F));
            c.f = uint8_t((c.f & FC) | T.sz53p[z->a]);
            z->wz = uint16_t(a + 1);
            return;
          }
          default: {  // 0x6F RLD
            uint16_t a = hl(z);
            uint8_t m = rd(c, a);
            wr(c, a, uint8_t((m << 4) | (z->a & 0x0F)));
            z->a = uint8_t((z->a & 0xF0) | (m >> 4));
            c.f = uint8_t((c.f & FC) | T.sz53p[z->a]);
            z->wz = uint16_t(a + 1);
            return;
          }
        }
    }
  }

  // Block instructions: bit 3 selects decrement, bit 4 repetition.
  bool dec = op & 0x08;
  bool rep = op & 0x10;
  int step = dec ? -1 : 1;
  switch (op & 3) {
    case 0: {  // LDI LDD LDIR LDDR
      uint8_t v = rd(c, hl(z));
      wr(c, de(z), v);
      set_hl(z, uint16_t(hl(z) + step));
      set_de(z, uint16_t(de(z) + step));
      set_bc(z, uint16_t(bc(z) - 1));
      uint8_t n = uint8_t(z->a + v);
      c.f = uint8_t((c.f & (FS | FZ | FC)) | (bc(z) ? FPV : 0) | (n & FX) | ((n << 4) & FY));
      if (rep && bc(z)) {
        repeat(c);
        z->wz = uint16_t(z->pc + 1);
      }
      return;
    }
    case 1: {  // CPI CPD CPIR CPDR
      uint8_t v = rd(c, hl(z));
      uint8_t r = uint8_t(z->a - v);
      uint8_t h = uint8_t((z->a ^ v ^ r) & FH);
      set_hl(z, uint16_t(hl(z) + step));
      set_bc(z, uint16_t(bc(z) - 1));
      uint8_t n = uint8_t(r - (h ? 1 : 0));
      c.f = uint8_t((c.f & FC) | FN | h | (T.sz53[r] & (FS | FZ)) | (bc(z) ? FPV : 0) |
                    (n & FX) | ((n << 4) & FY));
      bool again = rep && bc(z) && r != 0;
      if (!rep) {
        z->wz = uint16_t(z->wz + step);
      } else if (!dec) {
        // CPIR: back to the instruction + 1 while repeating, WZ + 2 when it stops.
        z->wz = again ? uint16_t(z->pc - 1) : uint16_t(z->wz + 2);
      } else if (again) {
        z->wz = uint16_t(z->wz - 1);  // CPDR repeating; unchanged when it stops
      }
      if (again) repeat(c);
      return;
    }
    case 2: {  // INI IND INIR INDR
      uint8_t v = z->port_in(z, z->c);
      wr(c, hl(z), v);
      set_hl(z, uint16_t(hl(z) + step));
      z->b = uint8_t(z->b - 1);
      z->wz = uint16_t(((z->b << 8) | z->c) + (dec ? -2 : 1));
      block_io_flags(c);
      if (rep && z->b) repeat(c);
      return;
    }
    default: {  // OUTI OUTD OTIR OTDR
      z->b = uint8_t(z->b - 1);
      uint8_t v = rd(c, hl(z));
      z->port_out(z, z->c, v);
      set_hl(z, uint16_t(hl(z) + step));
      z->wz = uint16_t(((z->b << 8) | z->c) + (dec ? -2 : 1));
      block_io_flags(c);
      if (rep && z->b) repeat(c);
      return;
    }
  }
}

// Executes one instruction (a NOP while halted) with the flags converted in and out.
void run_one(Z80Cpu* z, Ctx& c) {
  if (z->state & Z80_STATE_HALTED) {
    // HALT repeats NOPs without fetching; PC stays after the HALT, R keeps counting.
    inc_r(z);
    z->cycles += 4;
    return;
  }
  dispatch(c, fetch_op(c));
}

void accept_interrupts(Z80Cpu* z, Ctx& c) {
  if (z->state & Z80_STATE_NMI_PENDING) {
    z->state &= uint8_t(~(Z80_STATE_NMI_PENDING | Z80_STATE_IFF1 | Z80_STATE_HALTED));
    inc_r(z);
    z->cycles += 11;
    push(c, z->pc);
    z->pc = 0x0066;
    z->wz = z->pc;
    return;
  }
  if (!(z->state & Z80_STATE_INT_PENDING) || !(z->state & Z80_STATE_IFF1)) return;
  z->state &= uint8_t(
      ~(Z80_STATE_IFF1 | Z80_STATE_IFF2 | Z80_STATE_HALTED | Z80_STATE_INT_PENDING));
  inc_r(z);
  switch (z->interrupt_mode) {
    case 1:
      z->cycles += 13;
      push(c, z->pc);
      z->pc = 0x0038;
      z->wz = z->pc;
      break;
    case 2: {
      z->cycles += 19;
      uint16_t v = uint16_t((z->i << 8) | z->int_data);
      uint16_t target = rd16(c, v);
      push(c, z->pc);
      z->pc = target;
      z->wz = target;
      break;
    }
    default:
      // Mode 0: the data byte runs as an opcode with its own cycles and R count.
      z->cycles += 11;
      inc_r(z);
      dispatch(c, z->int_data);
      break;
  }
}

}  // namespace

void z80_init(Z80Cpu* z80) {
  *z80 = Z80Cpu{};
  z80->sp = 0xFFFF;
  z80->a = 0xFF;
  z80->flags = 0xFF;
}

void z80_step(Z80Cpu* z80) {
  Ctx c{z80, T.to_f[z80->flags]};
  run_one(z80, c);
  if (z80->iff_delay) {
    // EI takes effect after the following instruction; none is accepted now.
    if (--z80->iff_delay == 0) z80->state |= Z80_STATE_IFF1 | Z80_STATE_IFF2;
  } else {
    accept_interrupts(z80, c);
  }
  z80->flags = T.to_bits[c.f];
}

int z80_step_no_interrupts(Z80Cpu* z80) {
  Ctx c{z80, T.to_f[z80->flags]};
  run_one(z80, c);
  z80->flags = T.to_bits[c.f];
  if (!z80->iff_delay) return 0;
  if (--z80->iff_delay == 0) z80->state |= Z80_STATE_IFF1 | Z80_STATE_IFF2;
  return 1;
}

void z80_gen_nmi(Z80Cpu* z80) { z80->state |= Z80_STATE_NMI_PENDING; }

void z80_gen_int(Z80Cpu* z80, uint8_t data) {
  z80->state |= Z80_STATE_INT_PENDING;
  z80->int_data = data;
}

uint8_t z80_get_f(const Z80Cpu* z80) { return T.to_f[z80->flags]; }
void z80_set_f(Z80Cpu* z80, uint8_t f) { z80->flags = T.to_bits[f]; }

void z80_debug_output(Z80Cpu* z80) {
  uint16_t pc = z80->pc;
  uint8_t m[4];
  for (int k = 0; k < 4; ++k) m[k] = z80->read(z80->user, uint16_t(pc + k));
  std::printf("PC: %04X, AF: %04X, BC: %04X, DE: %04X, HL: %04X, SP: %04X, IX: %04X, IY: %04X, "
              "I: %02X, R: %02X",
              pc, (z80->a << 8) | z80_get_f(z80), bc(z80), de(z80), hl(z80), z80->sp, z80->ix,
              z80->iy, z80->i, z80->r);
  std::printf("\t(%02X %02X %02X %02X), cyc: %lu\n", m[0], m[1], m[2], m[3],
              static_cast<unsigned long>(z80->cycles));
}
