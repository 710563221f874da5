// Family lookup for the generator core (families register through GenFamilyReg).
#pragma once

#include "runtime/generated/gen/gen_emit.h"

// The body emitter registered for op, or null when no family claims it.
GenFamilyFn gen_family_for(uint32_t op);
// Name of the family that claimed op ("" when none).
const char* gen_family_name(uint32_t op);
