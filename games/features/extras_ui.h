// The Extras screen: a modal page drawn by the game program over its own
// frame, with the level selection (rows from a provider the saved-progress
// runtime installs) and the game guide, plus the two saved-progress prompts
// drawn into the frame (extras_prompts.cpp). One instance per process, main
// thread only.
//
// extras_ui.cpp: the screen. extras_prompts.cpp: the prompts.
#pragma once

#include <cstdint>

// One row of the level list; the screen passes it zeroed.
struct ExtrasLevelRow {
  const char* title;
  const char* detail;
  int32_t enabled;  // 0: shown in the disabled colour and not started
};

// Installed by copy; any callback may be null.
struct ExtrasLevelProvider {
  void* user;
  uint64_t (*count)(void* user, int32_t game);
  int (*item)(void* user, int32_t game, uint32_t index, ExtrasLevelRow* row);  // nonzero: filled
  int (*launch)(void* user, int32_t game, uint32_t index);                     // nonzero: started
};

// The page state: page kind (0 home, 1 level selection, 2 guide sections,
// 3 guide page), selection, section, page, scroll (text lines, 0..64),
// picture shown (0 or 1).
struct ExtrasUiState {
  uint32_t page_kind;
  uint32_t selection;
  uint32_t section;
  uint32_t page;
  uint32_t scroll;
  uint32_t picture;
};

// --- extras_ui.cpp ---

// Game 2 gives game number 2, anything else 1. Closes the screen, zeroes the
// page state, frees the picture and keeps the guide picture folder (null, or
// 1,024 characters or more: none).
void vask_extras_ui_init(int32_t game, const char* picture_folder);
// Closes the screen, zeroes the page state and frees the picture; notice,
// provider and folder stay.
void vask_extras_ui_reset(void);
// Copies the provider (null clears it); the level page's selection becomes 0.
void vask_extras_ui_set_level_provider(const ExtrasLevelProvider* provider);
// The notice of the home and level pages (cut to 127 characters; null empties).
void vask_extras_ui_notice(const char* text);
// Opens the screen on the page it was left at.
void vask_extras_ui_open(void);
// 1 while the screen is open.
int vask_extras_ui_is_open(void);
void vask_extras_ui_state(ExtrasUiState* out);
// One menu action (FerroxRuntimeUiAction); only pressed actions count.
void vask_extras_ui_input(int32_t action, int32_t pressed, int32_t repeat);
// Draws the screen when open into the ARGB8888 frame (pitch in bytes).
// Frames outside 160..8192 x 144..8192, without pixels, or whose pitch is
// not a multiple of 4 covering the width are left untouched.
void vask_extras_ui_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);

// --- extras_prompts.cpp ---
// Both draw nothing outside 320..8192 x 224..8192, without pixels, with a
// pitch that is not a multiple of 4 covering the width, or when height x
// pitch passes 2^31 - 1 bytes.

// The password-screen prompt, its colours scaled to the picture under it:
// choice 0 marks "CONTINUE", 1 "SAVE GAME"; a status text of at most 22
// characters below (null or empty: none).
void vask_extras_ui_progress_prompt(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                    int32_t choice, const char* text);
// The ending's save prompt: "SAVE GAME" for a null or empty text, "SAVE
// FAILED - RETRY" for "SAVE FAILED", else the text (at most 21 characters).
void vask_extras_ui_ending_save_prompt(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                       const char* text);
