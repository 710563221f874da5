// Per-instruction row dispatch: rows executed per second through the lookup
// cache on a dense synthetic module (a row at every even address, as in the
// game's ROM module), against the plain binary search.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/cpu/step_cache.h"
#include "runtime/cpu/step_cpu.h"

namespace {

constexpr uint32_t kBase = 0x000200;
constexpr uint32_t kRows = 200000;  // about the size of the game's ROM module

std::vector<uint8_t> g_memory(1u << 24);

// Side-effect-free word read, as the adapter's fetch slot is.
int bench_fetch16(void*, uint32_t address, uint16_t* out) {
  *out = static_cast<uint16_t>(g_memory[address] << 8 | g_memory[address + 1]);
  return 1;
}

void step_addq_d0(StepCpu* cpu) { cpu->d[0] += 1; }

struct DenseModule {
  std::vector<StepOperation> rows;
  StepModule module;
  DenseModule() {
    rows.reserve(kRows);
    for (uint32_t i = 0; i < kRows; i++) {
      uint32_t pc = kBase + 2 * i;
      g_memory[pc] = 0x52;  // ADDQ.L #1,D0
      g_memory[pc + 1] = 0x80;
      StepOperation row{};
      row.pc = pc;
      row.words[0] = 0x5280;
      row.word_count = 1;
      row.cycles = 8;
      row.step = step_addq_d0;
      rows.push_back(row);
    }
    module = StepModule{"bench", 0, kBase + 2 * kRows, 0, rows.data(), rows.size()};
  }
};

const DenseModule& dense() {
  static DenseModule m;
  return m;
}

StepCpu make_cpu() {
  static const StepBus bus{.read8 = nullptr, .read16 = nullptr, .write8 = nullptr, .write16 = nullptr,
                           .fetch16 = bench_fetch16, .wait = nullptr, .ack_interrupt = nullptr,
                           .reset_devices = nullptr, .read32 = nullptr, .write32 = nullptr};
  StepCpu cpu;
  m68k_step_init(&cpu, &bus, nullptr);
  cpu.sr = 0x2700;
  return cpu;
}

// Runs `loop_rows` consecutive rows again and again starting at `start`.
template <int (*Execute)(StepCpu*, const StepModule*)>
void run_loop(benchmark::State& state, uint32_t start, uint32_t loop_rows) {
  const StepModule* module = &dense().module;
  vask_step_cache_clear();
  StepCpu cpu = make_cpu();
  uint32_t end = start + 2 * loop_rows;
  cpu.pc = start;
  for (auto _ : state) {
    if (Execute(&cpu, module) != STEP_EXECUTED) {
      state.SkipWithError("row not executed");
      break;
    }
    if (cpu.pc == end) cpu.pc = start;
  }
  benchmark::DoNotOptimize(cpu.d[0]);
  state.SetItemsProcessed(static_cast<int64_t>(cpu.instructions));
}

// A hot loop of 256 instructions: every lookup after the first pass hits.
void BM_StepCachedHotLoop(benchmark::State& state) { run_loop<vask_step_cached>(state, 0x040000, 256); }
void BM_StepBinaryHotLoop(benchmark::State& state) { run_loop<m68k_step_module_execute>(state, 0x040000, 256); }
// A straight run through the whole module: no entry is ever reused.
void BM_StepCachedSweep(benchmark::State& state) { run_loop<vask_step_cached>(state, kBase, kRows); }

}  // namespace

BENCHMARK(BM_StepCachedHotLoop);
BENCHMARK(BM_StepBinaryHotLoop);
BENCHMARK(BM_StepCachedSweep);

BENCHMARK_MAIN();
