// Stand-in for game 2's work-RAM step module when the build has no image of
// that routine (no VASK_KD2_OVERLAY): no rows, every lookup misses.
#include "runtime/generated/step_modules.h"

const StepModule kd2overlay_module = {"kd2overlay", 0xFFE294u, 0x000D46u, 0u, nullptr, 0u};
