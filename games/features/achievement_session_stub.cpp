// Stand-in until the achievement session lands: nothing is tracked, loaded or
// drawn.
#include "games/features/achievement_session_stub.h"

// Answers each achievement call with an empty body or 0. The tracking flag starts at 0 and nothing
// here raises it; callers are told that no menu action was handled, no list is open and no toast
// shows.
int vask_achievement_tracking = 0;

void vask_achievement_session_init(const char*, int32_t) {}

void vask_achievement_session_reset(void) {}

void vask_achievement_session_observe(uint32_t) {}

int vask_achievement_session_action(const char*) { return 0; }

int vask_achievement_ui_is_open(void) { return 0; }

int vask_achievement_ui_active(void) { return 0; }

void vask_achievement_ui_input(int32_t, int32_t, int32_t) {}

void vask_achievement_smoke_render(uint32_t*, int32_t, int32_t, int32_t) {}

void vask_achievement_session_diagnostic(void) {}

void vask_achievement_session_frame(uint32_t) {}
