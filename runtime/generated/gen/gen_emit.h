// Step-code generator: the emitter API that every instruction family uses.
//
// A family turns one decoded, legal MC68000 instruction (M68kInsn from
// m68k_decode_68000 that gen_insn_legal accepts) into the C++ body of its step function. The body is text
// appended to GenBody::text; it runs inside `void f(StepCpu* cpu)` and may use
// the inline helpers of runtime/generated/step_gen.h. Everything the words fix
// is folded into constants; only registers, SR and guest memory are read at
// run time.
//
// Families live in their own source files (gen_quick_branch.cpp, gen_move*.cpp,
// gen_line4*.cpp, gen_arith*.cpp, gen_shift_bit*.cpp) and register themselves
// with one file-scope GenFamilyReg:
//
//   static bool emit_addq(GenBody& b) { ...; return true; }
//   static const GenFamilyReg reg_quick("quick", {M68K_OP_ADDQ, M68K_OP_SUBQ}, emit_addq);
//
// A family returns false for an instruction it does not translate (yet); that
// row, and every row of an op no family registered, gets
// m68k_step_unimplemented. Illegal words never reach a family: legality
// (gen_insn_legal) and the row cycles (gen_row_cycles) are decided before.
//
// Access order (what has happened when an access faults and the instruction is
// cut off) is built into the operand emitters:
//   gen_read       source: predecrement stored, read, postincrement stored.
//   gen_write      move destination / write-only (Scc, MOVE from SR):
//                  predecrement stored, write, postincrement stored.
//   gen_rmw_read   read-modify-write (ADDQ, NEG, CLR, ...): predecrement
//   gen_rmw_write  stored, read; the family computes the result and sets SR;
//                  then the write to the same address, then the postincrement.
//   gen_address    control addressing (LEA, PEA, JMP, JSR): address only.
// A long memory access is one m68k_step_read32/write32 (two word accesses,
// high word first, inside the step CPU).
//
// Condition codes, two patterns (gen_sr() names the SR field):
//   gen_flags_logic(b, size, r)       N Z from r, V C cleared, X kept.
//   gen_add / gen_sub / gen_cmp / ... arithmetic: X N Z V C from the operation
//                                     (CMP keeps X), result in a temp.
// Cycles: the row value stands unless the body calls gen_cycles (control
// transfers on every path, Scc on Dn, privileged instructions after the check).
// Exceptions are the last action: gen_exception emits the call and `return;`.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "runtime/cpu/m68k_decode.h"

// One operand, resolved from an effective-address field and the extension
// words at ext_index. Constants (displacements, absolute and PC-relative
// addresses, immediates) are folded here.
struct GenOperand {
  int mode;            // 0 Dn, 1 An, 2 (An), 3 (An)+, 4 -(An), 5 d16(An), 6 d8(An,Xn), 7 other
  int reg;             // register field 0-7 (mode 7: 0 abs.W, 1 abs.L, 2 d16(PC), 3 d8(PC,Xn), 4 #imm)
  int size;            // M68K_SIZE_BYTE / WORD / LONG (the access size)
  int ext_index;       // index into insn->words of this operand's first extension word
  int ext_words;       // extension words this operand uses
  uint32_t disp;       // d16 / d8, sign-extended to 32 bits
  int index_reg;       // indexed modes: 0-7 D0-D7, 8-15 A0-A7
  int index_long;      // indexed modes: 1 for Xn.L, 0 for Xn.W
  uint32_t value;      // abs.W (sign-extended), abs.L, d16(PC) address, d8(PC,Xn) base, #imm
  bool pc_relative;    // d16(PC) or d8(PC,Xn): depends on the row address
};

// The body under construction for one row.
struct GenBody {
  const M68kInsn* insn;    // the decoded instruction (pc = row address)
  uint32_t pc;             // row address
  uint32_t next_pc;        // (pc + 2 * word_count) & $FFFFFF: PC on entry
  std::string text;        // the body's statements, one per line, indented 2
  int temps;               // counter for gen_temp
  bool address_dependent;  // set by emitters that fold in pc or next_pc
};

