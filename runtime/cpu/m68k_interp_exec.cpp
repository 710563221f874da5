// The interpreter's instruction bodies: one decoded 68000 instruction on the
// shared register file, data through the guest bus accessors.
//
// Sections: sizes and flags; coverage; operand access; shifts, rotates and
// BCD; the instruction switch (exec_one); the cycle estimate; execute and
// charge.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "runtime/cpu/glue_internal.h"
#include "runtime/cpu/m68k_interp_internal.h"

// Carries out one decoded 68000 instruction on g_cpu and charges its estimated cycles.
// m68ki_execute clears s_illegal_ea, lets exec_one change registers and memory, and stores the new
// program counter and charges the cycles only if neither the return value nor s_illegal_ea reports
// a refusal. Most operands pass through locate, which consumes extension words and applies the
// address-register step, and the resulting Loc then serves both the read and the write, so a
// read-modify-write steps the register once. A refusal undoes nothing: register steps, flags and
// bus reads made before it stay.
int s_illegal_ea;
// Bitmap with one bit per instruction word address, allocated by the first call of cover. It is
// null before that and stays null if the allocation failed, so readers have to test it.
uint8_t* s_exec_cov;
// Remembers a failed allocation, so that calloc is not tried again at every executed instruction.
static int s_exec_cov_failed;

