// Vector runner over a flat test memory (see vector_run.h).
#include "tests/generated/vector_run.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "runtime/cpu/m68k_decode.h"

namespace {

// Counts a byte access outside the addresses the test lists and keeps the first such address for
// the report. The access still goes ahead; vec_run() turns the count into a difference afterwards.
void touch(VecBus* b, uint32_t a) {
  if (b->listed[a & 0xFFFFFF]) return;
  if (!b->stray) b->first_stray = a & 0xFFFFFF;
  b->stray++;
}
// Each written address is recorded, listed or not, so that forget_written() can zero it before the
// next run.
void store(VecBus* b, uint32_t a, uint8_t v) {
  touch(b, a);
  b->mem[a & 0xFFFFFF] = v;
  b->written.push_back(a & 0xFFFFFF);
}

// The bus handlers return 1 for every address, even or odd, so an address error has to come from
// the step code and not from this memory.
int bus_read8(void* user, uint32_t a, uint8_t* out) {
  VecBus* b = static_cast<VecBus*>(user);
  touch(b, a);
  *out = b->mem[a & 0xFFFFFF];
  return 1;
}
int bus_read16(void* user, uint32_t a, uint16_t* out) {
  VecBus* b = static_cast<VecBus*>(user);
  // Both bytes are checked, so one word read outside the list counts as two strays.
  touch(b, a);
  touch(b, a + 1);
  *out = (uint16_t)((b->mem[a & 0xFFFFFF] << 8) | b->mem[(a + 1) & 0xFFFFFF]);
  return 1;
}
int bus_write8(void* user, uint32_t a, uint8_t v) {
  store(static_cast<VecBus*>(user), a, v);
  return 1;
}
int bus_write16(void* user, uint32_t a, uint16_t v) {
  VecBus* b = static_cast<VecBus*>(user);
  store(b, a, (uint8_t)(v >> 8));
  store(b, a + 1, (uint8_t)v);
  return 1;
}
// Fetches share bus_read16, so an instruction word read from an unlisted address counts as a stray
// as well.
const StepBus kBus = {.read8 = bus_read8, .read16 = bus_read16, .write8 = bus_write8, .write16 = bus_write16,
                      .fetch16 = bus_read16,
                      .wait = nullptr, .ack_interrupt = nullptr, .reset_devices = nullptr,
                      .read32 = nullptr, .write32 = nullptr};

// Stores a big-endian word and lists both bytes as expected. Addresses wrap at 24 bits, so a word
// at $FFFFFF would have its low byte at 0.
void put_word(VecBus& bus, uint32_t a, uint16_t w) {
  a &= 0xFFFFFF;
  uint32_t b = (a + 1) & 0xFFFFFF;
  bus.mem[a] = (uint8_t)(w >> 8);
  bus.mem[b] = (uint8_t)w;
  bus.listed[a] = bus.listed[b] = 1;
}

// Zeroes and unlists one byte; the list of written addresses is left to forget_written().
void forget(VecBus& bus, uint32_t a) {
  bus.mem[a & 0xFFFFFF] = 0;
  bus.listed[a & 0xFFFFFF] = 0;
}

void forget_written(VecBus& bus) {
  for (uint32_t a : bus.written) forget(bus, a);
  bus.written.clear();
}

// The address of the access that took the address error: the bus shows it
// without bit 0, the frame the processor stacks holds it whole (always odd).
uint32_t fault_address(const VecTest& t) {
  // The first faulting transaction decides; 0 is returned only for a test without one, and
  // vec_run() calls this only when there is one.
  for (const VecTransaction& x : t.transactions)
    if (x.kind == 4 || x.kind == 5) return (x.address | 1) & 0xFFFFFF;
  return 0;
}

// A long moved through -(An) where the processor writes (or, for ADDX and
// SUBX, reads) the low word first.
bool long_predecrement(const StepOperation& row) {
  // The decoder reads an image of bytes, so the row's words are laid out big-endian, with the
  // opcode at offset 0.
  uint8_t bytes[2 * 11];
  for (int i = 0; i < 11; i++) {
    bytes[2 * i] = (uint8_t)(row.words[i] >> 8);
    bytes[2 * i + 1] = (uint8_t)row.words[i];
  }
  RomImage words{};
  words.data = bytes;
  words.size = sizeof bytes;
  M68kInsn d;
  if (!m68k_decode_68000(&words, 0, &d) || d.size != M68K_SIZE_LONG) return false;
  switch (d.op) {
    // Mode 4 in the upper bits of the effective address is -(An). MOVE is judged by its
    // destination, MOVEM by its only memory operand.
    case M68K_OP_MOVE: return (d.dest_ea >> 3) == 4;
    case M68K_OP_MOVEM: return (d.ea >> 3) == 4;
    case M68K_OP_ADDX:
    case M68K_OP_SUBX: return d.memory_form != 0;
    default: return false;
  }
}

}  // namespace

