// The interpreter against generated step code on the same seeded instruction
// stream (interp_diff_rows.cpp writes it at build time; vask_gen translates it
// into the step module interp_diff). Every row runs once per pass from a
// seeded machine state over a flat test memory filled with seeded bytes: first
// as its step row on the step CPU, then, with the memory put back, through
// m68k_interp_step. Registers, SR, PC and every byte either side wrote are
// compared where both tiers carry the instruction out. The state after a
// matching instruction carries on to the next; registers are drawn afresh
// after anything else and now and then regardless.
//
// Not compared, counted by reason: the step CPU stopped on an address error,
// took a zero-divide exception or traced after an RTE that set T; the
// interpreter checks no odd addresses, takes no exceptions and does not trace.
// Compared in part: "stack swap" (S went from 1 to 0: the step CPU continues
// on the USP, the interpreter on the same A7; A7 and USP are left out).
// Accepted by a named rule: "BCD non-decimal" (result and X N Z C undefined
// for a digit above 9), "division overflow N Z" (undefined on the 68000; the
// interpreter sets N and clears Z).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/cpu/glue_internal.h"
#include "runtime/cpu/m68k_interp_internal.h"
#include "runtime/cpu/step_cpu.h"
#include "runtime/machine/genesis_bus.h"
#include "tests/cpu/interp_flat.h"

extern const StepModule interp_diff_module;

