// Effective-address emitters: operand resolution and the MC68000 access order
// (source, destination, read-modify-write, control addressing).
#include "runtime/generated/gen/gen_emit.h"

// The result stays unsigned so that adding a negative displacement wraps modulo 2^32 without
// signed overflow: $9E becomes $FFFFFF9E, which subtracts 98.
static uint32_t sext8(uint32_t v) { return (uint32_t)(int32_t)(int8_t)(uint8_t)v; }
static uint32_t sext16(uint32_t v) { return (uint32_t)(int32_t)(int16_t)(uint16_t)v; }

// Out-of-range indexes read as 0, which lets gen_operand fetch two words up front even when the
// operand has fewer.
static uint16_t word_at(const GenBody& b, int index) {
  if (index < 0 || index >= M68K_INSN_MAX_WORDS) return 0;
  return b.insn->words[index];
}

// Extension words an operand occupies, needed to find where the next operand's words begin. A byte
// immediate still takes a full word; only a long one takes two.
int gen_ea_ext_words(int ea, int size) {
  int mode = (ea >> 3) & 7, reg = ea & 7;
  if (mode == 5 || mode == 6) return 1;
  if (mode != 7) return 0;
  switch (reg) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 1;
    case 3: return 1;
    case 4: return size == M68K_SIZE_LONG ? 2 : 1;
    default: return 0;
  }
}

// Decodes an operand without emitting anything. ext_index counts from the opcode word as 0, so the
// caller must add the words of any immediate, mask or source operand stored earlier.
GenOperand gen_operand(const GenBody& b, int ea, int size, int ext_index) {
  GenOperand op = {};
  op.mode = (ea >> 3) & 7;
  op.reg = ea & 7;
  op.size = size;
  op.ext_index = ext_index;
  op.ext_words = gen_ea_ext_words(ea, size);
  uint32_t w0 = word_at(b, ext_index);
  uint32_t w1 = word_at(b, ext_index + 1);
  // With pc $200 an operand at index 1 has base $202; after a one-word immediate it is at index 2
  // and the base is $204.
  uint32_t ext_addr = b.pc + 2u * (uint32_t)ext_index;  // base of PC-relative modes
  switch (op.mode) {
    case 5: op.disp = sext16(w0); break;
    case 6:
      op.disp = sext8(w0 & 0xFF);
      // Numbers 0-7 are D0-D7 and 8-15 are A0-A7, as index_expr splits them.
      op.index_reg = (int)((w0 >> 12) & 15);
      op.index_long = (w0 >> 11) & 1;
      break;
    case 7:
      switch (op.reg) {
        // Absolute short addresses are sign-extended, so $8000 means $FFFF8000, in the upper end
        // of the address space.
        case 0: op.value = sext16(w0); break;
        case 1: op.value = (w0 << 16) | w1; break;
        case 2:
          op.value = ext_addr + sext16(w0);
          op.pc_relative = true;
          break;
        case 3:
          op.value = ext_addr + sext8(w0 & 0xFF);
          op.index_reg = (int)((w0 >> 12) & 15);
          op.index_long = (w0 >> 11) & 1;
          op.pc_relative = true;
          break;
        case 4:
          if (size == M68K_SIZE_BYTE) op.value = w0 & 0xFF;
          else if (size == M68K_SIZE_WORD) op.value = w0;
          else op.value = (w0 << 16) | w1;
          break;
        default: break;
      }
      break;
    default: break;
  }
  return op;
}

// Step of (An)+ and -(An): the operand size, but byte accesses through A7 keep
// the stack pointer even.
static uint32_t step_of(const GenOperand& op) {
  uint32_t n = gen_size_bytes(op.size);
  if (n == 1 && op.reg == 7) n = 2;
  return n;
}

static std::string index_expr(const GenOperand& op) {
  std::string r = op.index_reg < 8 ? gen_dreg(op.index_reg) : gen_areg(op.index_reg - 8);
  return op.index_long ? r : "vsg_sext16(" + r + ")";
}

// Mode 7 with register 4 is an immediate: it has no address, so it is excluded along with the two
// register modes.
static bool is_memory(const GenOperand& op) {
  return op.mode >= 2 && !(op.mode == 7 && op.reg == 4);
}

// Address of a memory operand into a temp or constant; applies and stores a
// predecrement first when predec is set.
static std::string address_of(GenBody& b, const GenOperand& op, bool predec) {
  std::string an = gen_areg(op.reg);
  switch (op.mode) {
    case 2:
    case 3: {
      // An is copied into a temp so that later emitted changes to the register, such as a
      // postincrement, leave the address intact.
      std::string t = gen_temp(b, "ea");
      gen_line(b, "uint32_t %s = %s;", t.c_str(), an.c_str());
      return t;
    }
    case 4: {
      std::string t = gen_temp(b, "ea");
      if (predec) {
        gen_line(b, "uint32_t %s = %s - %u;", t.c_str(), an.c_str(), step_of(op));
        // The decremented register is stored before the access is emitted. For a long with An at
        // $1000, both An and the temp become $FFC.
        gen_line(b, "%s = %s;", an.c_str(), t.c_str());
      } else {
        gen_line(b, "uint32_t %s = %s;", t.c_str(), an.c_str());
      }
      return t;
    }
    case 5: {
      std::string t = gen_temp(b, "ea");
      gen_line(b, "uint32_t %s = %s + %s;", t.c_str(), an.c_str(), gen_hex(op.disp).c_str());
      return t;
    }
    case 6: {
      std::string t = gen_temp(b, "ea");
      gen_line(b, "uint32_t %s = %s + %s + %s;", t.c_str(), an.c_str(), gen_hex(op.disp).c_str(),
               index_expr(op).c_str());
      return t;
    }
    case 7:
      // The emitted constant depends on where the instruction stands, so a row with identical
      // words at another pc must not share this body.
      if (op.pc_relative) b.address_dependent = true;
      if (op.reg == 3) {
        std::string t = gen_temp(b, "ea");
        gen_line(b, "uint32_t %s = %s + %s;", t.c_str(), gen_hex(op.value).c_str(),
                 index_expr(op).c_str());
        return t;
      }
      // Absolute and d16(PC) addresses are known at generation time, so they are returned as
      // constants and no line is emitted.
      return gen_hex(op.value);
    default: return "0u";
  }
}

