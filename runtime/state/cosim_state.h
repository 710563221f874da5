// Co-simulation hash: the live machine condensed into one 64-bit value with
// ten sub-hashes that say which component differs. It reads the structures
// field by field and leaves out every host pointer and callback, so two runs
// (or two execution tiers) of one build can be compared across processes.
// Beside it, a single-bit fault injector for testing such comparisons (no
// caller in the programs: hooks for a co-simulation harness).
//
// Every sub-hash is FNV-1a 64 (prime 0x100000001B3) from the system basis
// 0x14650FB0739D0383 over little-endian values; fm, psg and evq are the chip
// modules' own co-simulation digests. Selection per sub-hash in
// cosim_state.cpp. Main thread only, between frames.
#pragma once

#include <cstddef>
#include <cstdint>

// In this order; the combined value hashes the 80 bytes of the ten.
struct CosimStateHashes {
  uint64_t cpu;     // D0-D7, A0-A7, SR, USP (not the PC)
  uint64_t sched;   // audio cycle counter, stamp rebase, interrupt latches, master count, Z80 carry
  uint64_t ram;     // work RAM
  uint64_t z80;     // the Z80's registers and interrupt state
  uint64_t z80ram;  // the 8 KiB of Z80 RAM
  uint64_t bus;     // bus, YM2612 timers, I/O, pads, the SRAM window and its bytes
  uint64_t vdp;     // VRAM, CRAM, VSRAM, registers, port and interrupt state
  uint64_t fm;      // ym2612_cosim_hash
  uint64_t psg;     // psg_cosim_hash
  uint64_t evq;     // audio_event_cosim_hash
};
static_assert(sizeof(CosimStateHashes) == 80, "CosimStateHashes is ten u64");
static_assert(offsetof(CosimStateHashes, ram) == 16 && offsetof(CosimStateHashes, evq) == 72,
              "CosimStateHashes order");

// Hashes the live machine: the combined value, and the ten sub-hashes into
// out when given.
uint64_t cosim_state_hash(CosimStateHashes* out);

// Schedules an XOR of the work-RAM byte at offset (modulo 65536) with the low
// byte of value.
void cosim_inject_ram(uint32_t offset, uint32_t value);
// Schedules an XOR of a 68000 register: 0-7 D0-D7, 8-15 A0-A7.
void cosim_inject_reg(int32_t reg, uint32_t value);
// Applies and clears what is pending: the RAM byte first, then the register
// (a number outside 0..15 is cleared without effect).
void cosim_state_apply_pending_injection(void);
// Clears both pending injections and their values.
void cosim_state_reset(void);
