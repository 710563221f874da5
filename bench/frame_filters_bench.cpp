// The frame blend and the flash limiter per frame at 320 x 224 and
// 1280 x 960, side by side: the blend on alternating frames, the guard on a
// steady picture (the means and the copy) and on black and white alternating
// (every frame eased).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "launcher/core/ferrox_frame_filters.h"

namespace {

struct Frames {
  int32_t w, h;
  std::vector<uint32_t> a, b;
  Frames(int32_t w_, int32_t h_) : w(w_), h(h_), a(size_t(w * h)), b(size_t(w * h)) {
    for (size_t i = 0; i < a.size(); ++i) {
      a[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
      b[i] = ~a[i] | 0xFF000000u;
    }
  }
};

void BM_Blend(benchmark::State& state) {
  Frames f(int32_t(state.range(0)), int32_t(state.range(1)));
  FerroxFrameBlend* b = ferrox_frame_blend_create();
  bool odd = false;
  for (auto _ : state) {
    std::vector<uint32_t>& frame = odd ? f.a : f.b;
    odd = !odd;
    benchmark::DoNotOptimize(ferrox_frame_blend_apply(b, frame.data(), f.w, f.h, f.w * 4));
  }
  ferrox_frame_blend_destroy(b);
}

void BM_GuardSteady(benchmark::State& state) {
  Frames f(int32_t(state.range(0)), int32_t(state.range(1)));
  FerroxFlashGuard* g = ferrox_flash_guard_create();
  for (auto _ : state) benchmark::DoNotOptimize(ferrox_flash_guard_apply(g, f.a.data(), f.w, f.h, f.w * 4));
  ferrox_flash_guard_destroy(g);
}

void BM_GuardFlashing(benchmark::State& state) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  std::vector<uint32_t> black(size_t(w * h), 0xFF000000u), white(size_t(w * h), 0xFFFFFFFFu), frame(size_t(w * h));
  FerroxFlashGuard* g = ferrox_flash_guard_create();
  bool odd = false;
  int64_t limited = 0;
  for (auto _ : state) {
    frame = odd ? white : black;  // the filter writes into the frame
    odd = !odd;
    limited += ferrox_flash_guard_apply(g, frame.data(), w, h, w * 4);
  }
  state.counters["limited"] = benchmark::Counter(double(limited), benchmark::Counter::kAvgIterations);
  ferrox_flash_guard_destroy(g);
}

BENCHMARK(BM_Blend)->Args({320, 224})->Args({1280, 960})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuardSteady)->Args({320, 224})->Args({1280, 960})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuardFlashing)->Args({320, 224})->Args({1280, 960})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
