// The machine-state blob on the end-to-end cartridge at frame 300: its size,
// a save into a buffer of the bound, a load (with the pre-image it keeps), a
// digest of the twelve parts, and the four streamed replay partition hashes;
// then rewind's capture into a full snapshot ring beside the frame it follows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "runtime/state/rb_state.h"
#include "runtime/state/rbe_snap_ring.h"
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

// One frame of the machine, then one rewind capture into a full ring of 60
// (the spare reused, nothing allocated), each timed apart. share_pct is the
// capture's cost spread over the default interval of 6 frames, as a share of
// the frame's machine time. Runs the cartridge on from where it stands.
void BM_RewindCapture(benchmark::State& state) {
  if (!start_once()) return state.SkipWithError("cartridge did not start");
  RbeSnapRing* ring = rbe_snap_ring_create(60);
  uint32_t tick = 0;
  for (int i = 0; i < 61; ++i) rbe_snap_ring_capture(ring, ++tick, genesis_rb_capture, nullptr);
  using Clock = std::chrono::steady_clock;
  double frame_s = 0, capture_s = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
    const Clock::time_point t1 = Clock::now();
    benchmark::DoNotOptimize(rbe_snap_ring_capture(ring, ++tick, genesis_rb_capture, nullptr));
    const Clock::time_point t2 = Clock::now();
    frame_s += std::chrono::duration<double>(t1 - t0).count();
    capture_s += std::chrono::duration<double>(t2 - t1).count();
  }
  size_t size = 0;
  rbe_snap_ring_peek(ring, tick, &size);
  const double n = double(state.iterations());
  state.counters["frame_us"] = frame_s * 1e6 / n;
  state.counters["capture_us"] = capture_s * 1e6 / n;
  state.counters["share_pct"] = frame_s > 0 ? capture_s / 6.0 / frame_s * 100.0 : 0;
  state.counters["snapshot_bytes"] = double(size);
  rbe_snap_ring_destroy(ring);
}
BENCHMARK(BM_RewindCapture)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
