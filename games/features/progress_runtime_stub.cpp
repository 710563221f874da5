// Stand-in until the progress module lands: no progress is kept.
#include "games/features/progress_runtime_stub.h"

void vask_progress_runtime_start(int32_t, const uint8_t*, uint64_t) {}

void vask_progress_runtime_before(uint32_t, const uint8_t*, uint32_t, const uint32_t*, const uint32_t*) {}