namespace {

// ---- Sizes and flags ------------------------------------------------------------

enum : uint16_t { SR_C = 0x01, SR_V = 0x02, SR_Z = 0x04, SR_N = 0x08, SR_X = 0x10, SR_NZVC = 0x0F,
                  // SR_WRITABLE keeps the bits the 68000 implements: trace (15), supervisor (13),
                  // interrupt mask (10-8) and X N Z V C (4-0). The others read back as 0 after
                  // sr_write.
                  SR_CCR = 0x1F, SR_WRITABLE = 0xA71F };

// Any size other than byte or word counts as long here and in the next two helpers, M68K_SIZE_NONE
// included.
inline uint32_t size_mask(int size) { return size == M68K_SIZE_BYTE ? 0xFFu : size == M68K_SIZE_WORD ? 0xFFFFu : 0xFFFFFFFFu; }
inline uint32_t size_msb(int size) { return size == M68K_SIZE_BYTE ? 0x80u : size == M68K_SIZE_WORD ? 0x8000u : 0x80000000u; }
inline uint32_t size_bits(int size) { return size == M68K_SIZE_BYTE ? 8u : size == M68K_SIZE_WORD ? 16u : 32u; }
// The narrowing cast drops the upper bits first, so a whole register or extension word may be
// passed: $1280 gives $FFFFFF80.
inline uint32_t sext8(uint32_t v) { return (uint32_t)(int32_t)(int8_t)v; }
inline uint32_t sext16(uint32_t v) { return (uint32_t)(int32_t)(int16_t)v; }
inline uint32_t sext(uint32_t v, int size) {
  return size == M68K_SIZE_BYTE ? sext8(v) : size == M68K_SIZE_WORD ? sext16(v) : v;
}

inline uint32_t x_bit(void) { return (g_cpu.sr >> 4) & 1u; }
// Replaces just the flags named in which. Passing SR_NZVC therefore preserves X, while SR_CCR
// overwrites it as well.
inline void set_ccr(uint16_t bits, uint16_t which) { g_cpu.sr = (uint16_t)((g_cpu.sr & ~which) | (bits & which)); }

inline uint16_t nz(uint32_t res, int size) {
  res &= size_mask(size);
  return (uint16_t)((res == 0 ? SR_Z : 0) | ((res & size_msb(size)) ? SR_N : 0));
}

// Logical operations, moves and tests: N Z from the result, V C cleared, X kept.
inline void flags_logic(uint32_t res, int size) { set_ccr(nz(res, size), SR_NZVC); }

inline void flags_add(uint32_t src, uint32_t dst, uint32_t res, int size) {
  const uint32_t m = size_mask(size), msb = size_msb(size);
  src &= m, dst &= m, res &= m;
  uint16_t f = nz(res, size);
  // The sum is taken in 64 bits because a long addition would wrap and lose its carry. As bytes,
  // $FF + $01 gives $00 with Z, C and X.
  if ((uint64_t)src + dst > m) f |= SR_C | SR_X;
  // Overflow means that both operands differ in sign from the result: as bytes, $7F + $01 = $80
  // sets N and V but no carry.
  if ((src ^ res) & (dst ^ res) & msb) f |= SR_V;
  set_ccr(f, SR_CCR);
}

inline uint16_t sub_flags(uint32_t src, uint32_t dst, uint32_t res, int size) {
  const uint32_t m = size_mask(size), msb = size_msb(size);
  src &= m, dst &= m, res &= m;
  uint16_t f = nz(res, size);
  // The operation is dst - src, so a borrow is src above dst, compared unsigned after masking. X
  // is left to the caller: flags_sub copies C into it, flags_cmp does not.
  if (src > dst) f |= SR_C;
  // Overflow needs operands of different sign and a result whose sign differs from dst: as bytes,
  // $80 - $01 = $7F sets V without a borrow.
  if ((src ^ dst) & (res ^ dst) & msb) f |= SR_V;
  return f;
}

inline void flags_sub(uint32_t src, uint32_t dst, uint32_t res, int size) {
  uint16_t f = sub_flags(src, dst, res, size);
  if (f & SR_C) f |= SR_X;
  set_ccr(f, SR_CCR);
}

// Comparisons leave X alone.
inline void flags_cmp(uint32_t src, uint32_t dst, uint32_t res, int size) {
  set_ccr(sub_flags(src, dst, res, size), SR_NZVC);
}

// ADDX, SUBX, NEGX: C = X = carry or borrow; Z only cleared (multi-precision).
inline void flags_extended(uint32_t res, int size, bool carry, bool overflow) {
  const uint32_t m = size_mask(size);
  // A zero result keeps the previous Z and any other result clears it. If Z is set before the
  // lowest part of a long number is processed, it ends set only when every part came out zero.
  uint16_t keep_z = (res & m) == 0 ? (uint16_t)(g_cpu.sr & SR_Z) : 0;
  uint16_t f = (uint16_t)(keep_z | ((res & size_msb(size)) ? SR_N : 0) | (overflow ? SR_V : 0) |
                          (carry ? SR_C | SR_X : 0));
  set_ccr(f, SR_CCR);
}

// ---- Coverage -----------------------------------------------------------------

inline void cover(uint32_t pc) {
  if (!s_exec_cov) {
    // Without the memory coverage is simply not kept.
    if (s_exec_cov_failed) return;
    s_exec_cov = static_cast<uint8_t*>(calloc(M68KI_COV_BYTES, 1));
    if (!s_exec_cov) {
      s_exec_cov_failed = 1;
      return;
    }
  }
  // Bits 3-1 of the address choose the bit and the rest the byte: $20A goes to byte $20, bit 5,
  // which the dump turns back into ($20 * 8 + 5) * 2 = $20A.
  s_exec_cov[pc >> 4] |= (uint8_t)(1u << ((pc >> 1) & 7u));
}

// ---- Operand access -----------------------------------------------------------
//
// A cursor walks the instruction's extension words: the next word's index and
// its byte offset from the instruction start (PC-relative operands are
// relative to the extension word's own address).

struct Cursor {
  // The two fields move together, offset being 2 * word. A case that starts the cursor past an
  // immediate or mask word has to set both, or PC-relative operands get the wrong base.
  int word;
  uint32_t offset;
};

inline uint16_t ext_word(const M68kInsn* in, Cursor* c) {
  // An index beyond the record reads 0 instead of running off the array, and the cursor advances
  // all the same.
  uint16_t w = c->word < M68K_INSN_MAX_WORDS ? in->words[c->word] : 0;
  c->word += 1;
  c->offset += 2;
  return w;
}

// Brief extension word: D/A and register in bits 15-12, W/L in bit 11,
// displacement in bits 7-0 (the scale field means nothing on the 68000).
inline uint32_t indexed(uint32_t base, uint16_t ext) {
  // For example $A8FE has bit 15 set, register 2, bit 11 set and displacement $FE, so the result
  // is base + A2 (whole) - 2. With bit 11 clear only the sign-extended low word of the register is
  // added.
  const uint32_t r = (ext >> 12) & 7u;
  uint32_t x = (ext & 0x8000) ? g_cpu.a[r] : g_cpu.d[r];
  if (!(ext & 0x0800)) x = sext16(x);
  return base + x + sext8(ext);
}

// (An)+ and -(An) step by the operand size; A7 stays even for bytes.
inline uint32_t step_of(uint32_t reg, int size) {
  if (size == M68K_SIZE_BYTE) return reg == 7 ? 2u : 1u;
  return size == M68K_SIZE_WORD ? 2u : 4u;
}

// LOC_PC holds an address just as LOC_MEM does, but is a separate kind so that write_ea_ex can
// drop writes to it.
enum LocKind : uint8_t { LOC_D, LOC_A, LOC_MEM, LOC_PC, LOC_IMM, LOC_NONE };

// Where an operand is. A PC-relative or immediate operand can be read but not
// written; mode 7 registers 5-7 read 0.
struct Loc {
  uint8_t kind;
  uint8_t reg;
  uint32_t address;  // LOC_MEM, LOC_PC
  uint32_t value;    // LOC_IMM
};

// Resolves an effective address once, applying (An)+ / -(An) once.
Loc locate(const M68kInsn* in, int ea, int size, Cursor* c) {
  // The number packs mode and register: 43 is 5 * 8 + 3, displacement mode on A3. The cursor must
  // stand on this operand's first extension word, so operands have to be located in the order
  // their words follow the opcode.
  const uint32_t mode = (uint32_t)ea >> 3, r = (uint32_t)ea & 7u;
  Loc l = {LOC_NONE, (uint8_t)r, 0, 0};
  switch (mode) {
    case 0: l.kind = LOC_D; return l;
    case 1: l.kind = LOC_A; return l;
    case 2: l.kind = LOC_MEM; l.address = g_cpu.a[r]; return l;
    case 3:
      l.kind = LOC_MEM;
      l.address = g_cpu.a[r];
      // The address was taken before this step, whereas mode 4 steps first and then takes it.
      // Either way An changes here and not at the access, so a later operand on the same register
      // sees the new value.
      g_cpu.a[r] += step_of(r, size);
      return l;
    case 4:
      g_cpu.a[r] -= step_of(r, size);
      l.kind = LOC_MEM;
      l.address = g_cpu.a[r];
      return l;
    case 5: l.kind = LOC_MEM; l.address = g_cpu.a[r] + sext16(ext_word(in, c)); return l;
    case 6: l.kind = LOC_MEM; l.address = indexed(g_cpu.a[r], ext_word(in, c)); return l;
    default: break;
  }
  switch (r) {
    // The absolute short address is sign-extended, so $8000 becomes $FFFF8000, whose low 24 bits
    // are $FF8000 in work RAM.
    case 0: l.kind = LOC_MEM; l.address = sext16(ext_word(in, c)); return l;
    case 1: {
      // The high word is fetched in its own statement because C++ does not fix the order in which
      // the two operands of | are evaluated.
      uint32_t hi = ext_word(in, c);
      l.kind = LOC_MEM;
      l.address = (hi << 16) | ext_word(in, c);
      return l;
    }
    case 2: {
      // The base must be taken before ext_word moves the cursor. For an instruction at $1000 whose
      // first extension word is the displacement $0010, the base is $1002 and the operand is at
      // $1012.
      uint32_t base = in->pc + c->offset;
      l.kind = LOC_PC;
      l.address = base + sext16(ext_word(in, c));
      return l;
    }
    case 3: {
      uint32_t base = in->pc + c->offset;
      l.kind = LOC_PC;
      l.address = indexed(base, ext_word(in, c));
      return l;
    }
    case 4:
      l.kind = LOC_IMM;
      if (size == M68K_SIZE_LONG) {
        uint32_t hi = ext_word(in, c);
        l.value = (hi << 16) | ext_word(in, c);
      } else {
        // A byte immediate still occupies a whole extension word, and its value is the low byte.
        l.value = ext_word(in, c);
        if (size != M68K_SIZE_WORD) l.value &= 0xFFu;
      }
      return l;
    default: return l;
  }
}

inline uint32_t mem_read(uint32_t address, int size) {
  if (size == M68K_SIZE_BYTE) return m68k_read8(address);
  if (size == M68K_SIZE_WORD) return m68k_read16(address);
  return m68k_read32(address);
}

inline void mem_write(uint32_t address, int size, uint32_t v) {
  if (size == M68K_SIZE_BYTE) m68k_write8(address, (uint8_t)v);
  else if (size == M68K_SIZE_WORD) m68k_write16(address, (uint16_t)v);
  else m68k_write32(address, v);
}

// The operand's value, zero-extended from its size.
uint32_t read_ea_ex(const Loc& l, int size) {
  switch (l.kind) {
    case LOC_D: return g_cpu.d[l.reg] & size_mask(size);
    // A word read from an address register is zero-extended like any other operand. Callers that
    // need the signed long, such as MOVEA and ADDA, extend it afterwards.
    case LOC_A: return g_cpu.a[l.reg] & size_mask(size);
    case LOC_MEM:
    case LOC_PC: return mem_read(l.address, size);
    case LOC_IMM: return l.value & size_mask(size);
    default: return 0;
  }
}

// The general operand writer: a data register takes the low part; an address
// register is refused (s_illegal_ea); PC-relative and immediate destinations
// drop the write.
void write_ea_ex(const Loc& l, int size, uint32_t v) {
  switch (l.kind) {
    case LOC_D: {
      // Bits above the operand size survive: writing byte $FF into $12345678 leaves $123456FF.
      const uint32_t m = size_mask(size);
      g_cpu.d[l.reg] = (g_cpu.d[l.reg] & ~m) | (v & m);
      return;
    }
    // Nothing is returned here. m68ki_execute tests the flag once exec_one is done, so an
    // instruction that may legally change an address register has to do it without this writer.
    case LOC_A: s_illegal_ea = 1; return;
    case LOC_MEM: mem_write(l.address, size, v); return;
    default: return;
  }
}

// The address of a control operand (LEA, PEA, JMP, JSR, MOVEM). Register and
// immediate modes have none and give 0; (An)+ and -(An) give An unchanged.
uint32_t addr_ea(const M68kInsn* in, int ea, Cursor* c) {
  const uint32_t mode = (uint32_t)ea >> 3, r = (uint32_t)ea & 7u;
  // An is left unstepped on purpose: MOVEM transfers several registers and writes the final
  // address back itself.
  if (mode >= 2 && mode <= 4) return g_cpu.a[r];
  if (mode == 5 || mode == 6 || (mode == 7 && r <= 3)) {
    // The size passed has no effect, since none of these modes steps a register or reads an
    // immediate.
    Loc l = locate(in, ea, M68K_SIZE_LONG, c);
    return l.address;
  }
  return 0;
}

inline void push32(uint32_t v) {
  // The argument has been evaluated before A7 moves, so PEA (A7) pushes the old A7.
  g_cpu.a[7] -= 4;
  m68k_write32(g_cpu.a[7], v);
}

// ---- Shifts, rotates and BCD ---------------------------------------------------

// One shift or rotate of v (size bits) by count (0-63); sets the flags.
uint32_t do_shift(uint32_t op, uint32_t v, uint32_t count, int size) {
  const uint32_t bits = size_bits(size), m = size_mask(size);
  v &= m;
  const bool neg = (v & size_msb(size)) != 0;
  uint32_t res = v;
  uint32_t c = 0;
  bool overflow = false;
  // A zero count keeps the value and X and clears C, except that ROXL and ROXR copy X into C. ROL
  // and ROR turn this off because they leave X alone whatever the count.
  bool sets_x = count != 0;
  switch (op) {
    case M68K_OP_ASL:
    case M68K_OP_LSL:
      if (count == 0) break;
      if (count < bits) {
        res = (uint32_t)(((uint64_t)v << count) & m);
        c = (v >> (bits - count)) & 1u;
        if (op == M68K_OP_ASL) {
          // The sign changes at some step unless the top count + 1 bits agree.
          const uint64_t top = (uint64_t)v >> (bits - 1 - count);
          // top holds the old sign bit and the count bits below it, which must be all zeros or all
          // ones. ASL.B by 1 of $40 has top = 1 and overflows; $C0 has top = 3 and does not. The
          // mask needs 64 bits, as count + 1 reaches 32 for a long.
          overflow = top != 0 && top != ((1ull << (count + 1)) - 1);
        }
      } else {
        res = 0;
        // Shifting by exactly the operand width pushes bit 0 out last; any larger count pushes out
        // a zero. An ASL this far ends with a zero sign after every bit has passed through it, so
        // any nonzero value overflowed.
        c = count == bits ? (v & 1u) : 0;
        overflow = op == M68K_OP_ASL && v != 0;
      }
      break;
    case M68K_OP_LSR:
      if (count == 0) break;
      if (count < bits) {
        res = v >> count;
        c = (v >> (count - 1)) & 1u;
      } else {
        res = 0;
        c = count == bits ? (v >> (bits - 1)) & 1u : 0;
      }
      break;
    case M68K_OP_ASR:
      if (count == 0) break;
      if (count < bits) {
        // Sign extension into 64 bits lets the right shift bring in copies of the sign. From the
        // operand width upward the else branch gives the same fill directly, with C equal to the
        // sign.
        const int64_t sv = (int64_t)(int32_t)sext(v, size);
        res = (uint32_t)(sv >> count) & m;
        c = (uint32_t)(sv >> (count - 1)) & 1u;
      } else {
        res = neg ? m : 0;
        c = neg ? 1u : 0;
      }
      break;
    case M68K_OP_ROL:
      sets_x = false;
      if (count == 0) break;
      // A count that is a multiple of the width leaves the value as it is, and skipping the shift
      // also avoids shifting a 32-bit value by 32. C is still taken from the result: ROL.B by 8
      // copies bit 0 into it.
      if (count % bits) res = (uint32_t)((((uint64_t)v << (count % bits)) | (v >> (bits - count % bits))) & m);
      c = res & 1u;
      break;
    case M68K_OP_ROR:
      sets_x = false;
      if (count == 0) break;
      if (count % bits) res = (uint32_t)(((v >> (count % bits)) | ((uint64_t)v << (bits - count % bits))) & m);
      c = (res >> (bits - 1)) & 1u;
      break;
    case M68K_OP_ROXL:
    case M68K_OP_ROXR: {
      // A rotation through X: bits + 1 bits wide.
      c = x_bit();
      if (count == 0) break;
      const uint32_t width = bits + 1, r = count % width;
      const uint64_t wm = (1ull << width) - 1;
      // X sits just above the operand. With X = 1, ROXL.B by 1 of $80 turns $180 into $101: the
      // result is $01, and C and X are 1.
      uint64_t w = ((uint64_t)c << bits) | v;
      if (r) {
        // Rotating right by r equals rotating left by width - r, so one expression serves both
        // directions. The count was reduced modulo 9, 17 or 33, not modulo the operand size.
        const uint32_t k = op == M68K_OP_ROXL ? r : width - r;
        w = ((w << k) | (w >> (width - k))) & wm;
      }
      res = (uint32_t)(w & m);
      c = (uint32_t)(w >> bits) & 1u;
      break;
    }
    default: break;
  }
  uint16_t f = (uint16_t)(nz(res, size) | (overflow ? SR_V : 0) | (c ? SR_C : 0));
  if (sets_x) set_ccr((uint16_t)(f | (c ? SR_X : 0)), SR_CCR);
  else set_ccr(f, SR_NZVC);
  return res;
}

// ABCD, SBCD and NBCD digit by digit on bytes (NBCD: 0 - operand - X).
uint32_t do_bcd(uint32_t op, uint32_t src, uint32_t dst) {
  // X has to be read before set_ccr replaces it. Both operands must already be bytes, because the
  // high digits are taken by a plain shift.
  const int x = (int)x_bit();
  uint32_t res;
  bool carry;
  if (op == M68K_OP_ABCD) {
    int low = (int)(dst & 0xF) + (int)(src & 0xF) + x;
    // Adding 6 pushes a digit sum of 10 or more into the next digit. $19 + $28 without X: 9 + 8 =
    // 17 becomes 23 ($17), so the low digit is 7 with carry 1, the high digit is 1 + 2 + 1 = 4,
    // and the result is $47.
    if (low >= 10) low += 6;
    int high = (int)(dst >> 4) + (int)(src >> 4) + (low >> 4);
    int sum = (high << 4) | (low & 0xF);
    if (high >= 10) sum += 0x60;
    res = (uint32_t)sum & 0xFFu;
    carry = (sum & 0x100) != 0;
  } else {
    int low = (int)(dst & 0xF) - (int)(src & 0xF) - x;
    // A negative low digit borrows one from the high digit and is then corrected by 6. $42 - $17
    // without X: the low digit is -5, corrected to 5, the high digit is 4 - 1 - 1 = 2, and the
    // result is $25.
    int high = (int)(dst >> 4) - (int)(src >> 4) - (low < 0 ? 1 : 0);
    uint32_t lo = (uint32_t)(low < 0 ? low - 6 : low) & 0xFu;
    uint32_t hi = (uint32_t)(high < 0 ? high - 6 : high) & 0xFu;
    res = (hi << 4) | lo;
    carry = high < 0;
  }
  // As with ADDX, a zero byte keeps the old Z, so a number of several bytes tests zero as a whole.
  // V is cleared in every case.
  uint16_t keep_z = res == 0 ? (uint16_t)(g_cpu.sr & SR_Z) : 0;
  set_ccr((uint16_t)(keep_z | ((res & 0x80) ? SR_N : 0) | (carry ? SR_C | SR_X : 0)), SR_CCR);
  return res;
}

// Only stores the register. ANDI, EORI and MOVE to SR call glue_sr_written themselves afterwards.
inline void sr_write(uint32_t value) { g_cpu.sr = (uint16_t)(value & SR_WRITABLE); }

inline uint32_t popcount16(uint32_t v) { return (uint32_t)std::popcount(v & 0xFFFFu); }

}  // namespace

