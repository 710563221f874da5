// Stand-in until the progress runtime lands: no progress is kept, the pads
// pass unchanged, no prompt shows and nothing is requested.
#include "games/features/progress_runtime_stub.h"

void vask_progress_runtime_settings(const char*) {}

void vask_progress_runtime_kd1_identities(const char* const*, uint32_t) {}

void vask_progress_runtime_start(int32_t, const uint8_t*, uint64_t) {}

void vask_progress_runtime_before(uint32_t, const uint8_t*, uint32_t, const uint32_t*, const uint32_t*) {}

uint16_t vask_progress_runtime_input(int32_t, uint16_t pad_bits) { return pad_bits; }

int vask_progress_runtime_prompt(int32_t*, const char**) { return 0; }

int32_t vask_progress_runtime_prompt_kind(void) { return 0; }

int vask_progress_runtime_action(const char*) { return 0; }

int vask_progress_runtime_take_navigation_request(void) { return 0; }

void vask_progress_runtime_navigation_status(const char*, int32_t) {}
