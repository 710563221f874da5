// The shared retire step's register hand-over: the main step CPU keeps its
// registers between instructions and takes g_cpu in only when g_cpu_changed
// is set; with the consistency check built in (this file is, as the
// sanitizer builds are), a g_cpu written without the flag stops the run.
#include "runtime/cpu/glue_retire.h"

#include <gtest/gtest.h>

namespace {

// A row that only counts: d0 += 1, 8 cycles.
int run_count(StepCpu* cpu) {
  cpu->d[0] += 1;
  cpu->cycles += 8;
  cpu->instructions += 1;
  return STEP_EXECUTED;
}

int retire_once(StepCpu* cpu, StepCpu* main_cpu) {
  uint32_t cycles = 0;
  const int result = glue_retire_step(cpu, main_cpu, &cycles, [] { return true; }, run_count);
  return result == 1 && cycles == 8 ? 1 : 0;
}

class GlueRetire : public ::testing::Test {
 protected:
  StepCpu main_cpu;
  void SetUp() override {
    m68k_step_init(&main_cpu, nullptr, nullptr);
    main_cpu.instructions = 1;  // past the first instruction's self-test
    g_cpu = M68kCpu{};
    g_cpu.sr = 0x2700;
    g_cpu.pc = 0x200;
    g_cpu_changed = 1;
  }
};

TEST_F(GlueRetire, TheMainCpuTakesGcpuInOnlyWhenTheFlagIsSet) {
  ASSERT_EQ(retire_once(&main_cpu, &main_cpu), 1);
  EXPECT_EQ(g_cpu_changed, 0u);
  EXPECT_EQ(g_cpu.d[0], 1u) << "the registers go out after every instruction";
  g_cpu.d[0] = 100;
  g_cpu_changed = 1;
  ASSERT_EQ(retire_once(&main_cpu, &main_cpu), 1);
  EXPECT_EQ(main_cpu.d[0], 101u) << "taken in with the flag set";
  // An interrupt runner's private CPU takes g_cpu in every time.
  StepCpu handler_cpu;
  m68k_step_init(&handler_cpu, nullptr, nullptr);
  g_cpu.d[0] = 7;
  ASSERT_EQ(retire_once(&handler_cpu, &main_cpu), 1);
  EXPECT_EQ(g_cpu.d[0], 8u);
}

TEST_F(GlueRetire, AGcpuWrittenWithoutTheFlagStopsTheRun) {
  const struct {
    const char* name;
    void (*write)();
    const char* line;
  } cases[] = {
      {"a data register", [] { g_cpu.d[3] = 0x1234; }, "D3 step CPU \\$00000000 g_cpu \\$00001234"},
      {"an address register", [] { g_cpu.a[7] = 0xFF8000; }, "A7 step CPU \\$00000000 g_cpu \\$00FF8000"},
      {"the status register", [] { g_cpu.sr = 0x2300; }, "SR step CPU \\$00002700 g_cpu \\$00002300"},
      {"the program counter", [] { g_cpu.pc = 0x400; }, "PC step CPU \\$00000200 g_cpu \\$00000400"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_EQ(retire_once(&main_cpu, &main_cpu), 1);
    g_cpu.d[0] = main_cpu.d[0];
    g_cpu.pc = main_cpu.pc;
    EXPECT_DEATH(
        {
          c.write();
          retire_once(&main_cpu, &main_cpu);
        },
        std::string("g_cpu changed without g_cpu_changed: ") + c.line);
  }
}

}  // namespace