// The number is the condition field of Bcc, DBcc and Scc, of which the low four bits count. Each
// odd condition is the negation of the even one before it, so 14 (greater) pairs with 15 (less or
// equal).
int eval_cond(uint32_t condition, uint16_t sr) {
  const bool c = sr & SR_C, v = sr & SR_V, z = sr & SR_Z, n = sr & SR_N;
  switch (condition & 15u) {
    case 0: return 1;
    case 1: return 0;
    case 2: return !c && !z;
    case 3: return c || z;
    case 4: return !c;
    case 5: return c;
    case 6: return !z;
    case 7: return z;
    case 8: return !v;
    case 9: return v;
    case 10: return !n;
    case 11: return n;
    case 12: return n == v;
    case 13: return n != v;
    case 14: return !z && n == v;
    default: return z || n != v;
  }
}

// ---- The instruction switch -------------------------------------------------------

int exec_one(const M68kInsn* in, uint32_t* next_pc) {
  const uint32_t pc = in->pc;
  if (pc < 0x400000u) cover(pc);
  const uint16_t op = in->words[0];
  const int size = in->size;
  const uint32_t reg = (uint32_t)in->reg & 7u;
  // The fall-through address comes from the decoded length, not from the cursor, so a case need
  // not consume all its words. It stays local, and g_cpu.pc keeps the address of this instruction
  // while the case runs.
  uint32_t next = pc + in->length;
  Cursor cur = {1, 2};

  switch (in->op) {
    case M68K_OP_MOVE: {
      // The source is located and read before the destination is resolved, matching the order of
      // the extension words. MOVE.W (A0)+,(A0)+ thus reads at the old A0 and writes two bytes
      // above it.
      Loc s = locate(in, in->ea, size, &cur);
      uint32_t v = read_ea_ex(s, size);
      Loc d = locate(in, in->dest_ea, size, &cur);
      flags_logic(v, size);
      write_ea_ex(d, size, v);
      break;
    }
    case M68K_OP_MOVEA: {
      Loc s = locate(in, in->ea, size, &cur);
      // The whole register is written even for a word, $8000 giving $FFFF8000, and the flags are
      // left alone.
      g_cpu.a[reg] = sext(read_ea_ex(s, size), size);
      break;
    }
    case M68K_OP_MOVEQ:
      g_cpu.d[reg] = in->imm;
      flags_logic(in->imm, M68K_SIZE_LONG);
      break;

    // Control flow.
    case M68K_OP_BRA: next = (uint32_t)in->target; break;
    case M68K_OP_BSR:
      push32(next);
      next = (uint32_t)in->target;
      m68ki_discover_add(next);
      break;
    case M68K_OP_BCC:
      if (eval_cond((op >> 8) & 15u, g_cpu.sr)) next = (uint32_t)in->target;
      break;
    case M68K_OP_DBCC:
      // A true condition ends the loop without counting. Otherwise the low word is decremented and
      // the branch is taken unless it wrapped to $FFFF, so a counter of 2 at the first pass runs
      // the body three times. The upper word of Dn is kept.
      if (!eval_cond((op >> 8) & 15u, g_cpu.sr)) {
        const uint32_t low = (g_cpu.d[reg] - 1u) & 0xFFFFu;
        g_cpu.d[reg] = (g_cpu.d[reg] & 0xFFFF0000u) | low;
        if (low != 0xFFFFu) next = (uint32_t)in->target;
      }
      break;
    case M68K_OP_JMP:
      // The address may carry more than 24 bits. m68ki_execute masks it when it stores the program
      // counter, and m68ki_discover_add masks its own copy.
      next = addr_ea(in, in->ea, &cur);
      m68ki_discover_add(next);
      break;
    case M68K_OP_JSR: {
      // The target is computed before the push, because an operand based on A7 must use the stack
      // pointer as it was.
      uint32_t target = addr_ea(in, in->ea, &cur);
      push32(next);
      next = target;
      m68ki_discover_add(next);
      break;
    }
    case M68K_OP_RTS:
      // The return address is read without bus side effects.
      next = glue_peek32(g_cpu.a[7]);
      g_cpu.a[7] += 4;
      break;
    case M68K_OP_RTR: {
      // The frame is a flags word with the return address 2 bytes above it, 6 bytes in all. Only
      // the five flags are taken from that word; the rest of SR is kept.
      uint32_t ccr = m68k_read16(g_cpu.a[7]);
      next = m68k_read32(g_cpu.a[7] + 2);
      g_cpu.a[7] += 6;
      set_ccr((uint16_t)ccr, SR_CCR);
      break;
    }
    case M68K_OP_RTE: {
      // One stack pointer: no swap whatever the stacked S bit says.
      uint32_t sr = m68k_read16(g_cpu.a[7]);
      next = m68k_read32(g_cpu.a[7] + 2);
      g_cpu.a[7] += 6;
      sr_write(sr);
      break;
    }
    case M68K_OP_TRAP: {
      // The return address goes first and SR below it, which is the layout RTE pops. SR is stacked
      // before its trace and supervisor bits change.
      push32(next);
      g_cpu.a[7] -= 2;
      m68k_write16(g_cpu.a[7], g_cpu.sr);
      // Clears trace and sets supervisor, while the interrupt mask and flags carry over.
      sr_write((g_cpu.sr & 0x5FFFu) | 0x2000u);
      // The sixteen vectors start at number 32, four bytes each: TRAP #1 reads its handler address
      // from 33 * 4 = $84.
      next = m68k_read32((32u + (in->imm & 15u)) * 4u) & 0xFFFFFFu;
      break;
    }
    case M68K_OP_NOP: break;

    // Addresses and frames.
    case M68K_OP_LEA: g_cpu.a[reg] = addr_ea(in, in->ea, &cur); break;
    case M68K_OP_PEA: push32(addr_ea(in, in->ea, &cur)); break;
    case M68K_OP_LINK:
      push32(g_cpu.a[reg]);  // LINK A7 pushes A7 as it was
      g_cpu.a[reg] = g_cpu.a[7];
      // The displacement is signed and normally negative: $FFF8 reserves 8 bytes below the saved
      // register.
      g_cpu.a[7] += sext16(in->words[1]);
      break;
    case M68K_OP_UNLK: {
      // A7 := An + 4 before An := the saved long, so UNLK A7 ends with A7 =
      // the long it loaded, as the 68000 does.
      const uint32_t frame = g_cpu.a[reg];
      const uint32_t saved = m68k_read32(frame);
      g_cpu.a[7] = frame + 4;
      g_cpu.a[reg] = saved;
      break;
    }
    case M68K_OP_MOVEM: {
      const uint32_t mask = in->words[1];
      const uint32_t ea_mode = ((uint32_t)in->ea >> 3) & 7u, ea_reg = (uint32_t)in->ea & 7u;
      const uint32_t step = size == M68K_SIZE_LONG ? 4u : 2u;
      // The register mask occupies the first word after the opcode, so the address's own extension
      // words start at index 2.
      cur = Cursor{2, 4};
      const bool to_regs = (op & 0x0400) != 0;
      if (!to_regs && ea_mode == 4) {
        // Pre-decrement: A7 down to D0 (mask bit 0 = A7); An is updated after
        // the transfer, so a stored An holds its initial value.
        uint32_t address = g_cpu.a[ea_reg];
        // Walking down from A7 leaves D0 at the lowest address, the same layout the ascending loop
        // below reads back. Here mask $8001 means D0 and A7, with A7 stored first.
        for (uint32_t i = 0; i < 16; ++i) {
          if (!(mask & (1u << i))) continue;
          const uint32_t r = 15 - i;
          address -= step;
          mem_write(address, size, r < 8 ? g_cpu.d[r] : g_cpu.a[r - 8]);
        }
        g_cpu.a[ea_reg] = address;
        break;
      }
      uint32_t address = addr_ea(in, in->ea, &cur);
      for (uint32_t i = 0; i < 16; ++i) {
        if (!(mask & (1u << i))) continue;
        if (to_regs) {
          uint32_t v = mem_read(address, size);
          // Word loads fill the whole register with the sign-extended value, data registers
          // included.
          if (size == M68K_SIZE_WORD) v = sext16(v);
          if (i < 8) g_cpu.d[i] = v;
          else g_cpu.a[i - 8] = v;
        } else {
          mem_write(address, size, i < 8 ? g_cpu.d[i] : g_cpu.a[i - 8]);
        }
        address += step;
      }
      // This comes after the loop, so if the base register is itself in the mask, the value loaded
      // into it is replaced by the final address.
      if (ea_mode == 3) g_cpu.a[ea_reg] = address;
      break;
    }

    // Single-operand operations.
    case M68K_OP_TST: {
      Loc l = locate(in, in->ea, size, &cur);
      flags_logic(read_ea_ex(l, size), size);
      break;
    }
    case M68K_OP_CLR: {
      Loc l = locate(in, in->ea, size, &cur);
      (void)read_ea_ex(l, size);  // the 68000 reads before it clears
      set_ccr(SR_Z, SR_NZVC);
      write_ea_ex(l, size, 0);
      break;
    }
    case M68K_OP_NEG: {
      Loc l = locate(in, in->ea, size, &cur);
      uint32_t d = read_ea_ex(l, size), res = 0u - d;
      flags_sub(d, 0, res, size);
      write_ea_ex(l, size, res);
      break;
    }
    case M68K_OP_NEGX: {
      Loc l = locate(in, in->ea, size, &cur);
      const uint32_t m = size_mask(size), msb = size_msb(size);
      uint32_t d = read_ea_ex(l, size), x = x_bit(), res = (0u - d - x) & m;
      // The operation is 0 - d - X, which borrows unless both are zero; the 64-bit sum keeps d =
      // $FFFFFFFF plus X from wrapping to 0. V needs d and the result both negative, as for byte
      // $80 without X.
      flags_extended(res, size, (uint64_t)d + x > 0, (d & res & msb) != 0);
      write_ea_ex(l, size, res);
      break;
    }
    case M68K_OP_NOT: {
      Loc l = locate(in, in->ea, size, &cur);
      uint32_t res = ~read_ea_ex(l, size) & size_mask(size);
      flags_logic(res, size);
      write_ea_ex(l, size, res);
      break;
    }
    case M68K_OP_EXT:
      if (size == M68K_SIZE_WORD) {
        // EXT.W spreads bit 7 through the low word and keeps the upper word: $12340080 becomes
        // $1234FF80. EXT.L below replaces the whole register.
        g_cpu.d[reg] = (g_cpu.d[reg] & 0xFFFF0000u) | (sext8(g_cpu.d[reg]) & 0xFFFFu);
        flags_logic(g_cpu.d[reg], M68K_SIZE_WORD);
      } else {
        g_cpu.d[reg] = sext16(g_cpu.d[reg]);
        flags_logic(g_cpu.d[reg], M68K_SIZE_LONG);
      }
      break;
    case M68K_OP_SWAP:
      g_cpu.d[reg] = (g_cpu.d[reg] << 16) | (g_cpu.d[reg] >> 16);
      flags_logic(g_cpu.d[reg], M68K_SIZE_LONG);
      break;
    case M68K_OP_TAS: {
      Loc l = locate(in, in->ea, M68K_SIZE_BYTE, &cur);
      uint32_t v = read_ea_ex(l, M68K_SIZE_BYTE);
      // The flags describe the byte as it was before bit 7 is set, which is what makes it usable
      // as a test.
      flags_logic(v, M68K_SIZE_BYTE);
      write_ea_ex(l, M68K_SIZE_BYTE, v | 0x80u);
      break;
    }
    case M68K_OP_SCC: {
      Loc l = locate(in, in->ea, M68K_SIZE_BYTE, &cur);
      write_ea_ex(l, M68K_SIZE_BYTE, eval_cond((op >> 8) & 15u, g_cpu.sr) ? 0xFFu : 0u);
      break;
    }
    case M68K_OP_NBCD: {
      Loc l = locate(in, in->ea, M68K_SIZE_BYTE, &cur);
      // Subtracting from 0 gives the decimal complement: $01 without X becomes $99 and sets C and
      // X.
      uint32_t res = do_bcd(M68K_OP_SBCD, read_ea_ex(l, M68K_SIZE_BYTE), 0);
      write_ea_ex(l, M68K_SIZE_BYTE, res);
      break;
    }

    // Immediate operations.
    case M68K_OP_ORI:
    case M68K_OP_ANDI:
    case M68K_OP_SUBI:
    case M68K_OP_ADDI:
    case M68K_OP_EORI:
    case M68K_OP_CMPI: {
      // The immediate precedes the operand's own extension words and takes one word, or two for a
      // long. Starting the cursor at 1 would read the immediate as an address.
      cur = size == M68K_SIZE_LONG ? Cursor{3, 6} : Cursor{2, 4};
      const uint32_t src = in->imm & size_mask(size);
      Loc l = locate(in, in->ea, size, &cur);
      const uint32_t d = read_ea_ex(l, size);
      uint32_t res = 0;
      switch (in->op) {
        case M68K_OP_ORI: res = d | src; flags_logic(res, size); break;
        case M68K_OP_ANDI: res = d & src; flags_logic(res, size); break;
        case M68K_OP_EORI: res = d ^ src; flags_logic(res, size); break;
        case M68K_OP_ADDI: res = d + src; flags_add(src, d, res, size); break;
        case M68K_OP_SUBI: res = d - src; flags_sub(src, d, res, size); break;
        default: flags_cmp(src, d, d - src, size); break;
      }
      if (in->op != M68K_OP_CMPI) write_ea_ex(l, size, res);
      break;
    }
    // The upper byte of SR passes through in all three CCR forms, and sr_write then drops bits
    // 7-5.
    case M68K_OP_ORI_CCR: sr_write((g_cpu.sr & 0xFF00u) | ((g_cpu.sr | in->imm) & 0xFFu)); break;
    case M68K_OP_ANDI_CCR: sr_write((g_cpu.sr & 0xFF00u) | (g_cpu.sr & in->imm & 0xFFu)); break;
    case M68K_OP_EORI_CCR: sr_write((g_cpu.sr & 0xFF00u) | ((g_cpu.sr ^ in->imm) & 0xFFu)); break;
    // ORI cannot lower the interrupt mask, so it needs no interrupt check.
    case M68K_OP_ORI_SR: sr_write(g_cpu.sr | in->imm); break;
    case M68K_OP_ANDI_SR:
      sr_write(g_cpu.sr & in->imm);
      // ANDI can lower the interrupt mask. The call takes no argument, so the new SR has to be in
      // g_cpu first.
      glue_sr_written();
      break;
    case M68K_OP_EORI_SR:
      sr_write(g_cpu.sr ^ in->imm);
      glue_sr_written();
      break;

    // Two-operand arithmetic and logic.
    case M68K_OP_ADD:
    case M68K_OP_SUB:
    case M68K_OP_AND:
    case M68K_OP_OR: {
      Loc l = locate(in, in->ea, size, &cur);
      // Opcode bit 8 gives the direction. It decides which side is dst, which matters for SUB:
      // either operand - Dn back to the operand, or Dn - operand into Dn.
      const bool to_ea = (op & 0x0100) != 0;
      const uint32_t e = read_ea_ex(l, size), r = g_cpu.d[reg] & size_mask(size);
      const uint32_t src = to_ea ? r : e, dst = to_ea ? e : r;
      uint32_t res;
      switch (in->op) {
        case M68K_OP_ADD: res = dst + src; flags_add(src, dst, res, size); break;
        case M68K_OP_SUB: res = dst - src; flags_sub(src, dst, res, size); break;
        case M68K_OP_AND: res = dst & src; flags_logic(res, size); break;
        default: res = dst | src; flags_logic(res, size); break;
      }
      if (to_ea) {
        write_ea_ex(l, size, res);
      } else {
        const uint32_t m = size_mask(size);
        g_cpu.d[reg] = (g_cpu.d[reg] & ~m) | (res & m);
      }
      break;
    }
    case M68K_OP_EOR: {
      Loc l = locate(in, in->ea, size, &cur);
      uint32_t res = read_ea_ex(l, size) ^ (g_cpu.d[reg] & size_mask(size));
      flags_logic(res, size);
      write_ea_ex(l, size, res);
      break;
    }
    case M68K_OP_CMP: {
      Loc l = locate(in, in->ea, size, &cur);
      // dst may keep its upper bits here because sub_flags masks all three values to the operand
      // size.
      const uint32_t src = read_ea_ex(l, size), dst = g_cpu.d[reg];
      flags_cmp(src, dst, dst - src, size);
      break;
    }
    case M68K_OP_ADDA:
    case M68K_OP_SUBA:
    case M68K_OP_CMPA: {
      Loc l = locate(in, in->ea, size, &cur);
      // A word source is extended to a long and the operation is always 32 bits wide, so CMPA.W
      // compares the whole address register. ADDA and SUBA leave the flags alone.
      const uint32_t src = sext(read_ea_ex(l, size), size);
      if (in->op == M68K_OP_ADDA) g_cpu.a[reg] += src;
      else if (in->op == M68K_OP_SUBA) g_cpu.a[reg] -= src;
      else flags_cmp(src, g_cpu.a[reg], g_cpu.a[reg] - src, M68K_SIZE_LONG);
      break;
    }
    case M68K_OP_ADDQ:
    case M68K_OP_SUBQ: {
      const bool add = in->op == M68K_OP_ADDQ;
      if (((uint32_t)in->ea >> 3) == 1) {
        // An address register changes whole and keeps the flags.
        const uint32_t r = (uint32_t)in->ea & 7u;
        // The operand size is ignored: ADDQ.W #1 turns $0000FFFF into $00010000. Going through
        // write_ea_ex would refuse the instruction.
        g_cpu.a[r] = add ? g_cpu.a[r] + in->imm : g_cpu.a[r] - in->imm;
        break;
      }
      Loc l = locate(in, in->ea, size, &cur);
      const uint32_t d = read_ea_ex(l, size), src = in->imm;
      uint32_t res = add ? d + src : d - src;
      if (add) flags_add(src, d, res, size);
      else flags_sub(src, d, res, size);
      write_ea_ex(l, size, res);
      break;
    }
    case M68K_OP_ADDX:
    case M68K_OP_SUBX: {
      const uint32_t ry = (uint32_t)in->ea & 7u, rx = reg;
      const uint32_t m = size_mask(size), msb = size_msb(size), x = x_bit();
      uint32_t src, dst;
      Loc d = {LOC_D, (uint8_t)rx, 0, 0};
      if (in->memory_form) {
        // The source is stepped and read before the destination register moves. If both are the
        // same register, the operands are the two adjacent items below its old value.
        g_cpu.a[ry] -= step_of(ry, size);
        src = mem_read(g_cpu.a[ry], size);
        g_cpu.a[rx] -= step_of(rx, size);
        d = Loc{LOC_MEM, 0, g_cpu.a[rx], 0};
        dst = mem_read(d.address, size);
      } else {
        src = g_cpu.d[ry] & m;
        dst = g_cpu.d[rx] & m;
      }
      uint32_t res;
      if (in->op == M68K_OP_ADDX) {
        res = (dst + src + x) & m;
        flags_extended(res, size, (uint64_t)dst + src + x > m, ((src ^ res) & (dst ^ res) & msb) != 0);
      } else {
        res = (dst - src - x) & m;
        // Adding X to the source in 64 bits keeps $FFFFFFFF + 1 from wrapping to 0 and hiding the
        // borrow.
        flags_extended(res, size, (uint64_t)src + x > dst, ((src ^ dst) & (res ^ dst) & msb) != 0);
      }
      write_ea_ex(d, size, res);
      break;
    }
    case M68K_OP_CMPM: {
      const uint32_t ry = (uint32_t)in->ea & 7u, rx = reg;
      // Each register steps right after its own read, so with the same register twice the
      // instruction compares two adjacent items.
      const uint32_t src = mem_read(g_cpu.a[ry], size);
      g_cpu.a[ry] += step_of(ry, size);
      const uint32_t dst = mem_read(g_cpu.a[rx], size);
      g_cpu.a[rx] += step_of(rx, size);
      flags_cmp(src, dst, dst - src, size);
      break;
    }
    case M68K_OP_MULU:
    case M68K_OP_MULS: {
      Loc l = locate(in, in->ea, M68K_SIZE_WORD, &cur);
      const uint32_t s = read_ea_ex(l, M68K_SIZE_WORD), d = g_cpu.d[reg] & 0xFFFFu;
      // The largest unsigned product, $FFFF * $FFFF = $FFFE0001, still fits 32 bits, so V and C
      // are simply cleared.
      uint32_t res = in->op == M68K_OP_MULU ? s * d : (uint32_t)((int32_t)(int16_t)s * (int32_t)(int16_t)d);
      g_cpu.d[reg] = res;
      flags_logic(res, M68K_SIZE_LONG);
      break;
    }
    case M68K_OP_DIVU:
    case M68K_OP_DIVS: {
      Loc l = locate(in, in->ea, M68K_SIZE_WORD, &cur);
      const uint32_t s = read_ea_ex(l, M68K_SIZE_WORD);
      if (s == 0) return 1;  // no zero-divide exception here; the operand was read
      const uint32_t dividend = g_cpu.d[reg];
      uint32_t quotient, remainder;
      bool overflow;
      if (in->op == M68K_OP_DIVU) {
        quotient = dividend / s;
        remainder = dividend % s;
        overflow = quotient > 0xFFFFu;
      } else {
        // With 64 bits $80000000 / -1 gives 2147483648, which the range check reports as overflow;
        // in 32 bits that division is undefined in C++.
        const int64_t n = (int32_t)dividend, dv = (int16_t)s;
        const int64_t q = n / dv;  // rounds toward zero; the remainder takes n's sign
        quotient = (uint32_t)q;
        remainder = (uint32_t)(n % dv);
        overflow = q < -32768 || q > 32767;
      }
      if (overflow) {
        // The data register keeps its dividend on overflow. N and V are set, Z and C cleared, and
        // X is untouched.
        set_ccr(SR_N | SR_V, SR_NZVC);
        break;
      }
      // The remainder goes in the upper word and the quotient in the lower: 100000 / 7 is 14285
      // remainder 5 and stores $000537CD. Signed -7 / 2 gives -3 remainder -1 and stores
      // $FFFFFFFD.
      g_cpu.d[reg] = (remainder << 16) | (quotient & 0xFFFFu);
      flags_logic(quotient, M68K_SIZE_WORD);
      break;
    }
    case M68K_OP_ABCD:
    case M68K_OP_SBCD: {
      const uint32_t ry = (uint32_t)in->ea & 7u, rx = reg;
      if (in->memory_form) {
        g_cpu.a[ry] -= step_of(ry, M68K_SIZE_BYTE);
        const uint32_t src = m68k_read8(g_cpu.a[ry]);
        g_cpu.a[rx] -= step_of(rx, M68K_SIZE_BYTE);
        const uint32_t dst = m68k_read8(g_cpu.a[rx]);
        m68k_write8(g_cpu.a[rx], (uint8_t)do_bcd(in->op, src, dst));
      } else {
        const uint32_t res = do_bcd(in->op, g_cpu.d[ry] & 0xFFu, g_cpu.d[rx] & 0xFFu);
        g_cpu.d[rx] = (g_cpu.d[rx] & ~0xFFu) | res;
      }
      break;
    }
    case M68K_OP_EXG: {
      const uint32_t rx = (op >> 9) & 7u, ry = op & 7u;
      // Opcode bits 7-3 select the banks: $40 swaps two data registers, $48 two address registers,
      // and the remaining form a data register (rx) with an address register (ry).
      uint32_t* x = (op & 0x00F8) == 0x0048 ? &g_cpu.a[rx] : &g_cpu.d[rx];
      uint32_t* y = (op & 0x00F8) == 0x0040 ? &g_cpu.d[ry] : &g_cpu.a[ry];
      const uint32_t t = *x;
      *x = *y;
      *y = t;
      break;
    }

    // Shifts and rotates.
    case M68K_OP_ASL:
    case M68K_OP_ASR:
    case M68K_OP_LSL:
    case M68K_OP_LSR:
    case M68K_OP_ROL:
    case M68K_OP_ROR:
    case M68K_OP_ROXL:
    case M68K_OP_ROXR:
      if (in->memory_shift) {
        Loc l = locate(in, in->ea, M68K_SIZE_WORD, &cur);
        uint32_t res = do_shift(in->op, read_ea_ex(l, M68K_SIZE_WORD), 1, M68K_SIZE_WORD);
        write_ea_ex(l, M68K_SIZE_WORD, res);
      } else {
        // A non-negative ea names the count register, taken modulo 64, so the count can be 0 or
        // exceed the operand width. Otherwise the decoder supplied an immediate count of 1-8.
        const uint32_t count = in->ea >= 0 ? g_cpu.d[in->ea & 7] & 63u : in->imm;
        const uint32_t m = size_mask(size);
        const uint32_t res = do_shift(in->op, g_cpu.d[reg], count, size);
        g_cpu.d[reg] = (g_cpu.d[reg] & ~m) | (res & m);
      }
      break;

    // Bit operations: a data register is a long (bit number modulo 32), any
    // other operand a byte (modulo 8).
    case M68K_OP_BTST:
    case M68K_OP_BCHG:
    case M68K_OP_BCLR:
    case M68K_OP_BSET: {
      const bool dynamic = (op & 0x0100) != 0;
      // A static bit number occupies the first word after the opcode, so the operand's extension
      // words begin one later.
      if (!dynamic) cur = Cursor{2, 4};
      const uint32_t number = dynamic ? g_cpu.d[reg] : in->imm;
      const bool data_reg = ((uint32_t)in->ea >> 3) == 0;
      const int osize = data_reg ? M68K_SIZE_LONG : M68K_SIZE_BYTE;
      // Number 12 selects bit 12 of a data register but bit 4 of a memory byte.
      const uint32_t bit = 1u << (number & (data_reg ? 31u : 7u));
      Loc l = locate(in, in->ea, osize, &cur);
      const uint32_t v = read_ea_ex(l, osize);
      // Z reports the bit as it was before the change, and no other flag is touched.
      set_ccr((v & bit) ? 0 : SR_Z, SR_Z);
      if (in->op == M68K_OP_BTST) break;
      const uint32_t res = in->op == M68K_OP_BCHG ? v ^ bit : in->op == M68K_OP_BCLR ? v & ~bit : v | bit;
      write_ea_ex(l, osize, res);
      break;
    }

    // Status register and USP.
    case M68K_OP_MOVE_SR: {
      Loc l = locate(in, in->ea, M68K_SIZE_WORD, &cur);
      if (in->from_status) {
        write_ea_ex(l, M68K_SIZE_WORD, g_cpu.sr);
      } else {
        sr_write(read_ea_ex(l, M68K_SIZE_WORD));
        // A write to SR may lower the interrupt mask, as with ANDI above. Reading SR needs no such
        // call.
        glue_sr_written();
      }
      break;
    }
    case M68K_OP_MOVE_CCR: {
      Loc l = locate(in, in->ea, M68K_SIZE_WORD, &cur);
      if (in->from_status) write_ea_ex(l, M68K_SIZE_WORD, g_cpu.sr & SR_CCR);
      else set_ccr((uint16_t)read_ea_ex(l, M68K_SIZE_WORD), SR_CCR);
      break;
    }
    case M68K_OP_MOVE_USP:
      // One stack pointer: only the USP field and the address register.
      if (op & 0x0008) g_cpu.a[reg] = g_cpu.usp;
      else g_cpu.usp = g_cpu.a[reg];
      break;

    // Not carried out: unknown words, STOP, MOVEP, CHK, MOVEC, RESET, TRAPV,
    // ILLEGAL and lines A and F.
    default: return 1;
  }
  *next_pc = next;
  return 0;
}

