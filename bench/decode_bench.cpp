// 68000 decodes per second over a mix of every first word (the interpreter
// decodes once per instruction; the generator once per row).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "runtime/cpu/m68k_decode.h"

namespace {

std::vector<uint8_t> make_image() {
  // Each first word followed by random extension words, 16 bytes a slot.
  std::vector<uint8_t> b(0x10000 * 16);
  std::mt19937 rng(1);
  for (uint32_t w = 0; w < 0x10000; ++w) {
    b[w * 16] = (uint8_t)(w >> 8);
    b[w * 16 + 1] = (uint8_t)w;
    for (int i = 2; i < 16; ++i) b[w * 16 + i] = (uint8_t)rng();
  }
  return b;
}

template <int (*Decode)(const RomImage*, uint32_t, M68kInsn*)>
void BM_Decode(benchmark::State& state) {
  static const std::vector<uint8_t> image = make_image();
  RomImage r{};
  r.data = image.data();
  r.size = (uint32_t)image.size();
  uint32_t w = 0;
  M68kInsn d;
  for (auto _ : state) {
    Decode(&r, (w & 0xFFFF) * 16, &d);
    benchmark::DoNotOptimize(d);
    w += 40503;  // odd stride: visits every slot, not in order
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_Decode<m68k_decode>)->Name("decode_permissive");
BENCHMARK(BM_Decode<m68k_decode_68000>)->Name("decode_68000");

BENCHMARK_MAIN();
