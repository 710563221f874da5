// The vector groups translated at build time (from vector_groups.txt).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/cpu/step_cpu.h"

struct VectorGroup {
  const char* label;              // "ADD.b quick" (file stem and note)
  const char* file;               // "ADD.b.bin.gz"
  uint32_t mask, value;           // selected: (opcode & mask) == value
  const StepOperation* rows;      // one row per selected test, in file order
  const uint64_t* row_count;
};

extern const VectorGroup kVectorGroups[];
extern const size_t kVectorGroupCount;
extern const char* const kVectorDir;  // the vectors' folder at configure time