// ---- The cycle estimate -----------------------------------------------------------

namespace {

// Effective-address time of an operand; the long column when long.
uint32_t ea_time(int ea, bool is_long) {
  // Times follow the addressing mode alone, and a long adds 4 for its second bus word:
  // displacement mode costs 8, or 12 for a long. Registers and undefined mode 7 forms cost
  // nothing.
  const uint32_t mode = ((uint32_t)ea >> 3) & 7u, r = (uint32_t)ea & 7u;
  uint32_t t;
  switch (mode) {
    case 0:
    case 1: return 0;
    case 2:
    case 3: t = 4; break;
    case 4: t = 6; break;
    case 5: t = 8; break;
    case 6: t = 10; break;
    default:
      switch (r) {
        case 0:
        case 2: t = 8; break;
        case 1: t = 12; break;
        case 3: t = 10; break;
        case 4: t = 4; break;
        default: return 0;
      }
      break;
  }
  return is_long ? t + 4 : t;
}

}  // namespace

uint32_t interp_estimate_cycles(const M68kInsn* in) {
  const bool lg = in->size == M68K_SIZE_LONG;
  // An immediate-count shift has ea = -1, which must not be split into mode and register.
  const uint32_t e = in->ea >= 0 ? ea_time(in->ea, lg) : 0;
  const uint16_t op = in->words[0];
  switch (in->op) {
    // The destination is charged from the same table as the source: MOVE.L (A0),(d16,A1) is 4 + 8
    // + 12 = 24.
    case M68K_OP_MOVE: return 4 + e + ea_time(in->dest_ea, lg);
    case M68K_OP_MOVEA:
    case M68K_OP_CMPM:
    case M68K_OP_ORI_CCR:
    case M68K_OP_ORI_SR:
    case M68K_OP_ANDI_CCR:
    case M68K_OP_ANDI_SR:
    case M68K_OP_EORI_CCR:
    // The CCR and SR forms carry ea 60, the immediate mode, so e is 4 and the total 8 when the
    // size is not long.
    case M68K_OP_EORI_SR: return 4 + e;
    case M68K_OP_MOVEQ:
    case M68K_OP_NOP:
    case M68K_OP_EXT:
    case M68K_OP_SWAP:
    case M68K_OP_TAS:
    case M68K_OP_MOVE_USP: return 4;
    case M68K_OP_TST:
    case M68K_OP_CLR:
    case M68K_OP_NEG:
    case M68K_OP_NEGX:
    case M68K_OP_NOT: return lg ? 6 : 4;
    case M68K_OP_ADDQ:
    case M68K_OP_SUBQ:
    case M68K_OP_ADDX:
    case M68K_OP_SUBX: return lg ? 8 : 4;
    case M68K_OP_ADD:
    case M68K_OP_SUB:
    case M68K_OP_AND:
    case M68K_OP_OR:
    case M68K_OP_EOR:
    case M68K_OP_CMP: return (lg ? 6 : 4) + e;
    case M68K_OP_ADDA:
    case M68K_OP_SUBA:
    case M68K_OP_CMPA: return (lg ? 6 : 8) + e;
    case M68K_OP_ORI:
    case M68K_OP_ANDI:
    case M68K_OP_SUBI:
    case M68K_OP_ADDI:
    case M68K_OP_EORI: return lg ? 16 : 8;
    case M68K_OP_CMPI: return lg ? 14 : 8;
    case M68K_OP_LEA: {
      // An operand without an address time would make the instruction free, so 4 is the floor.
      const uint32_t t = ea_time(in->ea, true);
      return t ? t : 4;
    }
    case M68K_OP_PEA: return 12 + ea_time(in->ea, true);
    case M68K_OP_MOVE_CCR: return 12 + e;
    case M68K_OP_JMP: return 10 + e;
    case M68K_OP_JSR: return 18 + e;
    case M68K_OP_BSR: return 18;
    case M68K_OP_BRA:
    case M68K_OP_BCC: return 10;
    case M68K_OP_DBCC:
    case M68K_OP_UNLK: return 12;
    case M68K_OP_RTS:
    case M68K_OP_LINK: return 16;
    case M68K_OP_RTE:
    case M68K_OP_RTR: return 20;
    case M68K_OP_TRAP: return 34;
    case M68K_OP_MOVEM: {
      // Each register in the mask costs 8 as a long and 4 as a word: MOVEM.L with eight registers
      // at (A0) is 8 + 12 + 64 = 84. Without a mask word, four registers are assumed.
      const uint32_t n = in->word_count >= 2 ? popcount16(in->words[1]) : 4;
      return lg ? e + 12 + 8 * n : e + 8 + 4 * n;
    }
    case M68K_OP_SCC:
    case M68K_OP_NBCD:
    case M68K_OP_MOVE_SR:
    case M68K_OP_BTST:
    case M68K_OP_ABCD:
    case M68K_OP_SBCD:
    case M68K_OP_EXG: return 6;
    case M68K_OP_BCHG:
    case M68K_OP_BCLR:
    case M68K_OP_BSET: return 8;
    case M68K_OP_MULU:
    case M68K_OP_MULS: return 70;
    case M68K_OP_DIVU: return 140;
    case M68K_OP_DIVS: return 150;
    case M68K_OP_LSL:
    case M68K_OP_LSR:
    case M68K_OP_ASL:
    case M68K_OP_ASR:
    case M68K_OP_ROL:
    case M68K_OP_ROR:
    case M68K_OP_ROXL:
    case M68K_OP_ROXR: {
      // Memory forms are charged by the same rule, read from their opcode.
      if (op & 0x0020) return lg ? 16 : 14;
      // For immediate counts the field value 0 stands for 8, so LSL.W #8 costs 6 + 16 = 22. A
      // count held in a register cannot be read from the opcode and took the flat charge above.
      uint32_t c = (op >> 9) & 7u;
      if (c == 0) c = 8;
      return (lg ? 8 : 6) + 2 * c;
    }
    default: return 0;  // not carried out, not charged
  }
}

// ---- Execute and charge -------------------------------------------------------------

void m68ki_cover(uint32_t pc) { cover(pc); }

int m68ki_execute(const M68kInsn* insn) {
  // The flag would otherwise remain set from an earlier refused instruction and stop this one too.
  s_illegal_ea = 0;
  uint32_t next = 0;
  if (exec_one(insn, &next) != 0 || s_illegal_ea) {
    // Only the failing address and opcode are recorded. g_cpu.pc stays on this instruction, and no
    // cycles are charged.
    g_m68ki_bad_pc = insn->pc & 0xFFFFFFu;
    g_m68ki_bad_op = insn->words[0];
    return M68KI_REFUSED;
  }
  // Stored before the charge, so that code reached through m68ki_charge finds the address of the
  // next instruction.
  g_cpu.pc = next & 0xFFFFFFu;
  m68ki_charge(interp_estimate_cycles(insn));
  return M68KI_DONE;
}
