// The achievement screens, drawn by the game program into its finished
// ARGB8888 frame before presentation: a five-second toast for each new
// unlock, and the modal list of every achievement with badges, points, a
// summary and the selected entry's description. Badge pictures are PNGs under
// the badge folder at the catalogue's relative paths. One instance per
// process, main thread only.
#pragma once

#include <cstdint>

// Closes the list, clears the first row, the selection and the toast, drains
// the unlock queue without showing anything, empties the badge cache and
// keeps folder as the badge folder (null, or 1,024 characters or more: no
// badges).
void vask_achievement_ui_init(const char* folder);
// The same, keeping the badge folder.
void vask_achievement_ui_reset(void);
// Opens the list; a selection past the last entry becomes the first entry.
void vask_achievement_ui_open(void);
// 1 while the list is open.
int vask_achievement_ui_is_open(void);
// 1 while the list is open or a toast shows. With the list closed it runs
// the toast clock: a toast ends after 5,000 ms and the oldest queued unlock
// follows at once.
int vask_achievement_ui_active(void);
// One menu action (FerroxRuntimeUiAction): toggle opens and closes the list;
// with the list open, back closes it, up and down move the selection by one
// and left and right by three. Only pressed actions count; toggle and back
// ignore repeats.
void vask_achievement_ui_input(int32_t action, int32_t pressed, int32_t repeat);
// Queues a text toast (cut to 95 characters; null or empty ignored, and a
// fifth waiting text is dropped): shown for five seconds like an unlock's,
// before the unlocks that wait. Cleared by init and reset.
void vask_achievement_ui_notice(const char* text);
// Draws the list when open, else the toast, into the frame (pitch in bytes).
// Frames outside 96..8192 pixels a side, without pixels, or whose pitch is
// not a multiple of 4 covering the width are left untouched.
void vask_achievement_ui_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);
