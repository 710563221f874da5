// VDP port costs: the data-port word write games issue thousands of times a
// frame, and the DMA kinds that run whole transfers inside one port write.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "runtime/machine/vdp.h"

// Each benchmark brings the one shared VDP to a known state through setup, programs further
// registers through the control port where needed, and then times only the port writes or line
// starts in its loop. Transfers start from inside the loop, by a command pair or, for a fill, by
// the data write after it. Since the state is shared, a new benchmark must call setup before
// anything else.
void gvdp_hd_reset(void) {}

static GenesisVdp s_vdp;

// Turns a byte address into a word index that wraps within 64 KiB: $FF0000 gives index 0 and
// $FFFFFE gives $7FFF, so user must point to 32768 words.
static uint16_t ram_word(void* user, uint32_t address) {
  const uint16_t* ram = static_cast<const uint16_t*>(user);
  return ram[(address >> 1) & 0x7FFF];
}

static void setup(uint8_t reg1) {
  gvdp_init(&s_vdp);
  gvdp_write_control(&s_vdp, (uint16_t)(0x8100 | reg1));
  gvdp_write_control(&s_vdp, 0x8C81);  // H40
}

static void command(uint16_t first, uint16_t second) {
  gvdp_write_control(&s_vdp, first);
  gvdp_write_control(&s_vdp, second);
}

static void BM_VramDataWrite(benchmark::State& state) {
  setup(0x54);
  command(0x4000, 0x0000);
  uint16_t w = 0;
  for (auto _ : state) gvdp_write_data(&s_vdp, w++);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VramDataWrite);

static void BM_Dma68kTransfer(benchmark::State& state) {
  static uint16_t ram[32768];
  setup(0x54);
  s_vdp.dma_read = ram_word;
  s_vdp.dma_read_user = ram;
  uint16_t words = (uint16_t)state.range(0);
  // The length is split over two registers: 0x1000 words are sent as 0x9300 and 0x9410.
  gvdp_write_control(&s_vdp, (uint16_t)(0x9300 | (words & 0xFF)));
  gvdp_write_control(&s_vdp, (uint16_t)(0x9400 | (words >> 8)));
  gvdp_write_control(&s_vdp, 0x977F);  // source $FF0000
  for (auto _ : state) {
    command(0x4000, 0x0080);
    benchmark::DoNotOptimize(gvdp_consume_68k_stall());
  }
  state.SetItemsProcessed(state.iterations() * words);
}
BENCHMARK(BM_Dma68kTransfer)->Arg(0x40)->Arg(0x1000);

static void BM_DmaFill(benchmark::State& state) {
  setup(0x14);
  gvdp_write_control(&s_vdp, 0x8F01);
  gvdp_write_control(&s_vdp, 0x9300);
  gvdp_write_control(&s_vdp, 0x9420);  // 0x2000 bytes
  gvdp_write_control(&s_vdp, 0x9780);
  for (auto _ : state) {
    command(0x4000, 0x0080);
    // With fill mode selected, the command pair only arms the DMA; this data write supplies the
    // value and starts it, so both belong in the loop.
    gvdp_write_data(&s_vdp, 0x1100);
  }
  state.SetItemsProcessed(state.iterations() * 0x2000);
}
BENCHMARK(BM_DmaFill);

static void BM_DmaCopy(benchmark::State& state) {
  setup(0x14);
  gvdp_write_control(&s_vdp, 0x8F01);
  gvdp_write_control(&s_vdp, 0x9300);
  gvdp_write_control(&s_vdp, 0x9410);  // 0x1000 bytes
  gvdp_write_control(&s_vdp, 0x9500);
  // For a copy the source registers hold a plain byte address, high byte here.
  gvdp_write_control(&s_vdp, 0x9680);  // from $8000
  gvdp_write_control(&s_vdp, 0x97C0);
  for (auto _ : state) command(0x0000, 0x00C0);
  state.SetItemsProcessed(state.iterations() * 0x1000);
}
BENCHMARK(BM_DmaCopy);

static void BM_FrameOfLineStarts(benchmark::State& state) {
  setup(0x74);
  gvdp_write_control(&s_vdp, 0x8014);
  int irqs = 0;
  for (auto _ : state)
    for (int y = 0; y < (int)GVDP_LINES; y++) irqs += gvdp_begin_scanline(&s_vdp, y);
  benchmark::DoNotOptimize(irqs);
}
BENCHMARK(BM_FrameOfLineStarts);

BENCHMARK_MAIN();
