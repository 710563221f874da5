// The instruction of a row as a disassembly line, for the comment above its
// step function: Motorola syntax, upper case, sizes and conditions spelled out
// (MOVE.W D0,(A1)+; BEQ.S $000212; BTST D6,(-$62,A0,D2.W)). Branch targets
// and PC-relative operands show the address they reach, as an assembler
// takes them back. Extension words are read from the record in the decoder's
// order: immediates and masks first, then the source's, then the destination's.
#include <cstdio>

#include "runtime/generated/gen/gen_core.h"

namespace {

// Indexed by opcode bits 8-11 for Bcc, DBcc and Scc, so index 1 makes DBF and SF. Bcc never prints
// entries 0 and 1 in valid code, since those encodings are BRA and BSR.
const char* const kConditions[16] = {"T",  "F",  "HI", "LS", "CC", "CS", "NE", "EQ",
                                     "VC", "VS", "PL", "MI", "GE", "LT", "GT", "LE"};

// Sizes without a suffix, such as M68K_SIZE_NONE, give an empty string, so callers can append the
// result without a test. ADDQ and SUBQ pass the raw two-bit size field of the opcode, so this
// relies on the M68K_SIZE_ constants having the encoded values.
const char* size_suffix(int32_t size) {
  switch (size) {
    case M68K_SIZE_BYTE: return ".B";
    case M68K_SIZE_WORD: return ".W";
    case M68K_SIZE_LONG: return ".L";
    default: return "";
  }
}

// The format must take exactly one unsigned value. The longest text built here, "($%08X).L", is 13
// characters, well inside the buffer; snprintf would cut off anything longer.
std::string fmt(const char* f, uint32_t v) {
  char buf[32];
  snprintf(buf, sizeof buf, f, v);
  return buf;
}

// A signed displacement in hexadecimal: $10, -$62.
std::string disp(int32_t v) {
  // Widened to 64 bits before negating, because negating the smallest int32_t would overflow. -98
  // prints as -$62.
  return v < 0 ? fmt("-$%X", (uint32_t)(-(int64_t)v)) : fmt("$%X", (uint32_t)v);
}

// Only 24 address bits are printed, so a target that wrapped below zero, such as $FFFFFFF0, shows
// as $FFFFF0.
std::string address(uint32_t a) { return fmt("$%06X", a & 0xFFFFFFu); }

// An immediate of the operand size, in hexadecimal.
std::string immediate(uint32_t v, int32_t size) {
  // A byte immediate occupies a whole extension word; only its low half counts, so $FF05 prints as
  // #$05.
  if (size == M68K_SIZE_BYTE) return fmt("#$%02X", v & 0xFF);
  if (size == M68K_SIZE_LONG) return fmt("#$%08X", v);
  return fmt("#$%04X", v & 0xFFFF);
}

std::string dreg(int n) { return "D" + std::to_string(n & 7); }
std::string areg(int n) { return "A" + std::to_string(n & 7); }

// Cursor over the extension words of one instruction. It starts at 1 because word 0 is the opcode,
// and each operand formatter moves it, so operands must be formatted in the order their words are
// stored. It holds a reference, so the instruction must outlive it.
struct Reader {
  const M68kInsn& in;
  int next = 1;  // index of the next extension word
  // Past the last word this yields 0 and the cursor stays put, so a truncated instruction still
  // formats without reading beyond word_count.
  uint32_t word() { return next < in.word_count ? in.words[next++] : 0; }
  uint32_t here() const { return in.pc + 2u * (uint32_t)next; }  // address of the next word
};

// "(d8,base,Xn.S)" of a brief extension word; base "An" or a PC target.
std::string indexed(uint32_t ext, const std::string& base_disp, const std::string& base) {
  // Bit 15 selects An or Dn, bits 12-14 the number (dreg and areg mask off bit 15) and bit 11 the
  // index size. For $209E that is D2.W, and the low byte $9E is the displacement -$62.
  std::string x = ((ext & 0x8000) ? areg((int)(ext >> 12)) : dreg((int)(ext >> 12))) + ((ext & 0x0800) ? ".L" : ".W");
  return "(" + base_disp + "," + base + "," + x + ")";
}

// Formats one operand and consumes its extension words from r: none for the register and plain
// indirect modes, one or two for the others. The size matters only for immediates, where it
// decides between one word and two.
std::string operand(Reader& r, int ea, int32_t size) {
  const int mode = (ea >> 3) & 7, reg = ea & 7;
  switch (mode) {
    case 0: return dreg(reg);
    case 1: return areg(reg);
    case 2: return "(" + areg(reg) + ")";
    case 3: return "(" + areg(reg) + ")+";
    case 4: return "-(" + areg(reg) + ")";
    case 5: return "(" + disp((int16_t)r.word()) + "," + areg(reg) + ")";
    case 6: {
      uint32_t ext = r.word();
      return indexed(ext, disp((int8_t)(ext & 0xFF)), areg(reg));
    }
    default: break;
  }
  switch (reg) {
    case 0: return fmt("($%04X).W", r.word());
    case 1: {
      // The high word is read in its own statement because C++ does not fix the order in which the
      // two sides of | are evaluated; two word() calls in one expression could swap the halves.
      uint32_t hi = r.word();
      return fmt("($%08X).L", hi << 16 | r.word());
    }
    case 2: {
      // PC-relative displacements count from the address of their own extension word, so here()
      // must run before word() advances the cursor. With pc $1000 and the word $FFFE first, the
      // base is $1002 and the printed target $001000.
      uint32_t base = r.here();
      return "(" + address(base + (uint32_t)(int32_t)(int16_t)r.word()) + ",PC)";
    }
    case 3: {
      uint32_t base = r.here();
      uint32_t ext = r.word();
      return indexed(ext, address(base + (uint32_t)(int32_t)(int8_t)(ext & 0xFF)), "PC");
    }
    case 4: {
      if (size == M68K_SIZE_LONG) {
        uint32_t hi = r.word();
        return immediate(hi << 16 | r.word(), size);
      }
      return immediate(r.word(), size);
    }
    default: return "?";
  }
}

// "D0-D3/A6" from a MOVEM mask (bit 0 = D0 .. bit 15 = A7; reversed for -(An)).
std::string register_list(uint32_t mask, bool predecrement) {
  // In -(An) form bit 0 stands for A7 and bit 15 for D0. Mirroring the mask first lets the loop
  // below use one bit order: $8000 becomes $0001, which prints D0.
  if (predecrement) {
    uint32_t m = 0;
    for (int i = 0; i < 16; i++)
      if (mask & (1u << i)) m |= 1u << (15 - i);
    mask = m;
  }
  std::string out;
  // Data and address registers are scanned as separate banks so that a run never joins D7 to A0.
  // Mask $400F has bits 0-3 in bank 0 and bit 14 in bank 1, giving D0-D3/A6.
  for (int bank = 0; bank < 2; bank++) {
    for (int i = 0; i < 8;) {
      if (!(mask & (1u << (bank * 8 + i)))) {
        i++;
        continue;
      }
      // j ends on the last register of the run that starts at i. A single register leaves j equal
      // to i and prints without a dash; the scan then resumes after the run.
      int j = i;
      while (j + 1 < 8 && (mask & (1u << (bank * 8 + j + 1)))) j++;
      std::string first = bank ? areg(i) : dreg(i), last = bank ? areg(j) : dreg(j);
      if (!out.empty()) out += "/";
      out += first;
      if (j > i) out += "-" + last;
      i = j + 1;
    }
  }
  // An empty mask has no register name to show, so it is written as the immediate zero.
  return out.empty() ? "#0" : out;
}

std::string two(const std::string& mnemonic, const std::string& a, const std::string& b) {
  return mnemonic + " " + a + "," + b;
}

}  // namespace

