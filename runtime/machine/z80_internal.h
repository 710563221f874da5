// Z80 interpreter internals shared by its source files and its tests.
#pragma once

#include <cstdint>

// Base T-states (not-taken / non-repeating counts). Prefix entries hold 0 in the
// main table; the index table holds 4 for opcodes without an index form (the
// unprefixed opcode then adds its own count) and 0 for CB.
extern const uint8_t z80_cycles_main[256];
extern const uint8_t z80_cycles_ed[256];
extern const uint8_t z80_cycles_index[256];

// Extra T-states when the condition holds or the block instruction repeats.
enum : uint8_t {
  Z80_EXTRA_JR = 5,      // DJNZ and JR cc taken
  Z80_EXTRA_CALL = 7,    // CALL cc taken
  Z80_EXTRA_RET = 6,     // RET cc taken
  Z80_EXTRA_REPEAT = 5,  // LDIR, LDDR, CPIR, CPDR, INIR, INDR, OTIR, OTDR repeating
};

// 1 when the ED opcode is defined (the others print the unknown-opcode message).
int z80_ed_defined(uint8_t op);
