// Stand-in for the achievement session's services that the game adapters
// call; the achievement module replaces this header and its .cpp.
#pragma once

#include <cstdint>

// Non-zero while achievements are tracked; the retire hook tests it first.
extern int vask_achievement_tracking;
// Loads the achievement profile beside the settings file; game2 is 1 for
// game 2.
void vask_achievement_session_init(const char* settings_path, int32_t game2);
// Starts a fresh achievement session (the game's entry).
void vask_achievement_session_reset(void);
// Feeds the PC-driven detectors with a guest PC.
void vask_achievement_session_observe(uint32_t pc);
// Runs a menu action ("vask.achievements" opens the list; id may be null):
// 1 when handled.
int vask_achievement_session_action(const char* action_id);

// 1 while the list is open.
int vask_achievement_ui_is_open(void);
// 1 while the list is open or a toast shows.
int vask_achievement_ui_active(void);
// One menu action (FerroxRuntimeUiAction) for the open list.
void vask_achievement_ui_input(int32_t action, int32_t pressed, int32_t repeat);
// Draws the toast or the list into the ARGB frame (pitch in bytes).
void vask_achievement_smoke_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);
// A diagnostic session runs: achievements off.
void vask_achievement_session_diagnostic(void);
// The descriptor's frame-end hook: after each guest frame (frames before it).
void vask_achievement_session_frame(uint32_t frame);
