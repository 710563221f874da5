// The guest 68000 register file shared by every execution tier (step CPU,
// whole-function code, interpreter). Stored raw as the first 76 bytes of the
// CPU part of save states (GlueState, glue_state.md), so its layout is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

struct M68kCpu {
  uint32_t d[8];     // D0-D7
  uint32_t a[8];     // A0-A7; a[7] is the active stack pointer
  uint16_t sr;       // T 15, S 13, interrupt mask 8-10, X N Z V C 4-0
  uint16_t sr_pad;   // unused, zero
  uint32_t pc;       // 24 significant bits
  uint32_t usp;      // the inactive (user) stack pointer
};

static_assert(sizeof(M68kCpu) == 76, "M68kCpu is a stored record");
static_assert(offsetof(M68kCpu, d) == 0);
static_assert(offsetof(M68kCpu, a) == 32);
static_assert(offsetof(M68kCpu, sr) == 64);
static_assert(offsetof(M68kCpu, sr_pad) == 66);
static_assert(offsetof(M68kCpu, pc) == 68);
static_assert(offsetof(M68kCpu, usp) == 72);

enum : uint32_t { M68K_CPU_SIZE = 76 };

// The one guest register file of the program.
extern M68kCpu g_cpu;

// SR interrupt mask (0-7).
inline uint32_t m68k_sr_mask(uint16_t sr) { return (sr >> 8) & 7u; }
