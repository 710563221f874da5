// Game 2's adapter: what its own files and its tests share.
#pragma once

#include <cstdint>

#include "runtime/cpu/glue.h"
#include "runtime/cpu/step_cpu.h"

// CRC-32 of the English-patched image, the alias row's; 0 when the build
// knows none (the row then matches nothing and the descriptor counts no
// alias). Defined by the program: configured from VASK_KD2_ENGLISH_CRC, or
// computed at build time from a test image.
extern const uint32_t kd2_english_crc32;

namespace kd2 {

// The step CPU's bus table: the core's, over the guest accessors (reads and
// writes with their side effects, fetches peeked, the interrupt acknowledge
// clearing the core's latch and asking for the autovector; no wait, no device
// reset, the user pointer unused).
inline const StepBus& bus = glue_step_bus;

}  // namespace kd2
