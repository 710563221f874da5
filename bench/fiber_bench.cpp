// Thread -> fiber -> thread round trip; the frame loop makes two per scanline.
#include <benchmark/benchmark.h>

#include "runtime/cpu/fiber.h"

static Fiber* s_thread;
static long s_count;

static void ping(void*) {
  for (;;) {
    ++s_count;
    fiber_switch(s_thread);
  }
}

static void BM_FiberRoundTrip(benchmark::State& state) {
  s_thread = fiber_convert_thread();
  Fiber* f = fiber_create(1 << 20, 1 << 20, ping, nullptr);
  for (auto _ : state) {
    fiber_switch(f);
  }
  benchmark::DoNotOptimize(s_count);
  fiber_destroy(f);
}
BENCHMARK(BM_FiberRoundTrip);

BENCHMARK_MAIN();
