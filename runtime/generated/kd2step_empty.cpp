// Stand-in for game 2's ROM step module when the build has no game-2 image
// (no VASK_KD2_ROM): no rows, so every lookup misses and the game program
// knows it has no translated code.
#include "runtime/generated/step_modules.h"

const StepModule kd2step_module = {"kd2step", 0x000000u, 0x280000u, 0u, nullptr, 0u};
