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

// Game 1 or 2 and the folder of the guide's pictures; closes the screen.
void vask_extras_ui_init(int32_t game, const char* picture_folder);
void vask_extras_ui_open(void);
int vask_extras_ui_is_open(void);
void vask_extras_ui_state(ExtrasUiState* out);
// Draws the screen into the finished ARGB frame when open (pitch in bytes).
void vask_extras_ui_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);
// The saved-progress prompts: choice 0 marks "CONTINUE", 1 "SAVE GAME";
// texts may be null.
void vask_extras_ui_progress_prompt(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t choice,
                                    const char* text);
void vask_extras_ui_ending_save_prompt(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                       const char* text);
