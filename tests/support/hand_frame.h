// Interrupt probes the game tests share on the real machine: an exception
// frame pushed by hand below the live stack (SR and PC as an interrupted
// instruction leaves them, the mask at the level), undone with the CPU when
// it goes; and the interrupt self-test's first guest write.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "runtime/cpu/glue.h"
#include "runtime/cpu/m68k_cpu.h"

struct HandFrame {
  M68kCpu saved;
  uint32_t frame;
  HandFrame(uint16_t sr, uint32_t pushed_pc, uint32_t interrupted_pc, uint32_t level) : saved(g_cpu) {
    frame = (g_cpu.a[7] - 0x40) & ~1u;
    glue_poke16(frame, sr);
    glue_poke32(frame + 2, pushed_pc);
    g_cpu.a[7] = frame;
    g_cpu.sr = uint16_t(0x2000 | (level << 8));
    g_cpu.pc = interrupted_pc;
  }
  ~HandFrame() { g_cpu = saved; }
};

// With VASK_IRQ_SELFTEST the first frame takes a horizontal interrupt before
// the first instruction: the first guest write is its exception frame, just
// below the reset stack. Runs start_game and one frame; exit code 0 when so,
// 1 when not, 2 when the game does not start (for EXPECT_EXIT).
template <typename Start, typename RunFrame>
[[noreturn]] void run_irq_selftest_first_frame(Start start_game, RunFrame run_frame) {
  static uint32_t first_write;
  first_write = 0;
  setenv("VASK_IRQ_SELFTEST", "1", 1);
  setenv("VASK_IRQ_VERIFY", "1", 1);
  if (!start_game()) _exit(2);
  g_mem_write_trace_fn = [](uint32_t address, uint8_t, uint32_t) {
    if (!first_write) first_write = address;
  };
  run_frame();
  _exit(first_write >= 0xFFFFF8 && first_write <= 0xFFFFFD ? 0 : 1);
}

// The self-test's PASS line.
#define VASK_IRQ_SELFTEST_PASS \
  "\\[AOT-IRQ\\] PASS level=4 real exception frame, 44 entry cycles, continuous native execution\n"