typedef bool (*GenFamilyFn)(GenBody& b);

// Registers fn as the body emitter of the given ops (static object at file
// scope of the family's source file). Two families claiming one op abort the
// generator at start with "gen: op %u claimed by %s and %s".
struct GenFamilyReg {
  GenFamilyReg(const char* family, std::initializer_list<uint32_t> ops, GenFamilyFn fn);
};

// --- gen_emit.cpp: emission target -------------------------------------------
// Bodies are step functions unless the whole-function form (gen_func_*.cpp)
// asks for whole-function code: the same instruction effects on the registers
// of g_cpu through the guest accessors (which never fault), with no cycle,
// privilege or fault bookkeeping, and an exception as a fatal trap at the
// instruction's address. Families spell registers, memory accesses, cycles and
// exceptions only through the emitters of this header, so one family serves
// both forms.
enum GenTarget { GEN_TARGET_STEP = 0, GEN_TARGET_FUNC = 1 };
void gen_set_target(GenTarget target);
GenTarget gen_target(void);

// --- gen_emit.cpp: text, registers, sizes ------------------------------------

// Appends one line (printf format, indented by 2, newline added).
void gen_line(GenBody& b, const char* fmt, ...);
// A fresh local name: stem followed by a number ("v0", "ea1").
std::string gen_temp(GenBody& b, const char* stem);
// "0x0000ABCDu": a 32-bit constant, eight hex digits.
std::string gen_hex(uint32_t value);
// Register expressions of the StepCpu fields: D3, A7, SR, PC, USP (use these,
// never spell the fields, so the generated text follows the record).
std::string gen_dreg(int n);
std::string gen_areg(int n);
const char* gen_sr();
const char* gen_pc();
const char* gen_usp();
// 1, 2, 4 bytes; $FF, $FFFF, $FFFFFFFF; $80, $8000, $80000000.
uint32_t gen_size_bytes(int size);
uint32_t gen_size_mask(int size);
uint32_t gen_size_msb(int size);
// 8, 16, 32: the suffix of the helper names in step_gen.h (vsg_add16 ...).
int gen_size_bits(int size);

// A memory read expression at size (uint32_t, zero-extended) and a memory
// write statement without its semicolon: "m68k_step_read16(cpu, a)" in step
// functions, "m68k_read16(a)" in whole-function code.
std::string gen_mem_read(int size, const std::string& address);
std::string gen_mem_write(int size, const std::string& address, const std::string& value);

// --- gen_ea.cpp: operands ----------------------------------------------------

// Resolves ea (mode * 8 + reg) at the given access size with its extension
// words starting at insn->words[ext_index]. The next operand's extension
// words start at ext_index + result.ext_words.
GenOperand gen_operand(const GenBody& b, int ea, int size, int ext_index);
// Extension-word count of an effective address (0-2), as the decoder counts.
int gen_ea_ext_words(int ea, int size);

// Source read at op.size; returns a temp (uint32_t, zero-extended value).
// Dn/An read the low part; #imm is a constant; memory follows the source order.
std::string gen_read(GenBody& b, const GenOperand& op);
// Destination write of value (an expression, already at op.size): Dn replaces
// the low byte/word/long, An all 32 bits (callers sign-extend words first),
// memory after the predecrement and before the postincrement.
void gen_write(GenBody& b, const GenOperand& op, const std::string& value);

// Read-modify-write operand: gen_rmw_read emits the predecrement and the read
// and returns the value temp; gen_rmw_write writes value back to the same
// address (Dn: low part) and applies the postincrement.
struct GenRmw {
  std::string addr;   // temp holding the address (memory forms)
  std::string value;  // temp holding the operand value, zero-extended
};
GenRmw gen_rmw_read(GenBody& b, const GenOperand& op);
void gen_rmw_write(GenBody& b, const GenOperand& op, const GenRmw& rmw, const std::string& value);

