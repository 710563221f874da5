// Generator throughput: rows per second for a dense synthetic image (row
// rules, decoding, legality, cycles and bodies), and with the files written.
// The compile time of the generated code is measured by bench/gen_compile_time.sh.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/gen_image.h"
#include "runtime/generated/gen/gen_core.h"

namespace {

GenModuleConfig dense_config(uint32_t size) {
  return GenModuleConfig{"bench", "bench", 0, size, 0, false, false, {{0x200, size, GEN_SPAN_DENSE}}};
}

void BM_GenerateDense(benchmark::State& state) {
  uint32_t size = (uint32_t)state.range(0) * 1024;
  GenImage img;
  img.base = 0;
  img.bytes = gen_bench_image(size);
  gen_image_bind(&img);
  GenModuleConfig cfg = dense_config(size);
  size_t rows = 0;
  for (auto _ : state) {
    std::vector<GenRow> r = gen_module_rows(cfg, &img, nullptr);
    gen_share_bodies(r);
    rows += r.size();
    benchmark::DoNotOptimize(r.data());
  }
  state.counters["rows/s"] = benchmark::Counter((double)rows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GenerateDense)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_GenerateAndWriteDense(benchmark::State& state) {
  uint32_t size = (uint32_t)state.range(0) * 1024;
  GenImage img;
  img.base = 0;
  img.bytes = gen_bench_image(size);
  gen_image_bind(&img);
  GenModuleConfig cfg = dense_config(size);
  std::string dir = "/tmp/vask_gen_bench";
  if (system(("mkdir -p " + dir).c_str()) != 0) {
    state.SkipWithError("cannot create the output folder");
    return;
  }
  GenOutput out{dir, "bench", "bench", 0, size, 0, 32, true, 1, false, {}};
  size_t rows = 0;
  for (auto _ : state) {
    std::vector<GenRow> r = gen_module_rows(cfg, &img, nullptr);
    gen_share_bodies(r);
    // Fresh content each pass would need new files; unchanged files are
    // compared, not rewritten, which is what a rebuild sees.
    if (!gen_write_module(out, r)) {
      state.SkipWithError("writing failed");
      return;
    }
    rows += r.size();
  }
  state.counters["rows/s"] = benchmark::Counter((double)rows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GenerateAndWriteDense)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
