// Z80 interpreter throughput: instructions per second on a sound-driver-like
// loop (memory loads and stores, ALU, BIT, indexed load, DJNZ, CALL/RET,
// EX AF,AF' and an ED opcode) over flat 64 KiB memory.
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/machine/z80.h"

namespace {

uint8_t g_mem[65536];

uint8_t rd(void*, uint16_t a) { return g_mem[a]; }
void wr(void*, uint16_t a, uint8_t v) { g_mem[a] = v; }
uint8_t in(Z80Cpu*, uint8_t) { return 0xFF; }
void out(Z80Cpu*, uint8_t, uint8_t) {}

const uint8_t kProgram[] = {
    0x21, 0x00, 0x10,  // 0000 LD HL,$1000
    0x06, 0x40,        // 0003 LD B,$40
    0x7E,              // 0005 LD A,(HL)
    0x81,              // 0006 ADD A,C
    0x77,              // 0007 LD (HL),A
    0x23,              // 0008 INC HL
    0xEE, 0x55,        // 0009 XOR $55
    0x4F,              // 000B LD C,A
    0xCB, 0x5F,        // 000C BIT 3,A
    0x28, 0x03,        // 000E JR Z,$0013
    0xDD, 0x56, 0x03,  // 0010 LD D,(IX+3)
    0x10, 0xF0,        // 0013 DJNZ $0005
    0xCD, 0x1B, 0x00,  // 0015 CALL $001B
    0xC3, 0x00, 0x00,  // 0018 JP $0000
    0xC5,              // 001B PUSH BC
    0x08,              // 001C EX AF,AF'
    0xED, 0x44,        // 001D NEG
    0x08,              // 001F EX AF,AF'
    0xC1,              // 0020 POP BC
    0xC9,              // 0021 RET
};

void BM_Z80Step(benchmark::State& state) {
  std::memset(g_mem, 0, sizeof g_mem);
  std::memcpy(g_mem, kProgram, sizeof kProgram);
  Z80Cpu z;
  z80_init(&z);
  z.read = rd;
  z.write = wr;
  z.port_in = in;
  z.port_out = out;
  z.ix = 0x2000;
  z.sp = 0x8000;
  const int kSteps = 1000;
  uint64_t tstates = 0;
  for (auto _ : state) {
    uint32_t before = z.cycles;
    for (int k = 0; k < kSteps; ++k) z80_step(&z);
    tstates += uint32_t(z.cycles - before);
    benchmark::DoNotOptimize(z.cycles);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
  // Average T-states per instruction, to relate the rate to the 3.58 MHz chip.
  state.counters["T_per_insn"] = double(tstates) / (double(state.iterations()) * kSteps);
}
BENCHMARK(BM_Z80Step);

}  // namespace

BENCHMARK_MAIN();