// Must run after each vec_run() on a shared bus: an address left listed would hide a stray access
// in a later test, and leftover bytes would be read as its memory. The two prefetch words are
// cleared separately because the memory lists need not hold them.
void vec_clear(VecBus& bus, const VecTest& t) {
  for (const VecState* s : {&t.initial, &t.final}) {
    for (const auto& m : s->memory) {
      forget(bus, m.first);
      forget(bus, m.first + 1);
    }
  }
  uint32_t pc = t.initial.pc - 4;
  for (uint32_t k = 0; k < 4; k++) forget(bus, pc + k);
  forget_written(bus);
}

// Loads the test into the bus and CPU, runs the row once and records each mismatch in diffs. If
// the first run may have ended in a trace exception, it is repeated with T clear. A test with an
// address error takes a separate path that compares only the result and the fault address, not
// registers or memory.
VecRun vec_run(VecBus& bus, const StepOperation& row, const VecTest& t) {
  const VecState& in = t.initial;
  const VecState& out = t.final;
  VecRun r;
  r.address_error = vec_address_error(t) != 0;
  uint32_t pc = (in.pc - 4) & 0xFFFFFF;
  // Clears bit 15, T, from the start for address-error tests, which get no second attempt.
  uint16_t t_mask = r.address_error ? 0x7FFF : 0xFFFF;
  for (int attempt = 0; attempt < 2; attempt++) {
    // The order matters: final addresses are listed as zero first, then the initial contents go
    // over them. The other way round, a word in both lists would lose its starting value.
    for (const auto& m : out.memory) put_word(bus, m.first, 0);  // words only written
    for (const auto& m : in.memory) put_word(bus, m.first, m.second);
    put_word(bus, pc, (uint16_t)in.prefetch[0]);
    put_word(bus, pc + 2, (uint16_t)in.prefetch[1]);
    // Strays of a first attempt must not count against the second.
    bus.stray = 0;
    StepCpu& cpu = r.cpu;
    m68k_step_init(&cpu, &kBus, &bus);
    memcpy(cpu.d, in.d, sizeof cpu.d);
    // The size is that of the test's seven registers; the CPU's array also holds A7, which the
    // next line fills from SSP or USP by the S bit.
    memcpy(cpu.a, in.a, sizeof in.a);
    cpu.a[7] = (in.sr & 0x2000) ? in.ssp : in.usp;
    cpu.usp = in.usp;
    cpu.ssp = in.ssp;
    cpu.sr = (uint16_t)(in.sr & t_mask);
    cpu.pc = pc;
    r.result = m68k_step_execute(&cpu, &row);
    if (r.address_error) break;
    // Vector 9 taken, or its frame faulted (odd A7) before it was recorded.
    if (!(in.sr & 0x8000) || (cpu.vector != 9 && cpu.vector != 0) || attempt == 1) break;
    t_mask = 0x7FFF;
    r.traced = true;
    // Removes what the traced attempt wrote, such as its stack frame; the loop then loads the
    // initial memory again.
    forget_written(bus);
  }
  const StepCpu& cpu = r.cpu;
  if (r.address_error) {
    // A jump to an odd address can finish normally, with the error due at the next fetch. A
    // one-word row at that PC brings the fetch about, and its result replaces the first.
    if (r.result == STEP_EXECUTED && (cpu.pc & 1)) {
      // The next instruction's fetch at the odd address.
      StepOperation next{};
      next.pc = cpu.pc;
      next.word_count = 1;
      next.cycles = 4;
      next.step = m68k_step_illegal;
      r.result = m68k_step_execute(&r.cpu, &next);
    }
    const uint32_t want = fault_address(t);
    if (r.result != STEP_ADDRESS_ERROR) {
      r.diffs.push_back({"result", 0, (uint32_t)r.result, STEP_ADDRESS_ERROR});
    } else if (cpu.fault_address != want) {
      // For a long at $1001 the processor touches the low word at $1003 first and faults there,
      // while the row starts with the high word and faults at $1001. That gap of 2 is accepted
      // under a named rule, and only for the forms long_predecrement() finds.
      if (cpu.fault_address == ((want - 2) & 0xFFFFFF) && long_predecrement(row)) r.fault_rule = "long -(An) high word first";
      else r.diffs.push_back({"fault", 0, cpu.fault_address, want});
    }
    return r;
  }
  auto diff = [&](const char* what, uint32_t where, uint32_t got, uint32_t want) {
    if (got != want) r.diffs.push_back({what, where, got, want});
  };
  if (r.result != STEP_EXECUTED) r.diffs.push_back({"result", 0, (uint32_t)r.result, 0});
  for (int i = 0; i < 8; i++) diff("d", (uint32_t)i, cpu.d[i], out.d[i]);
  for (int i = 0; i < 7; i++) diff("a", (uint32_t)i, cpu.a[i], out.a[i]);
  bool fsuper = (out.sr & 0x2000) != 0;
  diff("sp", 7, cpu.a[7], fsuper ? out.ssp : out.usp);
  // A7 holds the stack pointer of the final mode, so the inactive one is compared from its own
  // field.
  diff(fsuper ? "usp" : "ssp", 0, fsuper ? cpu.usp : cpu.ssp, fsuper ? out.usp : out.ssp);
  // T is masked on both sides, since a repeated run never had it set.
  diff("sr", 0, cpu.sr & t_mask, out.sr & t_mask);
  // The vector's PC is 4 ahead of the instruction because of the two prefetched words.
  diff("pc", 0, cpu.pc, (out.pc - 4) & 0xFFFFFF);
  for (const auto& m : out.memory) {
    uint32_t a = m.first & 0xFFFFFF;
    diff("mem", a, (uint32_t)((bus.mem[a] << 8) | bus.mem[(a + 1) & 0xFFFFFF]), m.second);
  }
  // Shown as the first stray address with the number of stray bytes as the value got.
  if (bus.stray) r.diffs.push_back({"stray", bus.first_stray, bus.stray, 0});
  return r;
}

