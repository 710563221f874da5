// The machine-state blob on the end-to-end cartridge at frame 300: its size,
// a save into a buffer of the bound, a load (with the pre-image it keeps), a
// digest of the twelve parts, and the four streamed replay partition hashes.
#include <benchmark/benchmark.h>

#include <vector>

#include "runtime/state/rb_state.h"
#include "tests/cart/e2e_cart.h"

namespace {

std::vector<uint8_t> s_blob;

bool start_once() {
  static int started = -1;
  if (started < 0) {
    started = e2e_start(VASK_E2E_IMAGE);
    for (uint64_t n = 1; started == 1 && n <= 300; ++n) e2e_run_frame(e2e_pad_script(n));
    s_blob.resize(genesis_rb_bound());
    s_blob.resize(genesis_rb_save(s_blob.data(), s_blob.size()));
    if (s_blob.empty()) started = 0;
  }
  return started == 1;
}

void blob_bytes(benchmark::State& state) {
  state.counters["blob_bytes"] = double(s_blob.size());
  state.SetBytesProcessed(int64_t(state.iterations() * s_blob.size()));
}

void BM_RbSave(benchmark::State& state) {
  if (!start_once()) return state.SkipWithError("cartridge did not start");
  std::vector<uint8_t> buf(genesis_rb_bound());
  for (auto _ : state) benchmark::DoNotOptimize(genesis_rb_save(buf.data(), buf.size()));
  blob_bytes(state);
}
BENCHMARK(BM_RbSave)->Unit(benchmark::kMicrosecond);

void BM_RbLoad(benchmark::State& state) {
  if (!start_once()) return state.SkipWithError("cartridge did not start");
  for (auto _ : state) benchmark::DoNotOptimize(genesis_rb_load(s_blob.data(), s_blob.size()));
  blob_bytes(state);
}
BENCHMARK(BM_RbLoad)->Unit(benchmark::kMicrosecond);

void BM_RbDigest(benchmark::State& state) {
  if (!start_once()) return state.SkipWithError("cartridge did not start");
  RbDigest d;
  for (auto _ : state) {
    genesis_rb_digest(&d);
    benchmark::DoNotOptimize(d.combined);
  }
  blob_bytes(state);
}
BENCHMARK(BM_RbDigest)->Unit(benchmark::kMicrosecond);

void BM_RbReplayHashes(benchmark::State& state) {
  if (!start_once()) return state.SkipWithError("cartridge did not start");
  ReplayPartitionHashes h;
  for (auto _ : state) benchmark::DoNotOptimize(genesis_rb_replay_hashes(&h, 0x800000));
  blob_bytes(state);
}
BENCHMARK(BM_RbReplayHashes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
