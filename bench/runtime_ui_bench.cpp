// The in-game menu's software renderer: one open-menu frame (the standard
// catalogue's Display page, a message and a two-line toast) at 320 x 224 and
// 1280 x 960, against copying the same frame once (what the runner does to
// every frame it draws the menu over), measured side by side.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "launcher/core/ferrox_runtime_ui.h"

namespace {

int get_value(void*, const FerroxRuntimeUiItem*, int32_t* value) {
  *value = 1;
  return 1;
}

struct Fixture {
  FerroxRuntimeUi* ui = nullptr;
  std::vector<uint32_t> frame, copy;
  Fixture(int32_t w, int32_t h) : frame(size_t(w) * h), copy(size_t(w) * h) {
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    FerroxRuntimeUiStandard s = {};
    s.title = "Synthetic Test Cart";
    s.subtitle = "Genesis runtime settings";
    s.theme = "vask-ember";
    s.get_value = get_value;
    s.features = FERROX_UI_FEATURES_HOST | (1ull << 19) | (1ull << 3);
    s.view_modes = 7;
    ui = ferrox_runtime_ui_create_standard(&s);
    ferrox_runtime_ui_open_section(ui, "Display");
    ferrox_runtime_ui_set_toast(ui, "Achievement unlocked", "First steps\nFinish the first stage");
  }
  ~Fixture() { ferrox_runtime_ui_destroy(ui); }
};

void BM_MenuFrame(benchmark::State& state) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  Fixture f(w, h);
  if (!f.ui) {
    state.SkipWithError("no menu");
    return;
  }
  for (auto _ : state) {
    memcpy(f.copy.data(), f.frame.data(), f.frame.size() * 4);
    f.ui->message_frames = 90;  // the message shows on every frame
    ferrox_runtime_ui_render_argb8888(f.ui, f.copy.data(), w, h, w * 4);
    benchmark::DoNotOptimize(f.copy.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_FrameCopy(benchmark::State& state) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  Fixture f(w, h);
  for (auto _ : state) {
    memcpy(f.copy.data(), f.frame.data(), f.frame.size() * 4);
    benchmark::DoNotOptimize(f.copy.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

BENCHMARK(BM_MenuFrame)->Args({320, 224})->Args({1280, 960});
BENCHMARK(BM_FrameCopy)->Args({320, 224})->Args({1280, 960});
BENCHMARK_MAIN();