namespace {

enum : uint32_t { PASSES = 4, FRESH_EVERY = 8, SR_S = 0x2000 };

uint64_t s_rng;
uint32_t rnd(void) {
  s_rng ^= s_rng << 13;
  s_rng ^= s_rng >> 7;
  s_rng ^= s_rng << 17;
  return (uint32_t)(s_rng >> 11);
}

// The step CPU reaches the same flat memory through the fake memory map.
int bus_read8(void*, uint32_t a, uint8_t* out) {
  *out = gbus_read8(nullptr, a);
  return 1;
}
int bus_read16(void*, uint32_t a, uint16_t* out) {
  *out = (uint16_t)gbus_read16(nullptr, a);
  return 1;
}
int bus_write8(void*, uint32_t a, uint8_t v) {
  gbus_write8(nullptr, a, v);
  return 1;
}
int bus_write16(void*, uint32_t a, uint16_t v) {
  gbus_write16(nullptr, a, v);
  return 1;
}
const StepBus kBus = {.read8 = bus_read8, .read16 = bus_read16, .write8 = bus_write8, .write16 = bus_write16,
                      .fetch16 = bus_read16,
                      .wait = nullptr, .ack_interrupt = nullptr, .reset_devices = nullptr,
                      .read32 = nullptr, .write32 = nullptr};

// Random registers in supervisor mode, trace off; address registers mostly even.
void fresh_registers(M68kCpu* r) {
  for (uint32_t& d : r->d) d = rnd();
  for (int i = 0; i < 8; ++i) {
    r->a[i] = rnd();
    if (i == 7 || (rnd() & 7)) r->a[i] &= ~1u;
  }
  r->usp = rnd() & ~1u;
  r->sr = (uint16_t)(SR_S | ((rnd() & 7) << 8) | (rnd() & 0x1F));
}

std::string op_name(uint16_t op) {
  char buf[8];
  snprintf(buf, sizeof buf, "%X", op >> 12);
  return std::string("line ") + buf;
}

bool decimal(uint32_t v) { return (v & 0x0F) <= 9 && (v & 0xF0) <= 0x90; }

TEST(InterpDiff, InterpreterMatchesStepCode) {
  const StepModule& m = interp_diff_module;
  ASSERT_GT(m.row_count, 0u);
  s_rng = 0x9E3779B97F4A7C15ull;
  flat::fill(0xC0FFEE);
  const uint32_t code_lo = m.rows[0].pc, code_hi = m.rows[m.row_count - 1].pc + 32;
  for (uint64_t k = 0; k < m.row_count; ++k)
    for (uint32_t i = 0; i < m.rows[k].word_count; ++i) flat::put_word(m.rows[k].pc + 2 * i, m.rows[k].words[i], false);
  const std::vector<uint8_t> code(g_rom + code_lo, g_rom + code_hi);
  g_vblank_threshold = 0xFFFFFFFFu;

  StepCpu cpu;
  m68k_step_init(&cpu, &kBus, nullptr);
  M68kCpu state{};
  fresh_registers(&state);
  unsigned passed = 0, failed = 0, shown = 0, partial = 0;
  std::map<std::string, unsigned> excluded, accepted, by_line;
  flat::track.journalling = true;

  for (uint32_t pass = 0; pass < PASSES; ++pass) {
    for (uint64_t k = 0; k < m.row_count; ++k) {
      const StepOperation& row = m.rows[k];
      if (rnd() % FRESH_EVERY == 0) fresh_registers(&state);
      state.pc = row.pc;

      // Step code.
      memcpy(&cpu, &state, STEP_CPU_REGISTER_BLOCK);
      cpu.ssp = 0;
      cpu.fault = 0;
      cpu.vector = 0;
      cpu.stopped = 0;
      flat::track.journal.clear();
      flat::track.written.clear();
      const int result = m68k_step_execute(&cpu, &row);
      const uint8_t vector = cpu.vector;
      std::map<uint32_t, uint8_t> step_bytes;
      for (uint32_t a : flat::track.written) step_bytes[a] = flat::at(a);
      flat::undo();

      // The interpreter from the same state and memory.
      g_cpu = state;
      flat::track.written.clear();
      const int status = m68k_interp_step();
      std::map<uint32_t, uint8_t> old_bytes;
      for (size_t i = flat::track.journal.size(); i-- > 0;) old_bytes[flat::track.journal[i].first] = flat::track.journal[i].second;

      const char* skip = nullptr;
      if (result == STEP_ADDRESS_ERROR) skip = "address error on the step CPU";
      else if (result != STEP_EXECUTED) skip = "step row not run";
      else if (vector == 5) skip = "zero divide";
      else if (vector == 9) skip = "trace after an RTE that set T";
      else if (vector != 0 && (vector < 32 || vector > 47)) skip = "other exception on the step CPU";

      std::vector<std::string> diffs;
      const bool to_user = (state.sr & SR_S) && !(cpu.sr & SR_S);
      if (!skip) {
        char buf[96];
        auto diff = [&](const char* what, int i, uint32_t got, uint32_t want) {
          if (got == want) return;
          snprintf(buf, sizeof buf, " %s%d=%X want %X", what, i, got, want);
          diffs.push_back(buf);
        };
        if (status != M68KI_DONE) diff("status", 0, (uint32_t)status, 0);
        for (int i = 0; i < 8; ++i) diff("D", i, g_cpu.d[i], cpu.d[i]);
        for (int i = 0; i < 7; ++i) diff("A", i, g_cpu.a[i], cpu.a[i]);
        if (!to_user) diff("A", 7, g_cpu.a[7], cpu.a[7]);
        if (!to_user) diff("USP", 0, g_cpu.usp, cpu.usp);
        diff("SR", 0, g_cpu.sr, cpu.sr);
        diff("PC", 0, g_cpu.pc, cpu.pc);
        for (const auto& b : step_bytes) diff("mem@", (int)b.first, flat::at(b.first), b.second);
        for (const auto& b : old_bytes)
          if (!step_bytes.count(b.first)) diff("mem@", (int)b.first, flat::at(b.first), b.second);
      }

      std::string rule;
      if (!diffs.empty()) {
        M68kInsn in;
        m68k_decode(m68ki_busview(), row.pc, &in);
        const bool bcd = in.op == M68K_OP_ABCD || in.op == M68K_OP_SBCD || in.op == M68K_OP_NBCD;
        const bool division = in.op == M68K_OP_DIVU || in.op == M68K_OP_DIVS;
        if (bcd) {
          // The operand bytes as they were before the instruction.
          auto orig = [&](uint32_t a) -> uint32_t {
            a &= 0xFFFFFFu;
            return old_bytes.count(a) ? old_bytes[a] : flat::at(a);
          };
          const uint32_t rx = (uint32_t)in.reg & 7, ry = (uint32_t)in.ea & 7;
          uint32_t src = 0, dst = 0;
          if (in.op == M68K_OP_NBCD) {
            const bool reg = ((in.words[0] >> 3) & 7) == 0;
            src = reg ? state.d[in.words[0] & 7] & 0xFF : flat::track.written.empty() ? 0 : orig(flat::track.written[0]);
          } else if (!in.memory_form) {
            src = state.d[ry] & 0xFF;
            dst = state.d[rx] & 0xFF;
          } else {
            const uint32_t ay = state.a[ry] - (ry == 7 ? 2u : 1u);
            const uint32_t ax = (rx == ry ? ay : state.a[rx]) - (rx == 7 ? 2u : 1u);
            src = orig(ay);
            dst = orig(ax);
          }
          if (!decimal(src) || !decimal(dst)) rule = "BCD non-decimal";
        } else if (division && (cpu.sr & 0x02) && g_cpu.d[in.reg & 7] == cpu.d[in.reg & 7] &&
                   ((g_cpu.sr ^ cpu.sr) & ~0x0Cu) == 0) {
          rule = "division overflow N Z";
        }
      }

      const bool match = !skip && diffs.empty();
      if (skip) {
        excluded[skip]++;
      } else if (match) {
        passed++;
        if (to_user) partial++;
      } else if (!rule.empty()) {
        accepted[rule]++;
      } else {
        failed++;
        by_line[op_name(row.words[0])]++;
        if (shown++ < 20) {
          std::string words;
          for (uint32_t i = 0; i < row.word_count; ++i) {
            char w[8];
            snprintf(w, sizeof w, " %04X", row.words[i]);
            words += w;
          }
          std::string all;
          for (const std::string& d : diffs) all += d;
          ADD_FAILURE() << "row " << k << " at " << std::hex << row.pc << ":" << words << " ->" << all;
        }
      }

      // A matching instruction carries its state on; anything else is undone.
      if (match) {
        state = g_cpu;
      } else {
        flat::undo();
        fresh_registers(&state);
      }
      flat::track.journal.clear();
      for (uint32_t a : flat::track.written)
        if (a >= code_lo && a < code_hi) flat::at(a) = code[a - code_lo];
      flat::track.written.clear();
    }
  }
  flat::track.journalling = false;
  g_vblank_threshold = GLUE_VBLANK_THRESHOLD;

  printf("interp_diff: %llu rows, %u passes\n", (unsigned long long)m.row_count, (unsigned)PASSES);
  for (const auto& e : excluded) printf("interp_diff: %u not compared: %s\n", e.second, e.first.c_str());
  for (const auto& e : accepted) printf("interp_diff: %u reasoned as \"%s\"\n", e.second, e.first.c_str());
  printf("interp_diff: %u of the passed with A7 and USP left out (stack swap)\n", partial);
  for (const auto& e : by_line) printf("interp_diff: %u failed in %s\n", e.second, e.first.c_str());
  printf("interp_diff: %u passed, %u failed\n", passed, failed);
  EXPECT_EQ(failed, 0u);
}

}  // namespace
