// One walk of the shader preset folder (refresh_shader_presets, done every
// frame the preset row is drawn) over 100 and 1,000 presets in ten folders,
// with a hidden folder and other files beside them. "frame_share" is the
// walk's time as a share of one 60 Hz frame (1 = the whole frame).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/screens/fui_shaders.h"

namespace fs = std::filesystem;

namespace {

std::string make_tree(int presets) {
  char folder[] = "/tmp/shader_bench_XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  const fs::path root = fs::path(folder) / "shaders";
  for (int i = 0; i < presets; ++i) {
    const fs::path dir = root / ("pack-" + std::to_string(i % 10));
    fs::create_directories(dir);
    std::ofstream(dir / ("preset_" + std::to_string(i) + (i % 2 ? ".glslp" : ".glsl"))) << "\n";
    if (i % 10 == 0) std::ofstream(dir / ("notes-" + std::to_string(i) + ".txt")) << "\n";
  }
  fs::create_directories(root / "_private");
  for (int i = 0; i < presets / 10; ++i) std::ofstream(root / "_private" / (std::to_string(i) + ".glsl")) << "\n";
  return folder;
}

void BM_RefreshShaderPresets(benchmark::State& state) {
  const int presets = int(state.range(0));
  const std::string folder = make_tree(presets);
  shader_presets_use_root(folder + "/shaders");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    refresh_shader_presets();
    benchmark::DoNotOptimize(g_shader_presets.data());
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  if (g_shader_presets.size() != size_t(presets)) state.SkipWithError("wrong preset count");
  if (state.iterations() > 0) state.counters["frame_share"] = spent.count() / double(state.iterations()) * 60.0;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

BENCHMARK(BM_RefreshShaderPresets)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