// Builds the line from both the decoded fields and the raw opcode bits. Cases that read extension
// words share one Reader, so the sequence of operand() and word() calls within a case must follow
// the storage order.
std::string gen_disassemble(const M68kInsn& in) {
  Reader r{in};
  const uint16_t op = in.words[0];
  const std::string sz = size_suffix(in.size);
  const int ea = in.ea;
  // The same register number is prepared as Dn and as An; each case picks the one its instruction
  // means. A negative reg means there is none and leaves both empty.
  const std::string rn = in.reg >= 0 ? dreg(in.reg) : "";
  const std::string an = in.reg >= 0 ? areg(in.reg) : "";
  switch (in.op) {
    case M68K_OP_MOVE: {
      // The source is formatted in a separate statement because the evaluation order of function
      // arguments is unspecified. In MOVE.W #$1234,($10,A0) the immediate is words[1] and the
      // displacement words[2]; reading the destination first would swap them.
      std::string src = operand(r, ea, in.size);
      return two("MOVE" + sz, src, operand(r, in.dest_ea, in.size));
    }
    case M68K_OP_MOVEA: return two("MOVEA" + sz, operand(r, ea, in.size), an);
    case M68K_OP_MOVEQ: return "MOVEQ #" + std::to_string((int32_t)in.imm) + "," + rn;
    case M68K_OP_LEA: return two("LEA", operand(r, ea, in.size), an);
    case M68K_OP_PEA: return "PEA " + operand(r, ea, in.size);
    case M68K_OP_JSR: return "JSR " + operand(r, ea, M68K_SIZE_NONE);
    case M68K_OP_JMP: return "JMP " + operand(r, ea, M68K_SIZE_NONE);
    case M68K_OP_BRA:
    case M68K_OP_BSR:
    case M68K_OP_BCC: {
      std::string name = in.op == M68K_OP_BRA ? "BRA" : in.op == M68K_OP_BSR ? "BSR" : std::string("B") + kConditions[(op >> 8) & 15];
      // A length of 2 means the displacement sits inside the opcode word, which is the short form;
      // otherwise it takes an extension word.
      return name + (in.length == 2 ? ".S " : ".W ") + address((uint32_t)in.target);
    }
    case M68K_OP_DBCC:
      return std::string("DB") + kConditions[(op >> 8) & 15] + " " + rn + "," + address((uint32_t)in.target);
    case M68K_OP_SCC: return std::string("S") + kConditions[(op >> 8) & 15] + " " + operand(r, ea, in.size);
    case M68K_OP_ADDQ:
    case M68K_OP_SUBQ:
      // The encoded size: the decoder widens it to long for an address register.
      return two((in.op == M68K_OP_ADDQ ? "ADDQ" : "SUBQ") + std::string(size_suffix((op >> 6) & 3)),
                 "#" + std::to_string(in.imm), operand(r, ea, in.size));
    case M68K_OP_ORI:
    case M68K_OP_ANDI:
    case M68K_OP_SUBI:
    case M68K_OP_ADDI:
    case M68K_OP_EORI:
    case M68K_OP_CMPI: {
      static const char* const kNames[] = {"ORI", "ANDI", "SUBI", "ADDI", "?", "EORI", "CMPI", "?"};
      // The cursor must still step over the immediate, or the destination would take it for its
      // own words. In ADDI.W #5,($10,A0) it moves from 1 to 2, where the displacement is.
      r.next += in.size == M68K_SIZE_LONG ? 2 : 1;  // the immediate, already in imm
      return two(kNames[(op >> 9) & 7] + sz, immediate(in.imm, in.size), operand(r, ea, in.size));
    }
    case M68K_OP_ORI_CCR: return "ORI " + immediate(in.imm, M68K_SIZE_BYTE) + ",CCR";
    case M68K_OP_ANDI_CCR: return "ANDI " + immediate(in.imm, M68K_SIZE_BYTE) + ",CCR";
    case M68K_OP_EORI_CCR: return "EORI " + immediate(in.imm, M68K_SIZE_BYTE) + ",CCR";
    case M68K_OP_ORI_SR: return "ORI " + immediate(in.imm, M68K_SIZE_WORD) + ",SR";
    case M68K_OP_ANDI_SR: return "ANDI " + immediate(in.imm, M68K_SIZE_WORD) + ",SR";
    case M68K_OP_EORI_SR: return "EORI " + immediate(in.imm, M68K_SIZE_WORD) + ",SR";
    case M68K_OP_ADD:
    case M68K_OP_SUB:
    case M68K_OP_AND:
    case M68K_OP_OR: {
      static const char* kNames[] = {"ADD", "SUB", "AND", "OR"};
      int k = in.op == M68K_OP_ADD ? 0 : in.op == M68K_OP_SUB ? 1 : in.op == M68K_OP_AND ? 2 : 3;
      std::string e = operand(r, ea, in.size);
      // Opcode bit 8 gives the direction: set, Dn is the source and the operand the destination.
      // $D050 is ADD.W (A0),D0 and $D150 is ADD.W D0,(A0).
      return (op & 0x0100) ? two(kNames[k] + sz, rn, e) : two(kNames[k] + sz, e, rn);
    }
    case M68K_OP_EOR: return two("EOR" + sz, rn, operand(r, ea, in.size));
    case M68K_OP_CMP: return two("CMP" + sz, operand(r, ea, in.size), rn);
    case M68K_OP_ADDA: return two("ADDA" + sz, operand(r, ea, in.size), an);
    case M68K_OP_SUBA: return two("SUBA" + sz, operand(r, ea, in.size), an);
    case M68K_OP_CMPA: return two("CMPA" + sz, operand(r, ea, in.size), an);
    case M68K_OP_ADDX:
    case M68K_OP_SUBX:
    case M68K_OP_ABCD:
    case M68K_OP_SBCD: {
      static const char* kNames[] = {"ADDX", "SUBX", "ABCD", "SBCD"};
      int k = in.op == M68K_OP_ADDX ? 0 : in.op == M68K_OP_SUBX ? 1 : in.op == M68K_OP_ABCD ? 2 : 3;
      std::string name = std::string(kNames[k]) + (k < 2 ? sz : "");
      // Here ea serves as the source register number, of which areg and dreg keep the low three
      // bits. The memory form predecrements both registers.
      if (in.memory_form) return two(name, "-(" + areg(ea) + ")", "-(" + an + ")");
      return two(name, dreg(ea), rn);
    }
    case M68K_OP_CMPM: return two("CMPM" + sz, "(" + areg(ea) + ")+", "(" + an + ")+");
    case M68K_OP_MULU:
    case M68K_OP_MULS:
    case M68K_OP_DIVU:
    case M68K_OP_DIVS:
    case M68K_OP_CHK: {
      const char* name = in.op == M68K_OP_MULU ? "MULU.W" : in.op == M68K_OP_MULS ? "MULS.W"
                       : in.op == M68K_OP_DIVU ? "DIVU.W" : in.op == M68K_OP_DIVS ? "DIVS.W" : "CHK.W";
      return two(name, operand(r, ea, M68K_SIZE_WORD), rn);
    }
    case M68K_OP_LSL:
    case M68K_OP_LSR:
    case M68K_OP_ASL:
    case M68K_OP_ASR:
    case M68K_OP_ROL:
    case M68K_OP_ROR:
    case M68K_OP_ROXL:
    case M68K_OP_ROXR: {
      static const char* kNames[] = {"LSL", "LSR", "ASL", "ASR", "ROL", "ROR", "ROXL", "ROXR"};
      // Indexing by the distance from M68K_OP_LSL needs the eight shift ops to be consecutive in
      // the enum, in the order of kNames.
      std::string name = std::string(kNames[in.op - M68K_OP_LSL]) + sz;
      if (in.memory_shift) return name + " " + operand(r, ea, in.size);
      // A non-negative ea is the register holding the count; a negative one means the count is the
      // constant in imm.
      return two(name, ea >= 0 ? dreg(ea) : "#" + std::to_string(in.imm), rn);
    }
    case M68K_OP_BTST:
    case M68K_OP_BCHG:
    case M68K_OP_BCLR:
    case M68K_OP_BSET: {
      static const char* kNames[] = {"BTST", "BCHG", "BCLR", "BSET"};
      // As with the shifts, the four bit ops must follow each other in the enum in this order.
      const char* name = kNames[in.op - M68K_OP_BTST];
      // Bit 8 set means the bit number is in Dn, so no extension word precedes those of the
      // operand.
      if (op & 0x0100) return two(name, rn, operand(r, ea, M68K_SIZE_BYTE));
      r.next++;  // the bit number word
      return two(name, "#" + std::to_string(in.imm), operand(r, ea, M68K_SIZE_BYTE));
    }
    case M68K_OP_MOVEP: {
      std::string mem = "(" + disp((int16_t)r.word()) + "," + areg(ea) + ")";
      return (op & 0x0080) ? two("MOVEP" + sz, rn, mem) : two("MOVEP" + sz, mem, rn);
    }
    case M68K_OP_MOVEM: {
      // The mask word comes before the extension words of the address in both directions, so it is
      // read first even when the list is printed last.
      uint32_t mask = r.word();
      std::string list = register_list(mask, ((ea >> 3) & 7) == 4);
      std::string e = operand(r, ea, in.size);
      return (op & 0x0400) ? two("MOVEM" + sz, e, list) : two("MOVEM" + sz, list, e);
    }
    case M68K_OP_TST: return "TST" + sz + " " + operand(r, ea, in.size);
    case M68K_OP_CLR: return "CLR" + sz + " " + operand(r, ea, in.size);
    case M68K_OP_NEG: return "NEG" + sz + " " + operand(r, ea, in.size);
    case M68K_OP_NEGX: return "NEGX" + sz + " " + operand(r, ea, in.size);
    case M68K_OP_NOT: return "NOT" + sz + " " + operand(r, ea, in.size);
    case M68K_OP_NBCD: return "NBCD " + operand(r, ea, in.size);
    case M68K_OP_TAS: return "TAS " + operand(r, ea, in.size);
    case M68K_OP_EXT: return "EXT" + sz + " " + rn;
    case M68K_OP_SWAP: return "SWAP " + rn;
    case M68K_OP_EXG: {
      // Both registers come from the opcode, since the mode field decides which bank each belongs
      // to. $C141 has mode $08 with rx 0 and ry 1, giving EXG D0,D1.
      const int rx = (op >> 9) & 7, ry = op & 7;
      switch ((op >> 3) & 0x1F) {
        case 0x08: return two("EXG", dreg(rx), dreg(ry));
        case 0x09: return two("EXG", areg(rx), areg(ry));
        default: return two("EXG", dreg(rx), areg(ry));
      }
    }
    // The frame displacement is printed as signed decimal, so $FFF8 shows as #-8.
    case M68K_OP_LINK: return two("LINK", an, "#" + std::to_string((int16_t)r.word()));
    case M68K_OP_UNLK: return "UNLK " + an;
    case M68K_OP_MOVE_USP: return (op & 0x0008) ? two("MOVE", "USP", an) : two("MOVE", an, "USP");
    case M68K_OP_MOVE_SR:
      return in.from_status ? two("MOVE", "SR", operand(r, ea, M68K_SIZE_WORD)) : two("MOVE", operand(r, ea, M68K_SIZE_WORD), "SR");
    case M68K_OP_MOVE_CCR:
      return in.from_status ? two("MOVE", "CCR", operand(r, ea, M68K_SIZE_WORD)) : two("MOVE", operand(r, ea, M68K_SIZE_WORD), "CCR");
    case M68K_OP_TRAP: return "TRAP #" + std::to_string(in.imm);
    case M68K_OP_STOP: return "STOP " + immediate(in.imm, M68K_SIZE_WORD);
    case M68K_OP_RTS: return "RTS";
    case M68K_OP_RTE: return "RTE";
    case M68K_OP_RTR: return "RTR";
    case M68K_OP_NOP: return "NOP";
    case M68K_OP_RESET: return "RESET";
    case M68K_OP_TRAPV: return "TRAPV";
    case M68K_OP_ILLEGAL: return "ILLEGAL";
    // An op without a case prints its opcode word as data; any further words are left out.
    default: return fmt("DC.W $%04X", op);
  }
}
