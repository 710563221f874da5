// Frames per second of the end-to-end cartridge on the whole machine, uncapped
// on one core: the step main loop, the bus, the VDP rows into the indexed sink,
// the Z80 and the sound (the mixer's drain into the YM2612 and the PSG and both
// blocks), exactly as cart_run runs them.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/retire_loop.h"
#include "tests/cart/e2e_cart.h"

namespace {

bool start_once() {
  static int started = -1;
  if (started < 0) started = e2e_start(VASK_E2E_IMAGE);
  return started == 1;
}

void BM_CartFrame(benchmark::State& state) {
  if (!start_once()) {
    state.SkipWithError("cartridge did not start");
    return;
  }
  // Past the start-up, into the steady frame loop.
  while (e2e_frame_number() < 60) e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
  for (auto _ : state) e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
  state.SetItemsProcessed(state.iterations());
  state.counters["x_console"] =
      benchmark::Counter(double(state.iterations()) / 59.92, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CartFrame)->Unit(benchmark::kMicrosecond);

// Instructions per second through the cartridge adapter's retire hook on its
// work-RAM routine's loop (add.w d1,d0 / subq.w #1,d1 / bne.s at $FF8004),
// the loop kd2_bench runs through the game-2 hook.
void BM_CartRetire(benchmark::State& state) {
  if (!start_once()) {
    state.SkipWithError("cartridge did not start");
    return;
  }
  while (e2e_frame_number() < 60) e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
  run_retire_loop(state, e2e_adapter_retire, 0xFF8004, 0xFF800A, 1);
}
BENCHMARK(BM_CartRetire);

}  // namespace

BENCHMARK_MAIN();
