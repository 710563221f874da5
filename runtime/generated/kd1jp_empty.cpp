// Stand-in for game 1's Japanese module when the build has no Japanese image
// (no VASK_KD1_JP_ROM): no rows, CRC-32 0 (no image is known by it).
#include "runtime/generated/step_modules.h"

const StepModule kd1jp_module = {"kd1jp", 0x000000u, 0x100000u, 0u, nullptr, 0u};
