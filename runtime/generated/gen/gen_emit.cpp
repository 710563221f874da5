// Emitter basics: text, register names, condition codes, cycles, privilege,
// exceptions and transfers.
#include "runtime/generated/gen/gen_emit.h"

#include <cstdarg>
#include <cstdio>

// Builds the C++ text of one instruction's body, appending formatted lines to GenBody::text. The
// shared s_target is consulted at every call: it picks the spelling of registers, memory accesses
// and exceptions and drops cycle and privilege lines for whole-function code, so it must be set
// before a body is begun and stay put until the body is finished. Some helpers return an
// expression for the caller to embed; the arithmetic and pop helpers emit a temp's declaration and
// return its name.
static GenTarget s_target = GEN_TARGET_STEP;

void gen_set_target(GenTarget target) { s_target = target; }
GenTarget gen_target(void) { return s_target; }

static bool func_target(void) { return s_target == GEN_TARGET_FUNC; }

// One formatted line holds at most 511 characters; vsnprintf cuts the rest. Pass generated text
// through %s, because a percent sign inside fmt is read as a conversion.
void gen_line(GenBody& b, const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  b.text += "  ";
  b.text += buf;
  b.text += '\n';
}

// All stems share one counter, so "r" then "v" on a fresh body give r0 and v1. Only the name is
// made; the caller emits the declaration.
std::string gen_temp(GenBody& b, const char* stem) {
  return std::string(stem) + std::to_string(b.temps++);
}

std::string gen_hex(uint32_t value) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%08Xu", value);
  return buf;
}

// The mask lets an index_reg of 8-15 go straight to gen_areg: 10 gives a[2].
std::string gen_dreg(int n) { return (func_target() ? "g_cpu.d[" : "cpu->d[") + std::to_string(n & 7) + "]"; }
std::string gen_areg(int n) { return (func_target() ? "g_cpu.a[" : "cpu->a[") + std::to_string(n & 7) + "]"; }
const char* gen_sr() { return func_target() ? "g_cpu.sr" : "cpu->sr"; }
const char* gen_pc() { return func_target() ? "g_cpu.pc" : "cpu->pc"; }
const char* gen_usp() { return func_target() ? "g_cpu.usp" : "cpu->usp"; }

// The access happens wherever the returned text is placed, so embedding it twice reads guest
// memory twice.
std::string gen_mem_read(int size, const std::string& address) {
  const int bits = gen_size_bits(size);
  if (func_target()) return "m68k_read" + std::to_string(bits) + "(" + address + ")";
  return "m68k_step_read" + std::to_string(bits) + "(cpu, " + address + ")";
}

std::string gen_mem_write(int size, const std::string& address, const std::string& value) {
  const int bits = gen_size_bits(size);
  if (func_target()) return "m68k_write" + std::to_string(bits) + "(" + address + ", " + value + ")";
  return "m68k_step_write" + std::to_string(bits) + "(cpu, " + address + ", " + value + ")";
}

// In these four helpers any size that is neither byte nor word counts as long.
uint32_t gen_size_bytes(int size) { return size == M68K_SIZE_BYTE ? 1 : size == M68K_SIZE_WORD ? 2 : 4; }
uint32_t gen_size_mask(int size) {
  return size == M68K_SIZE_BYTE ? 0xFFu : size == M68K_SIZE_WORD ? 0xFFFFu : 0xFFFFFFFFu;
}
uint32_t gen_size_msb(int size) {
  return size == M68K_SIZE_BYTE ? 0x80u : size == M68K_SIZE_WORD ? 0x8000u : 0x80000000u;
}
int gen_size_bits(int size) { return size == M68K_SIZE_BYTE ? 8 : size == M68K_SIZE_WORD ? 16 : 32; }

void gen_flags_logic(GenBody& b, int size, const std::string& value) {
  gen_line(b, "vsg_logic%d(%s, %s);", gen_size_bits(size), gen_sr(), value.c_str());
}

// The helper name is joined from name and bit width: "addx" at word size calls vsg_addx16, source
// before destination.
static std::string arith2(GenBody& b, const char* name, int size, const std::string& s,
                          const std::string& d) {
  std::string r = gen_temp(b, "r");
  gen_line(b, "uint32_t %s = vsg_%s%d(%s, %s, %s);", r.c_str(), name, gen_size_bits(size), gen_sr(),
           s.c_str(), d.c_str());
  return r;
}

static std::string arith1(GenBody& b, const char* name, int size, const std::string& d) {
  std::string r = gen_temp(b, "r");
  gen_line(b, "uint32_t %s = vsg_%s%d(%s, %s);", r.c_str(), name, gen_size_bits(size), gen_sr(),
           d.c_str());
  return r;
}

