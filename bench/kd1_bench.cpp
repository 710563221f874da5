// Instructions per second through the game-1 retire hook (the achievement
// page filter, the progress observer, the exact-PC page filter, the
// interrupt query, the lookup in kd1step and the step row) on the synthetic
// game-1 program, after its start-up on the whole machine: its sum loop at
// $001702 (add.w d0,d1 / subq.w #1,d0 / bne.s), the same three instructions
// game 2's benchmark runs (kd2_bench).
#include <cstdio>
#include <vector>

#include "bench/retire_loop.h"
#include "games/kd1/kd1_internal.h"
#include "tests/cart/e2e_cart.h"

namespace {

enum : uint32_t {
  ROM_LOOP = 0x001702,
  LOOP_BYTES = 6,
  COUNTER = 0,  // d0
};

bool start_once() {
  static int started = -1;
  if (started < 0) {
    std::vector<uint8_t> image;
    started = e2e_read_file(VASK_KD1_SYNTH_IMAGE, &image, E2E_ROM_READ_MAX) == E2E_READ_OK &&
              e2e_start_image(image.data(), image.size());
    // Past the start-up: the entry has set up the CPU.
    for (int n = 0; started == 1 && n < 3; ++n) e2e_run_frame(0);
  }
  return started == 1;
}

int retire_main(uint32_t* cycles) { return kd1::retire(&kd1::main_cpu, cycles); }

void BM_Kd1Retire(benchmark::State& state) {
  if (!start_once()) {
    state.SkipWithError("the synthetic game-1 program did not start");
    return;
  }
  kd1::main_cpu.stopped = 0;  // the program sleeps in STOP between frames
  run_retire_loop(state, retire_main, ROM_LOOP, ROM_LOOP + LOOP_BYTES, COUNTER);
}
BENCHMARK(BM_Kd1Retire);

}  // namespace

BENCHMARK_MAIN();
