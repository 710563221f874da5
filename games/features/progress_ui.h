// The game-1 progress prompt's state machine: told by the progress runtime
// which watched game routine is about to run and whether the current
// detected password belongs to it, fed menu bits once per frame, it decides
// when it owns the pad and when to press Start for the game, and reports a
// confirmed SAVE. Game 2 has no prompt. Main thread only.
#pragma once

#include <cstdint>

struct ProgressPrompt {
  int32_t armed;            // password screen up with a valid password; input withheld until shown
  int32_t visible;          // shown, owning the pad
  int32_t selection;        // 0 CONTINUE, 1 SAVE
  int32_t released;         // every menu bit seen released since the prompt came up
  int32_t previous;         // menu bits of the previous frame
  int32_t continuing;       // CONTINUE chosen: Start is pressed for the game
  int32_t continue_frames;  // frames since CONTINUE was chosen (at most 6)
  int32_t latched;          // closed by continuing: "CONTINUING" until a clearing routine
  int32_t kind;             // 1 password-screen prompt, 2 ending save prompt
  const char* text;         // "", "PROGRESS SAVED" or "SAVE FAILED"
};

// Menu bits the runtime builds from the pad word.
enum : int32_t {
  PROGRESS_MENU_UP = 0x01,
  PROGRESS_MENU_DOWN = 0x02,
  PROGRESS_MENU_CONFIRM = 0x04,  // A or C
  PROGRESS_MENU_START = 0x08,
  PROGRESS_MENU_OTHER = 0x10,  // any other button
};

enum : int32_t { PROGRESS_PROMPT_PASSWORD = 1, PROGRESS_PROMPT_ENDING = 2 };

// Clears every field; the text becomes empty.
void vask_progress_ui_reset(ProgressPrompt* prompt);
// Before the watched game routine at pc runs; flag: the current detected
// password was seen at this prompt's screen.
void vask_progress_ui_before(ProgressPrompt* prompt, uint32_t pc, int32_t flag);
// One frame of menu bits: *owns_input 1 while the game must see no buttons,
// *press_start 1 when the game must see Start (either pointer may be null).
// 1 when SAVE was confirmed in this frame.
int vask_progress_ui_frame(ProgressPrompt* prompt, int32_t menu_bits, int32_t* owns_input, int32_t* press_start);
// The result of a save, shown while the prompt is up and not continuing.
void vask_progress_ui_saved(ProgressPrompt* prompt, int32_t ok);
// 1 while shown (visible or latched), with the selection and the text
// ("CONTINUING" while continuing or latched); either out pointer may be null.
int vask_progress_ui_prompt(const ProgressPrompt* prompt, int32_t* selection, const char** text);
// The kind while shown, else 0.
int32_t vask_progress_ui_kind(const ProgressPrompt* prompt);
