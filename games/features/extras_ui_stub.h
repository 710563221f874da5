// Stand-in for the Extras screen's services that the game adapters call; the
// Extras module replaces this header and its .cpp.
#pragma once

#include <cstdint>

// The page state the screen copies out: page kind (0 home, 1 level list,
// 2 guide sections, 3 guide page), selection, section, page, scroll, picture
// shown.
struct ExtrasUiState {
  uint32_t page_kind;
  uint32_t selection;
  uint32_t section;
  uint32_t page;
  uint32_t scroll;
  uint32_t picture;
};

// Game 1 or 2, and the folder of the game guide.
void vask_extras_ui_init(int32_t game, const char* guide_folder);
void vask_extras_ui_open(void);
// 1 while the modal is open.
int vask_extras_ui_is_open(void);
void vask_extras_ui_state(ExtrasUiState* out);
// One menu action (FerroxRuntimeUiAction) for the open modal.
void vask_extras_ui_input(int32_t action, int32_t pressed, int32_t repeat);
// Draws the modal when open.
void vask_extras_ui_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);
// Draws saved progress's prompt with its selected choice.
void vask_extras_ui_progress_prompt(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                    int32_t selected, const char* text);
// Draws the ending's save prompt.
void vask_extras_ui_ending_save_prompt(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                       const char* text);