// Control addressing: the operand's address as an expression (a constant or a
// temp); no memory access, no register change. Modes 2, 5, 6 and 7/0-3.
std::string gen_address(GenBody& b, const GenOperand& op);
// Memory operand address with the predecrement applied (stored) and without the
// postincrement; used by write-only forms that are not covered by gen_write.
std::string gen_mem_address(GenBody& b, const GenOperand& op);
// Applies op's postincrement (modes 3 only; nothing otherwise).
void gen_postincrement(GenBody& b, const GenOperand& op);

// Data-register write of the low byte/word/long.
void gen_dreg_write(GenBody& b, int n, int size, const std::string& value);

// --- gen_emit.cpp: condition codes -------------------------------------------

// Move/logic pattern: N Z from value at size, V C cleared, X unchanged.
void gen_flags_logic(GenBody& b, int size, const std::string& value);
// Arithmetic pattern; each returns a temp holding the result at size and sets
// the flags in cpu->sr: ADD/SUB X N Z V C; CMP N Z V C (X kept); NEG as 0 - d.
// ADDX/SUBX/NEGX include X and clear Z only when the result is non-zero.
std::string gen_add(GenBody& b, int size, const std::string& s, const std::string& d);
std::string gen_sub(GenBody& b, int size, const std::string& s, const std::string& d);  // d - s
void gen_cmp(GenBody& b, int size, const std::string& s, const std::string& d);         // flags of d - s
std::string gen_neg(GenBody& b, int size, const std::string& d);
std::string gen_addx(GenBody& b, int size, const std::string& s, const std::string& d);
std::string gen_subx(GenBody& b, int size, const std::string& s, const std::string& d);
std::string gen_negx(GenBody& b, int size, const std::string& d);
// Condition c (0-15) on the SR at the start of the instruction, as a C++
// boolean expression ("vsg_cc_eq(cpu->sr)"; T "1", F "0").
std::string gen_cond(int c);
// Mnemonic suffix of condition c ("t", "f", "hi", ... "le").
const char* gen_cond_name(int c);

// --- gen_emit.cpp: cycles, privilege, exceptions, transfers -----------------

// cpu->insn_cycles = n; the nested form is indented for an enclosing block,
// the expression form takes a run-time count. Nothing in whole-function code,
// which charges the row cycles.
void gen_cycles(GenBody& b, unsigned n);
void gen_cycles_nested(GenBody& b, unsigned n);
void gen_cycles_expr(GenBody& b, const std::string& expr);
// Privilege check: if (!m68k_step_supervisor(cpu)) return; (none in
// whole-function code: the games run in supervisor mode).
void gen_privilege(GenBody& b);
// The call that takes exception `vector` with the whole cost, without its
// semicolon: step functions push the PC field (the next instruction's
// address); whole-function code traps fatally at the instruction's address.
std::string gen_exception_call(const GenBody& b, unsigned vector, unsigned cycles);
// The exception as the instruction's last action: the call, then `return;`.
void gen_exception(GenBody& b, unsigned vector, unsigned cycles);
// PC = constant target, kept to 24 bits (odd values stay odd). Marks the body
// address-dependent when pc_relative (branches, d16(PC)).
void gen_jump_const(GenBody& b, uint32_t target, bool pc_relative);
// PC = expr & $FFFFFF (computed targets: register, popped values).
void gen_jump_computed(GenBody& b, const std::string& expr);
// A7 -= 4 (stored first), then the long written at the new A7.
void gen_push32(GenBody& b, const std::string& value);
// Long read at A7, A7 += 4; returns the temp.
std::string gen_pop32(GenBody& b);
// Pushes the return address (next_pc, a constant; marks address-dependent).
void gen_push_return(GenBody& b);

// --- gen_legal.cpp / gen_cycles.cpp (Part of the row rules, not families) ---

// true when a record of m68k_decode_68000 gets a translated body: an
// instruction the MC68000 defines with a size and addressing modes it allows
// for it (m68k_legal_68000), other than ILLEGAL itself.
bool gen_insn_legal(const M68kInsn& insn);
// Row cycles: published MC68000 execution time with the module overrides.
unsigned gen_row_cycles(const M68kInsn& insn);