std::string gen_add(GenBody& b, int size, const std::string& s, const std::string& d) {
  return arith2(b, "add", size, s, d);
}
std::string gen_sub(GenBody& b, int size, const std::string& s, const std::string& d) {
  return arith2(b, "sub", size, s, d);
}
void gen_cmp(GenBody& b, int size, const std::string& s, const std::string& d) {
  gen_line(b, "vsg_cmp%d(%s, %s, %s);", gen_size_bits(size), gen_sr(), s.c_str(), d.c_str());
}
std::string gen_neg(GenBody& b, int size, const std::string& d) { return arith1(b, "neg", size, d); }
std::string gen_addx(GenBody& b, int size, const std::string& s, const std::string& d) {
  return arith2(b, "addx", size, s, d);
}
std::string gen_subx(GenBody& b, int size, const std::string& s, const std::string& d) {
  return arith2(b, "subx", size, s, d);
}
std::string gen_negx(GenBody& b, int size, const std::string& d) { return arith1(b, "negx", size, d); }

static const char* const kCondNames[16] = {"t",  "f",  "hi", "ls", "cc", "cs", "ne", "eq",
                                           "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};

const char* gen_cond_name(int c) { return kCondNames[c & 15]; }

// Conditions 0 and 1 become literals that never read SR; 7 gives vsg_cc_eq on the SR field.
std::string gen_cond(int c) {
  c &= 15;
  if (c == 0) return "1";
  if (c == 1) return "0";
  return std::string("vsg_cc_") + kCondNames[c] + "(" + gen_sr() + ")";
}

void gen_cycles(GenBody& b, unsigned n) {
  if (!func_target()) gen_line(b, "cpu->insn_cycles = %u;", n);
}

void gen_cycles_nested(GenBody& b, unsigned n) {
  if (!func_target()) gen_line(b, "  cpu->insn_cycles = %u;", n);
}

void gen_cycles_expr(GenBody& b, const std::string& expr) {
  if (!func_target()) gen_line(b, "cpu->insn_cycles = %s;", expr.c_str());
}

// Emit this before any line that changes state, since the generated return only skips what follows
// it.
void gen_privilege(GenBody& b) {
  if (!func_target()) gen_line(b, "if (!m68k_step_supervisor(cpu)) return;");
}

// Whole-function code ignores cycles and names the instruction's own address, not the PC field.
std::string gen_exception_call(const GenBody& b, unsigned vector, unsigned cycles) {
  char buf[96];
  if (func_target()) snprintf(buf, sizeof buf, "vfg_trap(0x%06Xu, %u)", b.pc & 0xFFFFFFu, vector);
  else snprintf(buf, sizeof buf, "m68k_step_exception(cpu, %u, %s, %u)", vector, gen_pc(), cycles);
  return buf;
}

void gen_exception(GenBody& b, unsigned vector, unsigned cycles) {
  gen_line(b, "%s;", gen_exception_call(b, vector, cycles).c_str());
  gen_line(b, "return;");
}

void gen_jump_const(GenBody& b, uint32_t target, bool pc_relative) {
  if (pc_relative) b.address_dependent = true;
  gen_line(b, "%s = %s;", gen_pc(), gen_hex(target & 0xFFFFFFu).c_str());
}

// The parentheses make the mask cover all of expr; without them x | y would have only y masked.
void gen_jump_computed(GenBody& b, const std::string& expr) {
  gen_line(b, "%s = (%s) & 0xFFFFFFu;", gen_pc(), expr.c_str());
}

// The value text is evaluated after A7 has dropped by 4, so a value that depends on A7 must be
// copied to a temp first.
void gen_push32(GenBody& b, const std::string& value) {
  std::string sp = gen_areg(7);
  gen_line(b, "%s -= 4;", sp.c_str());
  gen_line(b, "%s;", gen_mem_write(M68K_SIZE_LONG, sp, value).c_str());
}

std::string gen_pop32(GenBody& b) {
  std::string v = gen_temp(b, "v");
  std::string sp = gen_areg(7);
  gen_line(b, "uint32_t %s = %s;", v.c_str(), gen_mem_read(M68K_SIZE_LONG, sp).c_str());
  gen_line(b, "%s += 4;", sp.c_str());
  return v;
}

// next_pc is folded in as a constant: a two-word instruction at $1000 pushes 0x00001004u, which
// fits no other address.
void gen_push_return(GenBody& b) {
  b.address_dependent = true;
  gen_push32(b, gen_hex(b.next_pc));
}
