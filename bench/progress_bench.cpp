// The progress runtime's per-instruction hook on program counters it does not
// watch (the cost every guest instruction pays): started for game 1 and for
// game 2 on a synthetic image, not started, and an empty out-of-line hook of
// the same signature in its place (what the stand-in cost).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "games/features/progress_runtime.h"

namespace {

// Even program counters of ordinary code, none of them watched.
std::vector<uint32_t> unwatched_pcs() {
  std::vector<uint32_t> pcs;
  for (uint32_t pc = 0x000400; pcs.size() < 4096; pc += 0x2E) pcs.push_back(pc & 0xFFFFFE);
  return pcs;
}

struct Fixture {
  std::vector<uint8_t> image = std::vector<uint8_t>(0x80000, 0x4E);
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000);
  uint32_t d[8] = {}, a[8] = {};
  std::vector<uint32_t> pcs = unwatched_pcs();
};

__attribute__((noinline)) int empty_hook(uint32_t pc, uint8_t* ram, uint32_t size, uint32_t* d, uint32_t* a) {
  benchmark::DoNotOptimize(pc);
  benchmark::DoNotOptimize(ram);
  benchmark::DoNotOptimize(size);
  benchmark::DoNotOptimize(d);
  benchmark::DoNotOptimize(a);
  return 0;
}

void run(benchmark::State& state, Fixture& f, int (*hook)(uint32_t, uint8_t*, uint32_t, uint32_t*, uint32_t*)) {
  size_t i = 0;
  for (auto _ : state) {
    hook(f.pcs[i], f.ram.data(), uint32_t(f.ram.size()), f.d, f.a);
    i = (i + 1) & 4095;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ProgressHook(benchmark::State& state, int32_t game) {
  Fixture f;
  const std::string settings = "/tmp/settings.ini";  // nothing is written: no saves run
  vask_progress_runtime_settings(game ? settings.c_str() : nullptr);
  vask_progress_runtime_kd1_identities(nullptr, 0);
  const int ready = vask_progress_runtime_start(game ? game : 2, f.image.data(), f.image.size());
  if (ready != (game ? 1 : 0)) {
    state.SkipWithError("the progress runtime did not start as asked");
    return;
  }
  run(state, f, vask_progress_runtime_before);
}
BENCHMARK_CAPTURE(BM_ProgressHook, game1, 1);
BENCHMARK_CAPTURE(BM_ProgressHook, game2, 2);
BENCHMARK_CAPTURE(BM_ProgressHook, not_started, 0);

void BM_EmptyHook(benchmark::State& state) {
  Fixture f;
  run(state, f, empty_hook);
}
BENCHMARK(BM_EmptyHook);

}  // namespace

BENCHMARK_MAIN();
