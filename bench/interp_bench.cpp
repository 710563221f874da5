// The 68000 interpreter: instructions per second through m68k_interp_step on
// a dense loop of ordinary game code (moves, arithmetic, a branch, a shift, an
// immediate, a call and its return, a counted loop) over the whole machine's
// memory map, and frames per second of the end-to-end cartridge with the
// interpreter driving it (GENESIS_FORCE_INTERP=1, set before anything runs).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "runtime/cpu/glue_internal.h"
#include "runtime/cpu/m68k_interp.h"
#include "tests/cart/e2e_cart.h"

namespace {

enum : uint32_t { LOOP = 0x100000, STEPS = 1000 };

// At $100000, past the cartridge's 32 KiB; data at $FFA000, which it leaves alone.
const uint16_t kLoop[] = {
    0x41F9, 0x00FF, 0xA000,  // 100000 lea     $FFA000,a0
    0x7007,                  // 100006 moveq   #7,d0
    0x3218,                  // 100008 move.w  (a0)+,d1
    0xD241,                  // 10000A add.w   d1,d1
    0x3141, 0xFFFE,          // 10000C move.w  d1,-2(a0)
    0x4A41,                  // 100010 tst.w   d1
    0x6702,                  // 100012 beq.s   $100016
    0x5282,                  // 100014 addq.l  #1,d2
    0xE24B,                  // 100016 lsr.w   #1,d3
    0x0243, 0x00FF,          // 100018 andi.w  #$FF,d3
    0x4EB9, 0x0010, 0x0040,  // 10001C jsr     $100040
    0x51C8, 0xFFE4,          // 100022 dbf     d0,$100008
    0x60D8,                  // 100026 bra.s   $100000
};
const uint16_t kSub[] = {
    0xC642,  // 100040 and.w   d2,d3
    0x4E75,  // 100042 rts
};

bool start_once() {
  static int started = -1;
  if (started < 0) started = e2e_start(VASK_E2E_IMAGE);
  return started == 1;
}

void put(uint32_t at, const uint16_t* words, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    g_rom[at + 2 * i] = (uint8_t)(words[i] >> 8);
    g_rom[at + 2 * i + 1] = (uint8_t)words[i];
  }
}

void BM_InterpDenseLoop(benchmark::State& state) {
  if (!start_once()) {
    state.SkipWithError("cartridge did not start");
    return;
  }
  put(LOOP, kLoop, sizeof kLoop / 2);
  put(LOOP + 0x40, kSub, sizeof kSub / 2);
  // Outside a chunk: the vblank check (and its instruction watchdog) stays
  // off, and the bus watchdog is reset as a yield would.
  const M68kCpu saved = g_cpu;
  const uint32_t threshold = g_vblank_threshold;
  g_vblank_threshold = 0xFFFFFFFFu;
  g_cpu.pc = LOOP;
  g_cpu.a[7] = 0xFFA800;
  const uint64_t first = g_native_insn_count;
  for (auto _ : state) {
    g_cycle_accumulator = 0;
    s_watchdog_counter = 0;
    for (uint32_t i = 0; i < STEPS; ++i) {
      if (m68k_interp_step() != M68KI_DONE) {
        state.SkipWithError("the loop stopped");
        break;
      }
    }
  }
  state.SetItemsProcessed((int64_t)(g_native_insn_count - first));
  g_vblank_threshold = threshold;
  g_cycle_accumulator = 0;
  g_audio_cycle_counter = 0;
  g_native_insn_count = first;
  g_cpu = saved;
}
BENCHMARK(BM_InterpDenseLoop);

void BM_InterpCartFrame(benchmark::State& state) {
  if (!start_once()) {
    state.SkipWithError("cartridge did not start");
    return;
  }
  while (e2e_frame_number() < 60) e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
  for (auto _ : state) e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
  state.SetItemsProcessed(state.iterations());
  state.counters["x_console"] = benchmark::Counter(double(state.iterations()) / 59.92, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpCartFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("GENESIS_FORCE_INTERP", "1", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
