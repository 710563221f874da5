// Paced frames: the cartridge's machine frame as each frame's work, then the
// deadline from frame_pacer_deadline (exact at the Genesis clock) and
// genesis_host_wait_until, as the runner's present path waits. Frame time is
// the span between two returns of the wait; lateness is how far past its
// deadline the wait returned. The timer path (timerfd, woken 0.1 ms early,
// then the spin) and the sleep path (no timer: millisecond sleeps, then the
// spin). PACING_BENCH_FRAMES sets the frames of a run (600).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "runtime/host/host_frame_utils.h"
#include "runtime/host/host_pacing_internal.h"
#include "runtime/host/host_wait.h"
#include "runtime/host/host_wait_internal.h"
#include "tests/cart/e2e_cart.h"

namespace {

bool start_once() {
  static int started = -1;
  if (started < 0) started = e2e_start(VASK_E2E_IMAGE);
  return started == 1;
}

uint64_t sdl_counter(void) { return SDL_GetPerformanceCounter(); }
void sdl_delay(uint32_t ms) { SDL_Delay(ms); }
PlatformTimer* no_timer(void) { return nullptr; }
int no_arm(PlatformTimer*, uint64_t) { return 0; }
int no_wait(PlatformTimer*) { return 0; }
void no_close(PlatformTimer*) {}
const HostWaitOps kSleepOnly = {sdl_counter, sdl_delay, no_timer, no_arm, no_wait, no_close, nullptr};

void BM_PacedFrames(benchmark::State& state) {
  if (!start_once()) {
    state.SkipWithError("cartridge did not start");
    return;
  }
  const bool sleep_path = state.range(0) == 1;
  const char* env = getenv("PACING_BENCH_FRAMES");
  const int frames = env && atoi(env) > 0 ? atoi(env) : 600;
  while (e2e_frame_number() < 60) e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
  host_wait_set_ops(sleep_path ? &kSleepOnly : nullptr);
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint32_t clock = 53693175, cycles = 896040;
  double mean_ms = 0, worst_ms = 0, late_mean_us = 0, late_median_us = 0, late_worst_us = 0, work_ms = 0;
  std::vector<uint64_t> lateness(static_cast<size_t>(frames));
  for (auto _ : state) {
    FramePacer pacer;
    host_guest_pacer_setup(&pacer, frequency, double(clock) / cycles, 1, clock, cycles);
    uint64_t previous = 0, frame_sum = 0, frame_worst = 0, late_sum = 0, late_worst = 0, work_sum = 0;
    for (int i = 0; i <= frames; ++i) {
      const uint64_t begin = SDL_GetPerformanceCounter();
      e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
      const uint64_t now = SDL_GetPerformanceCounter();
      const uint64_t deadline = frame_pacer_deadline(&pacer, now);
      const uint64_t woke = now < deadline ? genesis_host_wait_until(deadline, frequency) : now;
      if (i > 0) {  // the first frame only starts the schedule
        const uint64_t frame = woke - previous, late = woke - deadline;
        frame_sum += frame;
        frame_worst = std::max(frame_worst, frame);
        late_sum += late;
        late_worst = std::max(late_worst, late);
        lateness[size_t(i - 1)] = late;
        work_sum += now - begin;
      }
      previous = woke;
    }
    const double tick_ms = 1000.0 / double(frequency);
    mean_ms = double(frame_sum) / frames * tick_ms;
    worst_ms = double(frame_worst) * tick_ms;
    late_mean_us = double(late_sum) / frames * tick_ms * 1000.0;
    late_worst_us = double(late_worst) * tick_ms * 1000.0;
    std::nth_element(lateness.begin(), lateness.begin() + frames / 2, lateness.end());
    late_median_us = double(lateness[size_t(frames / 2)]) * tick_ms * 1000.0;
    work_ms = double(work_sum) / frames * tick_ms;
  }
  state.counters["frames"] = frames;
  state.counters["target_ms"] = 1000.0 * cycles / clock;
  state.counters["mean_ms"] = mean_ms;
  state.counters["worst_ms"] = worst_ms;
  state.counters["late_mean_us"] = late_mean_us;
  state.counters["late_median_us"] = late_median_us;
  state.counters["late_worst_us"] = late_worst_us;
  state.counters["work_ms"] = work_ms;
  state.counters["timer"] = genesis_host_wait_native_active();
  genesis_host_wait_shutdown();
  host_wait_set_ops(nullptr);
}
BENCHMARK(BM_PacedFrames)->ArgName("sleep_path")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
