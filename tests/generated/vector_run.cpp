// Vector runner over a flat test memory (see vector_run.h).
#include "tests/generated/vector_run.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

void touch(VecBus* b, uint32_t a) {
  if (b->listed[a & 0xFFFFFF]) return;
  if (!b->stray) b->first_stray = a & 0xFFFFFF;
  b->stray++;
}
void store(VecBus* b, uint32_t a, uint8_t v) {
  touch(b, a);
  b->mem[a & 0xFFFFFF] = v;
  b->written.push_back(a & 0xFFFFFF);
}

int bus_read8(void* user, uint32_t a, uint8_t* out) {
  VecBus* b = static_cast<VecBus*>(user);
  touch(b, a);
  *out = b->mem[a & 0xFFFFFF];
  return 1;
}
int bus_read16(void* user, uint32_t a, uint16_t* out) {
  VecBus* b = static_cast<VecBus*>(user);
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
const StepBus kBus = {bus_read8, bus_read16, bus_write8, bus_write16, bus_read16, nullptr, nullptr, nullptr};

void put_word(VecBus& bus, uint32_t a, uint16_t w) {
  a &= 0xFFFFFF;
  uint32_t b = (a + 1) & 0xFFFFFF;
  bus.mem[a] = (uint8_t)(w >> 8);
  bus.mem[b] = (uint8_t)w;
  bus.listed[a] = bus.listed[b] = 1;
}

void forget(VecBus& bus, uint32_t a) {
  bus.mem[a & 0xFFFFFF] = 0;
  bus.listed[a & 0xFFFFFF] = 0;
}

void forget_written(VecBus& bus) {
  for (uint32_t a : bus.written) forget(bus, a);
  bus.written.clear();
}

}  // namespace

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

VecRun vec_run(VecBus& bus, const StepOperation& row, const VecTest& t) {
  const VecState& in = t.initial;
  const VecState& out = t.final;
  VecRun r;
  uint32_t pc = (in.pc - 4) & 0xFFFFFF;
  uint16_t t_mask = 0xFFFF;
  for (int attempt = 0; attempt < 2; attempt++) {
    for (const auto& m : out.memory) put_word(bus, m.first, 0);  // words only written
    for (const auto& m : in.memory) put_word(bus, m.first, m.second);
    put_word(bus, pc, (uint16_t)in.prefetch[0]);
    put_word(bus, pc + 2, (uint16_t)in.prefetch[1]);
    bus.stray = 0;
    StepCpu& cpu = r.cpu;
    m68k_step_init(&cpu, &kBus, &bus);
    memcpy(cpu.d, in.d, sizeof cpu.d);
    memcpy(cpu.a, in.a, sizeof in.a);
    cpu.a[7] = (in.sr & 0x2000) ? in.ssp : in.usp;
    cpu.usp = in.usp;
    cpu.ssp = in.ssp;
    cpu.sr = (uint16_t)(in.sr & t_mask);
    cpu.pc = pc;
    r.result = m68k_step_execute(&cpu, &row);
    // Vector 9 taken, or its frame faulted (odd A7) before it was recorded.
    if (!(in.sr & 0x8000) || (cpu.vector != 9 && cpu.vector != 0) || attempt == 1) break;
    t_mask = 0x7FFF;
    r.traced = true;
    forget_written(bus);
  }
  const StepCpu& cpu = r.cpu;
  auto diff = [&](const char* what, uint32_t where, uint32_t got, uint32_t want) {
    if (got != want) r.diffs.push_back({what, where, got, want});
  };
  if (r.result != STEP_EXECUTED) r.diffs.push_back({"result", 0, (uint32_t)r.result, 0});
  for (int i = 0; i < 8; i++) diff("d", (uint32_t)i, cpu.d[i], out.d[i]);
  for (int i = 0; i < 7; i++) diff("a", (uint32_t)i, cpu.a[i], out.a[i]);
  bool fsuper = (out.sr & 0x2000) != 0;
  diff("sp", 7, cpu.a[7], fsuper ? out.ssp : out.usp);
  diff(fsuper ? "usp" : "ssp", 0, fsuper ? cpu.usp : cpu.ssp, fsuper ? out.usp : out.ssp);
  diff("sr", 0, cpu.sr & t_mask, out.sr & t_mask);
  diff("pc", 0, cpu.pc, (out.pc - 4) & 0xFFFFFF);
  for (const auto& m : out.memory) {
    uint32_t a = m.first & 0xFFFFFF;
    diff("mem", a, (uint32_t)((bus.mem[a] << 8) | bus.mem[(a + 1) & 0xFFFFFF]), m.second);
  }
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

void vec_run_reasoned_group(const VectorGroup& g, const char* dir, VecExplainFn explain, VecCycleKeyFn cycle_key) {
  std::vector<VecTest> tests;
  std::string error;
  ASSERT_TRUE(vec_read_file(std::string(dir) + "/" + g.file, &tests, &error)) << error;
  static VecBus* bus = new VecBus;
  unsigned passed = 0, failed = 0, accepted = 0, address_errors = 0, traced = 0, shown = 0;
  std::map<std::string, unsigned> rules;
  // Listed, not failed: the row rules fix some times on purpose.
  std::map<std::string, unsigned> cycles;
  size_t k = 0;
  for (const VecTest& t : tests) {
    if (!vec_selected(t, g.mask, g.value)) continue;
    ASSERT_LT(k, *g.row_count) << g.label << ": more vectors than generated rows; rebuild";
    const StepOperation& row = g.rows[k++];
    ASSERT_EQ(row.pc, (t.initial.pc - 4) & 0xFFFFFF) << t.name;
    ASSERT_EQ(row.words[0], vec_opcode(t)) << t.name;
    if (vec_address_error(t)) {
      address_errors++;
      continue;
    }
    VecRun r = vec_run(*bus, row, t);
    vec_clear(*bus, t);
    if (r.traced) traced++;
    std::string rule = r.diffs.empty() ? "" : explain(g.label, t, row, r);
    if ((r.diffs.empty() || !rule.empty()) && r.cpu.cycles != t.cycles) {
      char key[160];
      snprintf(key, sizeof key, "%s: %llu here, %u in the vectors", cycle_key(t).c_str(),
               (unsigned long long)r.cpu.cycles, t.cycles);
      cycles[key]++;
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
  for (const auto& c : cycles) printf("%s: cycles %s (%u tests)\n", g.label, c.first.c_str(), c.second);
  for (const auto& rule : rules) printf("%s: %u differences reasoned as \"%s\"\n", g.label, rule.second, rule.first.c_str());
  if (address_errors) printf("%s: %u address-error vectors not run (no exception frame by design)\n", g.label, address_errors);
  if (traced) printf("%s: %u vectors with T set run with T clear (the suite does not trace)\n", g.label, traced);
  printf("%s: %u with reasoned differences\n", g.label, accepted);
  printf("%s: %u passed, %u failed\n", g.label, passed, failed);
  EXPECT_EQ(failed, 0u);
}

std::string vec_test_name(const char* label) {
  std::string n = label;
  for (char& c : n)
    if (!isalnum((unsigned char)c)) c = '_';
  return n;
}