std::string vec_describe(const std::vector<VecDiff>& diffs) {
  std::string s;
  char buf[96];
  for (const VecDiff& d : diffs) {
    snprintf(buf, sizeof buf, " %s[%X]=%X want %X", d.what.c_str(), d.where, d.got, d.want);
    s += buf;
  }
  return s;
}

namespace {

// Effective-address time of a byte or word operand (the user's manual).
unsigned ea_time(uint16_t opcode) {
  static const unsigned kMode[7] = {0, 0, 4, 4, 6, 8, 10};
  // Indexed by the register field when the mode is 7. MULU with an absolute long operand, $C0F9,
  // has mode 7 and register 1, so it adds 12 and its rule gives 54 + 12 = 66.
  static const unsigned kMode7[8] = {8, 12, 8, 10, 4, 0, 0, 0};
  unsigned mode = (opcode >> 3) & 7;
  return mode < 7 ? kMode[mode] : kMode7[opcode & 7];
}

}  // namespace

VecCycleRule vec_cycle_rule(const VecTest& t, const VecRun& r) {
  const uint16_t op = vec_opcode(t);
  const unsigned line = op >> 12, opmode = (op >> 6) & 7;
  if (line == 0xC && (opmode == 3 || opmode == 7)) return {"MULU/MULS 54 + EA", 54u + ea_time(op)};
  // A division by zero takes vector 5 and falls outside the maximum, so its cycles must equal the
  // vector's.
  if (line == 0x8 && (opmode == 3 || opmode == 7) && r.cpu.vector != 5)
    return {opmode == 3 ? "DIVU maximum 140 + EA" : "DIVS maximum 158 + EA", (opmode == 3 ? 140u : 158u) + ea_time(op)};
  // The mask drops both register fields, so one comparison covers every Dn pair.
  if ((op & 0xF1F8) == 0x0140 || (op & 0xF1F8) == 0x01C0) return {"BCHG/BSET Dn,Dn maximum 8", 8};
  if ((op & 0xF1F8) == 0x0180) return {"BCLR Dn,Dn maximum 10", 10};
  if ((op & 0xF1FF) == 0x013C) return {"BTST Dn,#imm 4 + 4", 8};
  if ((op & 0xF1C0) == 0x4180 && r.cpu.vector == 6) return {"CHK trap 40 + EA", 40u + ea_time(op)};
  return {nullptr, 0};
}

