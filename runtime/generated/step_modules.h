// The games' generated step modules (built from the user's images when the
// build is configured with them) and the fixed rows kept apart from them.
#pragma once

#include "runtime/cpu/step_cpu.h"

// Game 2: ROM code, and the routine the game copies into work RAM.
extern const StepModule kd2step_module;
extern const StepModule kd2overlay_module;
// Game 1: the reference image, and the Japanese release's differing rows.
extern const StepModule kd1step_module;
extern const StepModule kd1jp_module;

// RTS kept by game 2 at $FF0070 in work RAM: one word $4E75, 16 cycles.
extern const StepOperation vask_kd2_ram_return;
// Its step function: PC = the long at A7 masked to 24 bits, A7 += 4.
void ram_return(StepCpu* cpu);
