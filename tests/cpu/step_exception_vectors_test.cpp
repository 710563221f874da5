// Exception processing of the step CPU against the public per-instruction
// 68000 vectors: TRAP, line A, line F, privilege violations of every privileged
// instruction in user mode, and RTE, each through a hand-written row.
//
// Not applicable (counted apart): vectors that end in an address error (the step
// CPU reports a fault instead of building the group-0 frame) and supervisor-mode
// forms of privileged instructions other than RTE. RTE vectors with T set run
// with T clear: the suite stops before the trace exception that follows.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/cpu/step_cpu.h"
#include "tests/support/testdata.h"
#include "tests/support/vectors_needed.h"

namespace {

// ---- Vector files ---------------------------------------------------------------

struct VectorState {
  // These are the values just as the file holds them; run_vector copies them into the CPU before
  // the step and compares against them after it.
  uint32_t d[8];
  // A7 is not among these seven: the active stack pointer is usp or ssp, picked by the S bit
  // (0x2000) of sr.
  uint32_t a[7];
  uint32_t usp, ssp, sr, pc;
  // The two words already fetched: [0] is the opcode, which lies at pc - 4, and [1] the word after
  // it.
  uint32_t prefetch[2];
  // Pairs of address and 16-bit value. In the initial state they are poked into memory; in the
  // final state they are both the expected contents and the list of places the step may write.
  std::vector<std::pair<uint32_t, uint16_t>> memory;
};

// One test case: a start state, the state expected after one instruction, and its total cycles.
// address_error has no field in the file; load_vectors derives it from the bus transactions.
struct Vector {
  std::string name;
  VectorState initial, final;
  uint32_t cycles;
  bool address_error;
};

// A little-endian cursor over bytes it does not own, so the buffer must outlive it. A read past
// the end clears ok, returns 0 and leaves the position where it was; ok is not set again, so
// callers can read many fields and test it once.
struct Reader {
  const std::vector<uint8_t>& bytes;
  size_t at;
  bool ok = true;
  uint32_t u32() {
    if (at + 4 > bytes.size()) {
      ok = false;
      return 0;
    }
    // Bytes 67 45 23 01 give 0x01234567. The top byte is widened to unsigned before the shift,
    // since a byte of 0x80 or more shifted by 24 would not fit an int.
    uint32_t v = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    at += 4;
    return v;
  }
  uint16_t u16() {
    if (at + 2 > bytes.size()) {
      ok = false;
      return 0;
    }
    uint16_t v = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    at += 2;
    return v;
  }
  uint8_t u8() {
    if (at + 1 > bytes.size()) {
      ok = false;
      return 0;
    }
    return bytes[at++];
  }
};

// Reads one length-prefixed state block and leaves the reader just behind it. Memory pairs are
// appended, so s must be freshly made.
bool read_state(Reader& r, VectorState& s) {
  // Taken before the length is read, because the length counts from its own first byte.
  size_t start = r.at;
  uint32_t length = r.u32();
  if (r.u32() != 0x01234567) return false;
  for (uint32_t& v : s.d) v = r.u32();
  for (uint32_t& v : s.a) v = r.u32();
  s.usp = r.u32();
  s.ssp = r.u32();
  s.sr = r.u32();
  s.pc = r.u32();
  s.prefetch[0] = r.u32();
  s.prefetch[1] = r.u32();
  uint32_t n = r.u32();
  // The test of r.ok keeps a damaged count from looping up to four billion times and filling
  // memory with zero pairs.
  for (uint32_t i = 0; i < n && r.ok; i++) {
    uint32_t address = r.u32();
    uint16_t value = r.u16();
    s.memory.push_back({address, value});
  }
  // Jumps by the stated length, not by what was read, so extra fields at the end of the block are
  // skipped. A jump past the end of the data shows up at the next read.
  r.at = start + length;
  return r.ok;
}

// Empty on a missing or malformed file (the caller fails the group).
std::vector<Vector> load_vectors(const std::string& path) {
  std::vector<Vector> out;
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return out;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  // gzread returns the number of unpacked bytes, 0 at the end and -1 on an error; either of the
  // last two ends the loop, so got has to be signed.
  int got;
  while ((got = gzread(f, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  gzclose(f);
  Reader r{bytes, 0};
  if (r.u32() != 0x1A3F5D71) return out;
  uint32_t count = r.u32();
  for (uint32_t t = 0; t < count && r.ok; t++) {
    size_t start = r.at;
    uint32_t length = r.u32();
    // Returns an empty list and not out: dropping the vectors read so far turns a damaged file
    // into a failure and not into a shorter test.
    if (r.u32() != 0xABC12367) return {};
    Vector v;
    size_t name_start = r.at;
    uint32_t name_length = r.u32();
    r.u32();  // magic
    uint32_t n = r.u32();
    for (uint32_t i = 0; i < n && r.ok; i++) v.name.push_back(static_cast<char>(r.u8()));
    // As with the states, the block's own length decides where the next one starts, whatever the
    // count of characters was.
    r.at = name_start + name_length;
    if (!read_state(r, v.initial) || !read_state(r, v.final)) return {};
    r.u32();  // transactions length
    r.u32();  // magic
    v.cycles = r.u32();
    uint32_t transactions = r.u32();
    // Found by scanning the transactions: a single entry of kind 4 or 5 marks the whole vector,
    // and the test then counts it as not applicable.
    v.address_error = false;
    for (uint32_t i = 0; i < transactions && r.ok; i++) {
      uint8_t kind = r.u8();
      r.u32();
      // An entry of kind 0 ends after its kind byte and one long, 5 bytes in all. The other kinds
      // carry five more longs, 25 bytes, which must be consumed to reach the next kind byte.
      if (kind == 0) continue;
      for (int k = 0; k < 5; k++) r.u32();
      if (kind == 4 || kind == 5) v.address_error = true;
    }
    r.at = start + length;
    out.push_back(std::move(v));
  }
  // Catches data that ends early: the loop has then already stored a partly read vector, which
  // must not be run.
  if (!r.ok) return {};
  return out;
}

// ---- Flat test memory ---------------------------------------------------------------

struct FlatBus {
  // The whole 24-bit address space. The callbacks index it with the address as given, so the CPU
  // must hand over addresses already cut to 24 bits; poke16 and peek16 do the masking themselves.
  std::vector<uint8_t> mem = std::vector<uint8_t>(1u << 24);
  // Filled by the write callbacks but not by poke16, so test setup does not count as a CPU write.
  // Duplicates are kept, which does no harm to the checks or the clean-up.
  std::vector<uint32_t> written;  // byte addresses
  int resets = 0;

  static FlatBus* self(void* user) { return static_cast<FlatBus*>(user); }
  static int read8(void* user, uint32_t a, uint8_t* out) {
    *out = self(user)->mem[a];
    return 1;
  }
  static int read16(void* user, uint32_t a, uint16_t* out) {
    FlatBus* b = self(user);
    *out = static_cast<uint16_t>(b->mem[a] << 8 | b->mem[a + 1]);
    return 1;
  }
  static int write8(void* user, uint32_t a, uint8_t v) {
    FlatBus* b = self(user);
    b->mem[a] = v;
    b->written.push_back(a);
    return 1;
  }
  static int write16(void* user, uint32_t a, uint16_t v) {
    FlatBus* b = self(user);
    b->mem[a] = static_cast<uint8_t>(v >> 8);
    b->mem[a + 1] = static_cast<uint8_t>(v);
    b->written.push_back(a);
    // Both halves are recorded, because the clean-up in run_vector zeroes single bytes.
    b->written.push_back(a + 1);
    return 1;
  }
  static void reset(void* user) { self(user)->resets++; }

  void poke16(uint32_t a, uint16_t v) {
    // Big-endian as on the 68000: 0x4E73 at 0x1000 stores 0x4E at 0x1000 and 0x73 at 0x1001.
    mem[a & 0xFFFFFF] = static_cast<uint8_t>(v >> 8);
    mem[(a + 1) & 0xFFFFFF] = static_cast<uint8_t>(v);
  }
  uint16_t peek16(uint32_t a) const {
    return static_cast<uint16_t>(mem[a & 0xFFFFFF] << 8 | mem[(a + 1) & 0xFFFFFF]);
  }
};

// ---- Hand-written rows ---------------------------------------------------------------

template <int N>
void step_trap(StepCpu* cpu) {
  // TRAP #N takes vector 32 + N, so TRAP #3 goes through vector 35. A step function receives
  // nothing but the CPU, which is why the number is a template argument.
  m68k_step_exception(cpu, 32 + N, cpu->pc, 34);
}

// Expands the sequence 0 to 15 into step_trap<0> to step_trap<15>, so the index into the array is
// the trap number and op & 15 cannot leave it.
template <int... N>
constexpr auto trap_table(std::integer_sequence<int, N...>) {
  return std::array<StepFunction, sizeof...(N)>{step_trap<N>...};
}
constexpr auto kTraps = trap_table(std::make_integer_sequence<int, 16>{});

// MOVE to SR, ANDI/EORI/ORI to SR, MOVE to/from USP: only the user-mode forms run
// here, so the body after the check never does.
void step_privileged(StepCpu* cpu) {
  if (!m68k_step_supervisor(cpu)) return;
  // A marker value: if the check let a user-mode vector through, the comparison of d0 would show
  // it.
  cpu->d[0] = 0xBAD;
}

void step_stop(StepCpu* cpu) {
  cpu->insn_cycles = 4;
  // The operand is fixed and not taken from the vector. In user mode STOP raises the privilege
  // exception before its operand matters.
  m68k_step_stop(cpu, 0x2700);
}

void step_reset(StepCpu* cpu) {
  cpu->insn_cycles = 132;
  m68k_step_reset_devices(cpu);
}

// Used by two groups. It makes no mode check of its own, so the user-mode vectors rely on
// m68k_step_rte to raise the privilege violation.
void step_rte(StepCpu* cpu) {
  cpu->insn_cycles = 20;
  m68k_step_rte(cpu);
}

// Selects vectors by the S bit of their initial SR; the ones left out are counted as not
// applicable. This lets the RTE file serve two groups, one for each mode.
enum class Mode { kAny, kUserOnly, kSupervisorOnly };

struct Group {
  const char* name;
  std::vector<const char*> files;
  Mode mode;
  // Picks the hand-written step for an opcode, the vector's first prefetch word.
  StepFunction (*step_for)(uint16_t opcode);
};

// Runs one vector; returns "" on a pass, else what differed.
std::string run_vector(const Vector& v, StepFunction step, FlatBus& bus) {
  const StepBus table{.read8 = FlatBus::read8, .read16 = FlatBus::read16, .write8 = FlatBus::write8,
                      .write16 = FlatBus::write16, .fetch16 = FlatBus::read16,
                      .wait = nullptr, .ack_interrupt = nullptr, .reset_devices = FlatBus::reset,
                      .read32 = nullptr, .write32 = nullptr};
  for (auto [address, value] : v.initial.memory) bus.poke16(address, value);
  // The suite's PC is two words past the instruction, as the prefetch is full: PC 0xC04 means the
  // opcode is at 0xC00. The words are poked after the listed memory, so they win where the two
  // overlap.
  uint32_t insn = (v.initial.pc - 4) & 0xFFFFFF;
  bus.poke16(insn, static_cast<uint16_t>(v.initial.prefetch[0]));
  bus.poke16(insn + 2, static_cast<uint16_t>(v.initial.prefetch[1]));
  // Still holds the writes of the previous vector, which would otherwise be reported as stray
  // here.
  bus.written.clear();

  StepCpu cpu;
  m68k_step_init(&cpu, &table, &bus);
  std::memcpy(cpu.d, v.initial.d, sizeof cpu.d);
  // Sized by the source: cpu.a has an eighth entry, and copying its full size would read past the
  // seven in the vector.
  std::memcpy(cpu.a, v.initial.a, sizeof v.initial.a);
  cpu.sr = static_cast<uint16_t>(v.initial.sr);
  bool super = v.initial.sr & 0x2000;
  // The active stack pointer lives in A7. Both banked copies are set as well, so an exception
  // taken in user mode finds its supervisor stack.
  cpu.a[7] = super ? v.initial.ssp : v.initial.usp;
  cpu.usp = v.initial.usp;
  cpu.ssp = v.initial.ssp;
  cpu.pc = insn;
  StepOperation row{};
  row.pc = insn;
  row.words[0] = static_cast<uint16_t>(v.initial.prefetch[0]);
  row.word_count = 1;
  row.cycles = 34;
  row.step = step;

  std::string diff;
  char line[160];
  int result = m68k_step_execute(&cpu, &row);
  // A wrong result is noted but the comparison goes on, so the message also shows the state the
  // CPU was left in.
  if (result != STEP_EXECUTED) {
    std::snprintf(line, sizeof line, "result %d", result);
    diff += line;
  }
  const VectorState& f = v.final;
  auto check = [&](const char* what, uint32_t got, uint32_t want) {
    if (got == want) return;
    std::snprintf(line, sizeof line, " %s=%08X want %08X", what, got, want);
    diff += line;
  };
  for (int i = 0; i < 8; i++) check(("d" + std::to_string(i)).c_str(), cpu.d[i], f.d[i]);
  for (int i = 0; i < 7; i++) check(("a" + std::to_string(i)).c_str(), cpu.a[i], f.a[i]);
  check("sr", cpu.sr, f.sr);
  // cpu.pc is compared unmasked and must therefore already lie within 24 bits.
  check("pc", cpu.pc, (f.pc - 4) & 0xFFFFFF);  // the suite's PC is past the handler's prefetch
  // The expected SR decides which stack pointer should be in A7; a wrong S bit thus tends to show
  // up in the stack checks too.
  if (f.sr & 0x2000) {
    check("ssp(a7)", cpu.a[7], f.ssp);
    check("usp", cpu.usp, f.usp);
  } else {
    check("usp(a7)", cpu.a[7], f.usp);
    check("ssp", cpu.ssp, f.ssp);
  }
  check("cycles", static_cast<uint32_t>(cpu.cycles), v.cycles);
  for (auto [address, value] : f.memory) {
    uint16_t got = bus.peek16(address);
    if (got != value) {
      std::snprintf(line, sizeof line, " mem[%06X]=%04X want %04X", address, got, value);
      diff += line;
    }
  }
  // Every byte written must be one the vector lists.
  for (uint32_t address : bus.written) {
    bool listed = false;
    // Compared by word: a byte write to 0x1001 is covered by a listed 0x1000. Whether the contents
    // are right was checked in the loop above.
    for (auto [a, value] : f.memory) listed |= (a & ~1u) == (address & ~1u);
    if (!listed) {
      std::snprintf(line, sizeof line, " stray write at %06X", address);
      diff += line;
      break;
    }
  }
  // Leave the memory clean for the next vector.
  for (auto [address, value] : v.initial.memory) bus.poke16(address, 0);
  for (auto [address, value] : f.memory) bus.poke16(address, 0);
  // Also covers stray writes, which neither list names. Undoing single bytes avoids clearing 16
  // MiB for every vector.
  for (uint32_t address : bus.written) bus.mem[address] = 0;
  bus.poke16(insn, 0);
  bus.poke16(insn + 2, 0);
  return diff;
}

class StepExceptionVectors : public ::testing::TestWithParam<Group> {};

TEST_P(StepExceptionVectors, Group) {
  std::string folder = vask_testdata_path("m68000");
  // An absent folder skips the group, while an unreadable file inside a present folder fails it at
  // the ASSERT below.
  if (folder.empty()) {
    vask_vectors_missing("step_exception_vectors_test", vask_testdata_dir() + "/m68000");
    GTEST_SKIP() << "68000 vectors not present";
  }
  const Group& g = GetParam();
  // Shared by all groups, so the 16 MiB are allocated once. That works because run_vector leaves
  // the memory zeroed, after a failed vector too.
  static FlatBus bus;
  int passed = 0, failed = 0, not_applicable = 0, shown = 0;
  for (const char* file : g.files) {
    std::vector<Vector> vectors = load_vectors(folder + "/" + file + ".bin.gz");
    ASSERT_FALSE(vectors.empty()) << "cannot read " << file;
    for (Vector& v : vectors) {
      bool super = v.initial.sr & 0x2000;
      if (v.address_error || (g.mode == Mode::kUserOnly && super) || (g.mode == Mode::kSupervisorOnly && !super)) {
        not_applicable++;
        continue;
      }
      // Changes the starting SR and nothing else; the expected final SR is compared as the file
      // gives it.
      if (g.mode == Mode::kSupervisorOnly) v.initial.sr &= ~0x8000u;  // RTE: no trace after it here
      std::string diff = run_vector(v, g.step_for(static_cast<uint16_t>(v.initial.prefetch[0])), bus);
      if (diff.empty()) {
        passed++;
        continue;
      }
      failed++;
      // Prints the first five differences of a group; the rest are still in failed, which the
      // check at the end tests.
      if (shown++ < 5) ADD_FAILURE() << v.name << ":" << diff;
    }
  }
  std::printf("%s: %d not applicable (address errors, other modes)\n", g.name, not_applicable);
  std::printf("%s: %d passed, %d failed\n", g.name, passed, failed);
  EXPECT_EQ(failed, 0);
  // Keeps a group from passing when all its vectors were set aside as not applicable.
  EXPECT_GT(passed, 0);
}

const Group kGroups[] = {
    {"TRAP", {"TRAP"}, Mode::kAny, [](uint16_t op) { return kTraps[op & 15]; }},
    {"LINEA", {"ILLEGAL_LINEA"}, Mode::kAny, [](uint16_t) { return &m68k_step_illegal; }},
    {"LINEF", {"ILLEGAL_LINEF"}, Mode::kAny, [](uint16_t) { return &m68k_step_illegal; }},
    {"privilege",
     {"MOVEtoSR", "ANDItoSR", "EORItoSR", "ORItoSR", "MOVEtoUSP", "MOVEfromUSP", "STOP", "RESET", "RTE"},
     Mode::kUserOnly,
     [](uint16_t op) -> StepFunction {
       // These three have a single opcode each and a helper of their own. The other files of the
       // group need just the supervisor check, so they share step_privileged.
       if (op == 0x4E72) return step_stop;
       if (op == 0x4E70) return step_reset;
       if (op == 0x4E73) return step_rte;
       return step_privileged;
     }},
    {"RTE", {"RTE"}, Mode::kSupervisorOnly, [](uint16_t) { return &step_rte; }},
};

// The group name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Suite, StepExceptionVectors, ::testing::ValuesIn(kGroups),
                         [](const ::testing::TestParamInfo<Group>& info) { return std::string(info.param.name); });

}  // namespace
