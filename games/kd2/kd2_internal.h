// Game 2's adapter: what its own files and its tests share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/cpu/step_cpu.h"

// CRC-32 of the English-patched image, the alias row's; 0 when the build
// knows none (the row then matches nothing and the descriptor counts no
// alias). Defined by the program: configured from VASK_KD2_ENGLISH_CRC, or
// computed at build time from a test image.
extern const uint32_t kd2_english_crc32;

namespace kd2 {

// The step CPU's bus table: the guest accessors with their side effects,
// instruction fetches through the side-effect-free peek, the interrupt
// acknowledge that clears the core's latch and asks for the autovector. No
// wait, no device reset; the user pointer is unused (null).
extern const StepBus bus;

// The main step CPU: entry initialises it with bus, and the step main loop
// runs the retire hook on it.
extern StepCpu main_cpu;

// The descriptor's "game" section of the machine-state blob (kd2_rb.md): the
// main step CPU's state outside its register block. Null buffer -> size.
enum : size_t { RB_GAME_SECTION = 24 };
size_t rb_save(void* buffer, size_t capacity);
// 1, or 0 and nothing changed for a wrong length or an out-of-range field.
int rb_load(const void* bytes, size_t length);

}  // namespace kd2