// Call it after vec_run() and before looking at diffs, since it may add one. An empty string means
// either equal cycles or a mismatch now in diffs; a rule name comes back only when the run gives
// exactly the rule's value.
std::string vec_check_cycles(const VecTest& t, VecRun& r) {
  if (r.address_error || r.cpu.cycles == t.cycles) return "";
  VecCycleRule rule = vec_cycle_rule(t, r);
  if (rule.name && r.cpu.cycles == rule.cycles) return rule.name;
  r.diffs.push_back({"cycles", 0, (uint32_t)r.cpu.cycles, t.cycles});
  return "";
}

// Like a plain comparison of a group, except that explain() may accept a test that has differences
// by returning a reason; an empty reason makes it a failure.
void vec_run_reasoned_group(const VectorGroup& g, const char* dir, VecExplainFn explain, VecCycleKeyFn cycle_key) {
  std::vector<VecTest> tests;
  std::string error;
  ASSERT_TRUE(vec_read_file(std::string(dir) + "/" + g.file, &tests, &error)) << error;
  static VecBus* bus = new VecBus;
  unsigned passed = 0, failed = 0, accepted = 0, address_errors = 0, traced = 0, shown = 0;
  std::map<std::string, unsigned> rules;
  // Cycle counts a row rule fixes, by rule and key.
  std::map<std::string, unsigned> cycles;
  size_t k = 0;
  for (const VecTest& t : tests) {
    if (!vec_selected(t, g.mask, g.value)) continue;
    ASSERT_LT(k, *g.row_count) << g.label << ": more vectors than generated rows; rebuild";
    // Rows and selected tests are paired by position alone, so k advances only for selected tests
    // and the two checks below confirm the pairing.
    const StepOperation& row = g.rows[k++];
    ASSERT_EQ(row.pc, (t.initial.pc - 4) & 0xFFFFFF) << t.name;
    ASSERT_EQ(row.words[0], vec_opcode(t)) << t.name;
    VecRun r = vec_run(*bus, row, t);
    vec_clear(*bus, t);
    if (r.address_error) address_errors++;
    if (r.fault_rule) rules[r.fault_rule]++;
    if (r.traced) traced++;
    std::string cycle_rule = vec_check_cycles(t, r);
    // explain() runs after the cycle check, so it sees cycle differences too, and after
    // vec_clear(), so it cannot look at the test's memory on the bus.
    std::string rule = r.diffs.empty() ? "" : explain(g.label, t, row, r);
    if (r.diffs.empty() || !rule.empty()) {
      if (!cycle_rule.empty()) {
        char key[192];
        snprintf(key, sizeof key, "%s, %s: %llu here, %u in the vectors", cycle_rule.c_str(), cycle_key(t).c_str(),
                 (unsigned long long)r.cpu.cycles, t.cycles);
        cycles[key]++;
      }
    }
    if (r.diffs.empty()) {
      passed++;
    } else if (!rule.empty()) {
      accepted++;
      rules[rule]++;
    } else {
      failed++;
      if (shown++ < 10) ADD_FAILURE() << g.label << " " << t.name << ":" << vec_describe(r.diffs);
    }
  }
  EXPECT_EQ(k, *g.row_count) << g.label << ": fewer vectors than generated rows";
  for (const auto& c : cycles) printf("%s: cycles by rule %s (%u tests)\n", g.label, c.first.c_str(), c.second);
  for (const auto& rule : rules) printf("%s: %u differences reasoned as \"%s\"\n", g.label, rule.second, rule.first.c_str());
  if (address_errors) printf("%s: %u address-error vectors: result 4 at the vector's fault address\n", g.label, address_errors);
  if (traced) printf("%s: %u vectors with T set run with T clear (the suite does not trace)\n", g.label, traced);
  printf("%s: %u with reasoned differences\n", g.label, accepted);
  printf("%s: %u passed, %u failed\n", g.label, passed, failed);
  EXPECT_EQ(failed, 0u);
}

std::string vec_test_name(const char* label) {
  std::string n = label;
  // GoogleTest takes only letters, digits and underscores in parameter names: "ADD.b quick"
  // becomes "ADD_b_quick". Labels that differ only in punctuation end up the same.
  for (char& c : n)
    if (!isalnum((unsigned char)c)) c = '_';
  return n;
}
