// Stand-in until the achievement module lands: nothing is tracked.
#include "games/features/achievement_session_stub.h"

int vask_achievement_tracking = 0;

void vask_achievement_session_reset(void) {}

void vask_achievement_session_observe(uint32_t) {}
