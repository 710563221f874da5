// Test harness of the glue tests: a recording fake of the 68000 memory map,
// the machine services the glue calls, and a test game descriptor whose hooks
// forward to the function pointers below.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/cpu/glue_internal.h"

namespace gt {

// Fake memory map: work RAM and ROM from g_ram / g_rom, Z80 RAM from the
// machine block, everything else reads $FFFF and ignores writes.
struct MapAccess {
  char kind;  // 'r' word read, 'b' byte read, 'w' word write, 'B' byte write
  uint32_t address;
  uint16_t value;
};
extern std::vector<MapAccess> map_log;  // every side-effecting access, in order
extern uint64_t map_reads;             // gbus_read16 + gbus_read8 calls
extern uint64_t map_peeks;             // gbus_peek16 + gbus_peek8 calls
extern uint32_t z80_stamp;             // machine_z80_stamp() answer
extern int hd_resets;                  // gvdp_hd_reset() calls

// Descriptor hooks (null: the hook does nothing / answers 1).
extern void (*entry)(void);
extern void (*vint)(void);
extern void (*hint)(void);
extern void (*resume)(uint32_t pc);
extern void (*vblank_wait)(void);  // called while the RAM word at kVblankRoutine is non-zero
extern uint32_t divisor;  // chunk hook answer (0 counts as 1)

// The layout's routine-pointer word (work RAM, zero unless a test sets it).
constexpr uint32_t kVblankRoutine = 0xFFF0F0;
// The layout's other work-RAM addresses, each distinct, so that a log field
// read from the wrong one shows: game mode byte, frame counter long, vblank
// flag byte, first object's two bytes.
constexpr uint32_t kGameMode = 0xFFF101;
constexpr uint32_t kFrameCounter = 0xFFF104;
constexpr uint32_t kVblankFlag = 0xFFF109;
constexpr uint32_t kFirstObject = 0xFFF10C;

// Test ROM: SP $00FFFE00, reset PC $000200, zero elsewhere.
extern const uint8_t rom_image[16];

// Zeroes every counter, latch and flag of the glue and of the fake.
void reset_all(void);
// reset_all, then glue_init with rom_image; 1 when the game can run.
int start(void);
// glue_shutdown.
void stop(void);

}  // namespace gt
