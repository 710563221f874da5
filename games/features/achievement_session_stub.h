// Stand-in for the achievement session's services that the game adapters
// call; the achievement module replaces this header and its .cpp.
#pragma once

#include <cstdint>

// Non-zero while achievements are tracked; the retire hook tests it first.
extern int vask_achievement_tracking;
// Starts a fresh achievement session (the game's entry).
void vask_achievement_session_reset(void);
// Feeds the PC-driven detectors with a guest PC.
void vask_achievement_session_observe(uint32_t pc);
