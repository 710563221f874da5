// The launcher's digests of a 4 MiB image (a cartridge-sized ROM), in bytes
// per second: CRC-32, SHA-1 and SHA-256 side by side in one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "launcher/core/ferroxui_checksums.h"

namespace {

// Fills the buffer on the first call and returns the same bytes afterwards. The benchmarks below
// call it before their timed loops, so the fill is never measured, and the three digests read
// identical input.
const std::vector<uint8_t>& image() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b(size_t(4) << 20);
    // The xorshift state must start non-zero: zero shifts and XORs back to zero, which would leave
    // the whole image zero.
    uint32_t x = 2463534242u;
    for (uint8_t& v : b) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      v = uint8_t(x);
    }
    return b;
  }();
  return bytes;
}

void BM_Crc32(benchmark::State& state) {
  const auto& b = image();
  for (auto _ : state) benchmark::DoNotOptimize(ferroxui_crc32_compute(b.data(), b.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

void BM_Sha1(benchmark::State& state) {
  const auto& b = image();
  uint8_t d[20];
  for (auto _ : state) {
    ferroxui_sha1_compute(b.data(), b.size(), d);
    // Makes the digest count as used, so that the compiler cannot treat the result as dead.
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

void BM_Sha256(benchmark::State& state) {
  const auto& b = image();
  uint8_t d[32];
  for (auto _ : state) {
    ferroxui_sha256_compute(b.data(), b.size(), d);
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
