// Machine costs outside the guest: an empty frame (262 lines, a no-op guest,
// the real VDP and Z80 held in reset) and bus reads through the full decode.
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/cpu/glue.h"
#include "runtime/machine/genesis_bus.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/vdp.h"
#include "runtime/state/chip_trace.h"

// A no-op execution core: every chunk returns at once. (The chip-trace context
// comes from vask_state.)
uint8_t g_ram[GLUE_RAM_SIZE];
uint8_t g_rom[GLUE_ROM_SIZE + 1];
uint8_t* g_rom_ext;
uint32_t g_rom_ext_size;
uint32_t g_audio_cycle_counter;
uint32_t g_68k_stamp_rebase;
void glue_charge_68k_stall(uint32_t n) { g_audio_cycle_counter += n; }
void glue_run_game_chunk(uint32_t) {}
void glue_own_interrupt(int, GenesisVdp*) {}
int glue_own_vint_service_latched(GenesisVdp*) { return 0; }
int glue_own_hint_service_latched(GenesisVdp*) { return 0; }

namespace {

uint64_t s_sink_pixels;
void argb_sink(void*, int, const uint32_t* px, int count) { s_sink_pixels += uint64_t(count) + (px[0] & 1); }

void BM_EmptyFrame(benchmark::State& state) {
  machine_init();
  bool rows = state.range(0) != 0;
  gvdp_write_control(&g_machine.vdp, 0x8174);  // display, vint, DMA on
  for (auto _ : state) machine_run_frame_ex(rows ? argb_sink : nullptr, nullptr, nullptr);
  benchmark::DoNotOptimize(s_sink_pixels);
}
BENCHMARK(BM_EmptyFrame)->Arg(0)->Arg(1)->ArgName("argb_rows")->Unit(benchmark::kMicrosecond);

// Word reads at addresses that stop at different depths of the decode.
void BM_BusRead16(benchmark::State& state) {
  GenesisBus* bus = machine_init();
  static const uint32_t kWhere[] = {0x000200, 0xFF1000, 0xA10002, 0xA11100, 0xC00004, 0x600000};
  uint32_t base = kWhere[state.range(0)];
  uint32_t sum = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < 64; i += 2) sum += gbus_read16(bus, base + (i & 0x0E));
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(int64_t(state.iterations()) * 32);
}
BENCHMARK(BM_BusRead16)->DenseRange(0, 5)->ArgName("rom_ram_pad_busreq_vdp_unmapped");

void BM_BusRead8Mix(benchmark::State& state) {
  GenesisBus* bus = machine_init();
  static const uint32_t kMix[8] = {0x000201, 0xFF8000, 0xFF8001, 0x001000, 0xA10003, 0xA00010, 0xFFFFFE, 0x7FFFFF};
  uint32_t sum = 0;
  for (auto _ : state) {
    for (uint32_t a : kMix) sum += gbus_read8(bus, a);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(int64_t(state.iterations()) * 8);
}
BENCHMARK(BM_BusRead8Mix);

}  // namespace

BENCHMARK_MAIN();
