// Game 2's widened menus on a busy menu screen (every cell of both 64 x 32
// planes filled, random tiles, per-line scroll, ten sprites in the margins):
// one canvas row's margins (kd2_wide_menu_row with margins only, as the
// producer draws each menu row) at the 16:9 width of 398 and at 768, in the
// normal mode and the full-plane menu's mirrored mode, and the full row of a
// band above the picture; items are rows. Then the frame preparation (sprite
// tracking and both planes' occupancy); items are frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "games/kd2/kd2_wide_menu.h"
#include "runtime/machine/vdp.h"

namespace {

GenesisVdp g_vdp;

void busy_menu(void) {
  std::mt19937 rng(7);
  memset(&g_vdp, 0, sizeof g_vdp);
  g_vdp.regs[1] = 0x44;
  g_vdp.regs[2] = 0x30;
  g_vdp.regs[4] = 0x07;
  g_vdp.regs[5] = 0x5C;
  g_vdp.regs[11] = 0x03;
  g_vdp.regs[12] = 0x81;
  g_vdp.regs[13] = 0x2F;
  g_vdp.regs[16] = 0x01;
  auto w16 = [](uint32_t at, uint32_t v) {
    g_vdp.vram[at] = uint8_t(v >> 8);
    g_vdp.vram[at + 1] = uint8_t(v);
  };
  for (uint32_t at = 32; at < 0x8000; ++at) g_vdp.vram[at] = uint8_t(rng());
  for (uint32_t i = 0; i < 64 * 32; ++i) {
    w16(0xC000 + 2 * i, (1 + rng() % 0x3FF) | (rng() & 0xF800));
    w16(0xE000 + 2 * i, (1 + rng() % 0x3FF) | (rng() & 0xF800));
  }
  for (uint32_t i = 0; i < 448; ++i) w16(0xBC00 + 2 * i, rng() & 0x3FF);
  for (uint32_t i = 0; i < 10; ++i) {
    const uint32_t at = 0xB800 + 8 * i;
    w16(at, 128 + rng() % 224);
    g_vdp.vram[at + 2] = 0x0F;
    g_vdp.vram[at + 3] = uint8_t(i == 9 ? 0 : i + 1);
    w16(at + 4, 0x100 + 16 * i);
    w16(at + 6, i % 2 ? 128 + 330 : 128 - 60);
  }
  for (uint32_t i = 0; i < 64; ++i) g_vdp.cram[i] = uint16_t(rng() & 0x0EEE);
}

void BM_Row(benchmark::State& state) {
  const int32_t width = int32_t(state.range(0));
  const uint32_t mode = uint32_t(state.range(1));
  const int margins_only = int(state.range(2));
  busy_menu();
  kd2_wide_menu_set_sprite_gate(0);
  kd2_wide_menu_frame(&g_vdp);
  kd2_wide_menu_margins(&g_vdp, mode);
  std::vector<uint32_t> row(static_cast<size_t>(width));
  int32_t line = 0;
  for (auto _ : state) {
    kd2_wide_menu_row(&g_vdp, margins_only ? line : -1 - line % 16, row.data(), width, width / 2 - 160, margins_only);
    line = line == 223 ? 0 : line + 1;
    benchmark::ClobberMemory();
  }
  kd2_wide_menu_margins(nullptr, 0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Row)
    ->ArgNames({"width", "mode", "margins_only"})
    ->Args({398, 0, 1})
    ->Args({398, 3, 1})
    ->Args({398, 4, 1})
    ->Args({768, 0, 1})
    ->Args({768, 5, 1})
    ->Args({768, 0, 0});

void BM_FramePreparation(benchmark::State& state) {
  busy_menu();
  for (auto _ : state) {
    kd2_wide_menu_frame(&g_vdp);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FramePreparation);

}  // namespace

BENCHMARK_MAIN();
