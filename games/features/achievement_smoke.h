// The achievement list self-test, armed by VASK_ACHIEVEMENT_UI_TEST (the path
// of a BMP file): in a real game window it opens the list at frame 30, checks
// that work RAM, the guest registers and the VDP stay as they were while the
// list is shown, drives the list with pushed SDL key events (Down, Right,
// Escape), saves the 5th shown frame as the BMP and prints PASS lines, or a
// FAIL line and an abnormal end. Achievements are off for the run.
#pragma once

#include <cstdint>

// Reads the variable: set and not empty arms the test and switches
// achievements off; otherwise the test is off.
void vask_achievement_smoke_init(void);
// The frame step (frames simulated before this one).
void vask_achievement_smoke_frame(uint64_t frame);
// Draws the achievement overlay (vask_achievement_ui_render), then runs the
// test's presentation step (pitch in bytes).
void vask_achievement_smoke_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);