static std::string low_part(const std::string& reg, int size) {
  if (size == M68K_SIZE_LONG) return reg;
  return "(" + reg + " & " + gen_hex(gen_size_mask(size)) + ")";
}

// Does nothing for modes other than (An)+. It must be emitted after the access so that the
// register keeps its old value until then.
void gen_postincrement(GenBody& b, const GenOperand& op) {
  if (op.mode != 3) return;
  std::string an = gen_areg(op.reg);
  gen_line(b, "%s += %u;", an.c_str(), step_of(op));
}

// Returns an expression for the value: a constant for immediates, otherwise a fresh temp. Even
// registers are copied, so the value survives a later write to the same register.
std::string gen_read(GenBody& b, const GenOperand& op) {
  if (op.mode == 7 && op.reg == 4) return gen_hex(op.value & gen_size_mask(op.size));
  std::string v = gen_temp(b, "v");
  if (op.mode == 0 || op.mode == 1) {
    std::string r = op.mode == 0 ? gen_dreg(op.reg) : gen_areg(op.reg);
    gen_line(b, "uint32_t %s = %s;", v.c_str(), low_part(r, op.size).c_str());
    return v;
  }
  std::string ea = address_of(b, op, true);
  gen_line(b, "uint32_t %s = %s;", v.c_str(), gen_mem_read(op.size, ea).c_str());
  gen_postincrement(b, op);
  return v;
}

// On the MC68000 byte and word results leave the upper bits of Dn alone, so only a long is a plain
// assignment.
void gen_dreg_write(GenBody& b, int n, int size, const std::string& value) {
  std::string r = gen_dreg(n);
  if (size == M68K_SIZE_BYTE) gen_line(b, "vsg_set8(%s, %s);", r.c_str(), value.c_str());
  else if (size == M68K_SIZE_WORD) gen_line(b, "vsg_set16(%s, %s);", r.c_str(), value.c_str());
  else gen_line(b, "%s = %s;", r.c_str(), value.c_str());
}

void gen_write(GenBody& b, const GenOperand& op, const std::string& value) {
  if (op.mode == 0) {
    gen_dreg_write(b, op.reg, op.size, value);
    return;
  }
  // An address register is assigned whole whatever the operand size, so value must already be
  // extended to 32 bits.
  if (op.mode == 1) {
    gen_line(b, "%s = %s;", gen_areg(op.reg).c_str(), value.c_str());
    return;
  }
  // This works out the address anew, predecrement included. Following gen_read with gen_write on
  // the same -(An) operand would therefore decrement twice; the gen_rmw pair below avoids that.
  std::string ea = address_of(b, op, true);
  gen_line(b, "%s;", gen_mem_write(op.size, ea, value).c_str());
  gen_postincrement(b, op);
}

// First half of a read-modify-write. The address temp is kept in the result and the postincrement
// is held back, so that gen_rmw_write can store to the same place.
GenRmw gen_rmw_read(GenBody& b, const GenOperand& op) {
  GenRmw rmw;
  if (!is_memory(op)) {
    rmw.value = gen_read(b, op);
    return rmw;
  }
  rmw.addr = address_of(b, op, true);
  rmw.value = gen_temp(b, "v");
  gen_line(b, "uint32_t %s = %s;", rmw.value.c_str(), gen_mem_read(op.size, rmw.addr).c_str());
  return rmw;
}

// Must get the same op and the rmw from gen_rmw_read. For a byte at (A0)+ the pair emits the
// address copy, the read, the write and then A0 += 1.
void gen_rmw_write(GenBody& b, const GenOperand& op, const GenRmw& rmw, const std::string& value) {
  if (!is_memory(op)) {
    gen_write(b, op, value);
    return;
  }
  gen_line(b, "%s;", gen_mem_write(op.size, rmw.addr, value).c_str());
  gen_postincrement(b, op);
}

// Leaves -(An) undecremented and emits no access; a caller that walks memory itself adjusts the
// register.
std::string gen_address(GenBody& b, const GenOperand& op) { return address_of(b, op, false); }

// Applies the predecrement but not the postincrement, which the caller emits with
// gen_postincrement after its accesses.
std::string gen_mem_address(GenBody& b, const GenOperand& op) { return address_of(b, op, true); }
