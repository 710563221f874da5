// Test harness of the interpreter's and the dispatch runtime's test programs:
// the 68000 memory map replaced by a flat 24-bit test memory behind the guest
// accessors, the machine services the glue calls, and a test game descriptor
// (ROM size kRomSize, hooks forwarding to the pointers below).
//
// The flat memory is g_rom below $400000 (so the interpreter's instruction
// reader sees what data accesses see), g_ram from $FF0000 and an array of its
// own in between. Bytes can be listed; an access to a byte that is not listed
// counts as stray. Writes can be journalled and undone.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/cpu/m68k_cpu.h"

namespace flat {

// Byte at a 24-bit address (the backing array it lives in).
uint8_t& at(uint32_t address);
uint16_t word(uint32_t address);
// Stores a big-endian word; listed marks both bytes as expected accesses.
void put_word(uint32_t address, uint16_t value, bool listed = true);
void unlist(uint32_t address);
// Fills the whole memory (ROM, the hole, work RAM) from a seed.
void fill(uint64_t seed);

struct Tracking {
  unsigned stray = 0;
  uint32_t first_stray = 0;
  std::vector<uint32_t> written;                       // bytes written, in order
  std::vector<std::pair<uint32_t, uint8_t>> journal;   // (address, old byte) when journalling
  bool journalling = false;
};
extern Tracking track;
// Undoes the journalled writes, newest first, and empties the journal.
void undo(void);
// Unlists and zeroes every written byte; clears the written list.
void forget_written(void);

// The descriptor's ROM size: the dispatch-miss limit.
constexpr uint32_t kRomSize = 0x4000;

// The descriptor's instruction and dispatch-miss hooks forward here (null:
// the hook answers 0).
extern int (*instruction_hook)(uint32_t pc);
extern int (*dispatch_miss)(uint32_t pc);

}  // namespace flat
