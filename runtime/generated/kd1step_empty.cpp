// Stand-in for game 1's step module when the build has no game-1 image (no
// VASK_KD1_ROM): no rows, so every lookup misses and the game program knows
// it has no translated code.
#include "runtime/generated/step_modules.h"

const StepModule kd1step_module = {"kd1step", 0x000000u, 0x100000u, 0u, nullptr, 0u};
