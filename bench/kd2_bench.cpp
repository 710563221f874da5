// Instructions per second through the game-2 retire hook (observers, the
// interrupt query, the lookup in the game's two modules and the step row) on
// the synthetic game-2 program, after its start-up on the whole machine: the
// work-RAM routine's three-instruction loop, which the cartridge adapter's
// benchmark runs too (e2e_bench, BM_CartRetire), and the same loop in ROM
// (the routine's load image, on the ROM module's rows), where the
// achievement and exact-PC page filters are consulted.
#include <cstdio>
#include <vector>

#include "bench/retire_loop.h"
#include "games/kd2/kd2_internal.h"
#include "tests/cart/e2e_cart.h"

namespace {

enum : uint32_t {
  RAM_LOOP = 0xFFE296,  // add.w d0,d1 / subq.w #1,d0 / bne.s
  ROM_LOOP = 0x010002,
  LOOP_BYTES = 6,
  COUNTER = 0,          // d0
};

bool start_once() {
  static int started = -1;
  if (started < 0) {
    std::vector<uint8_t> image;
    started = e2e_read_file(VASK_KD2_SYNTH_IMAGE, &image, E2E_ROM_READ_MAX) == E2E_READ_OK &&
              e2e_start_image(image.data(), image.size());
    // Past the start-up: the routine is in work RAM, the entry has set up the CPU.
    for (int n = 0; started == 1 && n < 3; ++n) e2e_run_frame(0);
  }
  return started == 1;
}

int retire_main(uint32_t* cycles) { return kd2::retire(&kd2::main_cpu, cycles); }

void BM_Kd2Retire(benchmark::State& state, uint32_t loop) {
  if (!start_once()) {
    state.SkipWithError("the synthetic game-2 program did not start");
    return;
  }
  kd2::main_cpu.stopped = 0;  // the program sleeps in STOP between frames
  run_retire_loop(state, retire_main, loop, loop + LOOP_BYTES, COUNTER);
}
BENCHMARK_CAPTURE(BM_Kd2Retire, work_ram, RAM_LOOP);
BENCHMARK_CAPTURE(BM_Kd2Retire, rom, ROM_LOOP);

}  // namespace

BENCHMARK_MAIN();
