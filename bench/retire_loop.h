// A game adapter's retire hook driven directly over a hot guest loop: the
// loop [first, end) runs again and again, its counter register cleared at
// each restart (the loop counts down from 65,536). Interrupts are masked and
// the CPU must not be stopped, so each call retires exactly one instruction
// through the adapter's lookup, word check and step function. Items:
// instructions retired.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "runtime/cpu/glue.h"

template <typename Retire>
void run_retire_loop(benchmark::State& state, Retire retire, uint32_t first, uint32_t end, int counter) {
  const M68kCpu saved = g_cpu;
  g_cpu.sr = 0x2700;
  g_cpu.pc = first;
  g_cpu.d[counter] = 0;
  g_cpu_changed = 1;  // the main step CPU takes g_cpu in only when told
  uint64_t retired = 0;
  for (auto _ : state) {
    if (g_cpu.pc == end) {
      g_cpu.pc = first;
      g_cpu.d[counter] = 0;
      g_cpu_changed = 1;
    }
    const uint32_t pc = g_cpu.pc;
    uint32_t cycles = 0;
    if (!retire(&cycles)) {
      state.SkipWithError("the retire hook missed");
      break;
    }
    if (g_cpu.pc == pc) {
      state.SkipWithError("no instruction ran (a stopped CPU?)");
      break;
    }
    ++retired;
  }
  state.SetItemsProcessed(int64_t(retired));
  g_cpu = saved;
  g_cpu_changed = 1;
}
