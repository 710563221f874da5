// Guest accessor cost into work RAM (over the real memory map), and the
// scheduler's chunk hand-off round trip (the frame loop makes 262 a frame).
#include <benchmark/benchmark.h>

#include "runtime/cpu/glue_internal.h"
#include "runtime/machine/machine.h"
#include "tests/support/test_game.h"

namespace {

void (*s_entry)(void);
void bench_entry(void) { s_entry(); }

}  // namespace

const GameSpec g_game_spec = test_game_spec("GlueBench", bench_entry);
const GameLayout g_game_layout = test_game_layout();

namespace {

// 64 accesses per iteration over distinct words, so the spin detector never
// fires; the watchdog is reset as a yield would.
void BM_Read16Ram(benchmark::State& state) {
  machine_init();
  uint32_t sum = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < 128; i += 2) sum += m68k_read16(0xFF8000 + i);
    s_watchdog_counter = 0;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_Read16Ram);

void BM_Read8Ram(benchmark::State& state) {
  machine_init();
  uint32_t sum = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < 64; ++i) sum += m68k_read8(0xFF8000 + i);
    s_watchdog_counter = 0;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_Read8Ram);

void BM_Write16Ram(benchmark::State& state) {
  machine_init();
  for (auto _ : state) {
    for (uint32_t i = 0; i < 128; i += 2) m68k_write16(0xFF8000 + i, (uint16_t)i);
    s_watchdog_counter = 0;
  }
  benchmark::DoNotOptimize(g_ram[0x8000]);
  state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_Write16Ram);

// The map alone, for the accessors' share.
void BM_MapRead16Ram(benchmark::State& state) {
  GenesisBus* bus = machine_init();
  uint32_t sum = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < 128; i += 2) sum += gbus_read16(bus, 0xFF8000 + i);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_MapRead16Ram);

void poll_forever(void) {
  for (;;) glue_yield_for_interrupt_poll();
}

int one_line_retire(void*, uint32_t* cycles) {
  *cycles = 488;  // spends the chunk in one instruction
  return 1;
}

void step_forever(void) { genesis_native_mainloop(0x200, one_line_retire, nullptr); }

// glue_run_game_chunk -> game fiber -> yield -> back, per iteration.
void BM_ChunkHandoff(benchmark::State& state) {
  static const uint8_t rom[8] = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x00};
  machine_init();
  s_entry = state.range(0) ? step_forever : poll_forever;
  if (!glue_init(rom, sizeof rom)) {
    state.SkipWithError("glue_init failed");
    return;
  }
  for (auto _ : state) glue_run_game_chunk(488);
  benchmark::DoNotOptimize(g_native_insn_count);
  glue_shutdown();
}
BENCHMARK(BM_ChunkHandoff)->Arg(0)->Arg(1)->ArgName("step_main_loop");

}  // namespace

BENCHMARK_MAIN();
