// The end-to-end cartridge in its two forms, side by side: frames per second
// of the step form (cold start, the step main loop) and of the whole-function
// form (the same machine, its game fiber restarted at the cartridge's entry),
// each past its start-up, uncapped on one core.
#include <benchmark/benchmark.h>

#include "runtime/cpu/glue.h"
#include "tests/cart/e2e_cart.h"

namespace {

enum : uint32_t { ENTRY = 0x000200, WARM_UP = 60 };

uint64_t s_restart_frame;  // frame of the restart into the whole-function form (0: none yet)

bool start_once() {
  static int started = -1;
  if (started < 0) started = e2e_start(VASK_E2E_IMAGE);
  return started == 1;
}

void run_frames(benchmark::State& state) {
  for (auto _ : state) e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
  state.SetItemsProcessed(state.iterations());
  state.counters["x_console"] = benchmark::Counter(double(state.iterations()) / 59.92, benchmark::Counter::kIsRate);
}

void BM_CartFrameStepForm(benchmark::State& state) {
  if (!start_once()) {
    state.SkipWithError("cartridge did not start");
    return;
  }
  if (s_restart_frame) {
    state.SkipWithError("the cartridge already runs in the whole-function form");
    return;
  }
  while (e2e_frame_number() < WARM_UP) e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
  run_frames(state);
}
BENCHMARK(BM_CartFrameStepForm)->Unit(benchmark::kMicrosecond);

void BM_CartFrameFunctionForm(benchmark::State& state) {
  if (!start_once()) {
    state.SkipWithError("cartridge did not start");
    return;
  }
  if (!s_restart_frame) {
    glue_restart_game_fiber(ENTRY);
    s_restart_frame = e2e_frame_number() + 1;
  }
  while (e2e_frame_number() < s_restart_frame + WARM_UP) e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
  if (e2e_peek16(E2E_RAM_RESULT) != E2E_RESULT_PASS) {
    state.SkipWithError("the whole-function form did not pass the cartridge's checks");
    return;
  }
  run_frames(state);
  // Totals since the restart (the start-up's self-checks hold most of them).
  state.counters["direct_calls"] = double(g_native_direct_calls);
  state.counters["direct_tails"] = double(g_native_direct_tails);
  state.counters["spans"] = double(g_native_span_count);
}
BENCHMARK(BM_CartFrameFunctionForm)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
