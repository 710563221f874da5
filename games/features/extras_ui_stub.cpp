// Stand-in until the Extras screen lands: it never opens and draws nothing.
#include "games/features/extras_ui_stub.h"

void vask_extras_ui_init(int32_t, const char*) {}

void vask_extras_ui_open(void) {}

int vask_extras_ui_is_open(void) { return 0; }

void vask_extras_ui_input(int32_t, int32_t, int32_t) {}

void vask_extras_ui_state(ExtrasUiState* out) {
  if (out) *out = {};
}

void vask_extras_ui_render(uint32_t*, int32_t, int32_t, int32_t) {}

void vask_extras_ui_progress_prompt(uint32_t*, int32_t, int32_t, int32_t, int32_t, const char*) {}

void vask_extras_ui_ending_save_prompt(uint32_t*, int32_t, int32_t, int32_t, const char*) {}
