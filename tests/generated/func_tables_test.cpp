// A game's generated whole-function tables (built once per game form, the
// form's name in FUNC_TABLES_GAME): the dispatch table sorted and unique with
// its lookups, the cycle table against the step module's rows of the same
// addresses, the constant hook-site lookup of a form without hook sites, and
// the layout record's bytes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "runtime/cpu/ferrox_dispatch.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/cpu/step_cpu.h"
#include "tests/support/test_game.h"

extern const StepModule FUNC_TABLES_STEP_MODULE;

// The program runs no game: a descriptor for the runtime it links.
const GameSpec g_game_spec = test_game_spec("FuncTablesTest", nullptr);

namespace {

const StepOperation* step_row(uint32_t pc) {
  const StepModule& m = FUNC_TABLES_STEP_MODULE;
  uint64_t lo = 0, hi = m.row_count;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (m.rows[mid].pc < pc) lo = mid + 1;
    else hi = mid;
  }
  return lo < m.row_count && m.rows[lo].pc == pc ? &m.rows[lo] : nullptr;
}

TEST(FuncTables, DispatchRowsAscendAndLookUp) {
  SCOPED_TRACE(FUNC_TABLES_GAME);
  const uint32_t n = game_dispatch_table_size();
  ASSERT_GT(n, 1u);
  for (uint32_t i = 0; i < n; ++i) {
    const DispatchEntry& e = s_dispatch_table[i];
    EXPECT_EQ(game_dispatch_table_addr(i), e.entry);
    EXPECT_EQ(e.entry & 1u, 0u);
    EXPECT_LE(e.entry, 0xFFFFFFu);
    EXPECT_NE(e.function, nullptr);
    if (i) {
      EXPECT_LT(s_dispatch_table[i - 1].entry, e.entry) << "row " << i;
    }
    EXPECT_EQ(ferrox_dispatch_lookup(e.entry), e.function);
    // Between two rows there is no function.
    if (i + 1 < n && s_dispatch_table[i + 1].entry > e.entry + 2) {
      EXPECT_EQ(ferrox_dispatch_lookup(e.entry + 2), nullptr);
    }
    // Each entry is a translated instruction.
    EXPECT_NE(game_insn_cost(e.entry), 0xFFFFFFFFu) << std::hex << e.entry;
  }
  EXPECT_EQ(game_dispatch_table_addr(n), 0u);
  EXPECT_EQ(ferrox_dispatch_lookup(s_dispatch_table[0].entry - 2), nullptr);
}

TEST(FuncTables, CyclesAreTheStepRowsCycles) {
  SCOPED_TRACE(FUNC_TABLES_GAME);
  ASSERT_GT(g_game_insn_cost_count, 0u);
  for (uint64_t i = 0; i < g_game_insn_cost_count; ++i) {
    const InsnCost& c = g_game_insn_costs[i];
    if (i) {
      EXPECT_LT(g_game_insn_costs[i - 1].address, c.address) << "row " << i;
    }
    const StepOperation* row = step_row(c.address);
    ASSERT_NE(row, nullptr) << std::hex << c.address;
    EXPECT_EQ(c.cycles, row->cycles & 0xFFFFu) << std::hex << c.address;
    EXPECT_EQ(game_insn_cost(c.address), c.cycles);
    // An address without a row: the odd byte after an instruction.
    EXPECT_EQ(game_insn_cost(c.address + 1), 0xFFFFFFFFu);
  }
}

TEST(FuncTables, NoHookSites) {
  SCOPED_TRACE(FUNC_TABLES_GAME);
  for (uint32_t i = 0; i < game_dispatch_table_size(); ++i) {
    EXPECT_EQ(game_instruction_hook_site(s_dispatch_table[i].entry), 0);
    EXPECT_EQ(game_instruction_hook_site(s_dispatch_table[i].entry - 2), 0);
  }
}

TEST(FuncTables, LayoutHoldsOnlyTheStackTops) {
  SCOPED_TRACE(FUNC_TABLES_GAME);
  EXPECT_EQ(g_game_layout.resume_stack_top, FUNC_TABLES_STACK_TOP);
  EXPECT_EQ(g_game_layout.second_stack_top, FUNC_TABLES_STACK_TOP);
  EXPECT_EQ(g_game_layout.irq_stack_top, FUNC_TABLES_STACK_TOP);
  // Every other byte of the record, padding included, is zero.
  uint8_t bytes[sizeof(GameLayout)];
  memcpy(bytes, &g_game_layout, sizeof bytes);
  for (size_t at : {offsetof(GameLayout, resume_stack_top), offsetof(GameLayout, second_stack_top),
                    offsetof(GameLayout, irq_stack_top)})
    memset(bytes + at, 0, 4);
  for (size_t i = 0; i < sizeof bytes; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
}

}  // namespace
