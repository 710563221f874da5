// The progress prompt: the routine hook and the frame step.
#include "games/features/progress_ui.h"

namespace {

// The watched game-1 routines.
enum : uint32_t {
  PC_PASSWORD_SHOWN = 0x01BECC,  // the password screen's password is detected here
  PC_PROMPT_SHOW = 0x01BD6C,
  PC_PROMPT_LEAVE = 0x01BD7C,
  PC_ENDING_SHOWN = 0x028F1A,  // the password after the last Hard stage
};

// Routines that leave the password screen and the ending behind.
constexpr uint32_t kClearing[] = {0x001950, 0x001A14, 0x01C5A4, 0x01C9CE, 0x01CAF6, 0x01CB0C, 0x01D7B6, 0x028F2E};

// The confirming frame itself also presses Start, which makes the third.
constexpr int32_t CONTINUE_START_FRAMES = 2;  // after the confirming frame: three frames of Start
constexpr int32_t CONTINUE_FRAMES_MAX = 6;

}  // namespace

void vask_progress_ui_reset(ProgressPrompt* p) {
  if (!p) return;
  *p = ProgressPrompt{};
  p->text = "";
}

void vask_progress_ui_before(ProgressPrompt* p, uint32_t pc, int32_t flag) {
  if (!p) return;
  switch (pc) {
    case PC_PASSWORD_SHOWN:
      p->continuing = p->continue_frames = p->latched = 0;
      p->text = "";
      p->kind = PROGRESS_PROMPT_PASSWORD;
      // Arming already withholds the pad in the frame step, before the show routine makes the
      // prompt visible, so presses in between do not reach the game.
      p->armed = flag ? 1 : 0;
      p->visible = p->selection = p->released = p->previous = 0;
      return;
    case PC_PROMPT_SHOW:
      if (!p->armed) return;
      if (!flag) {
        vask_progress_ui_reset(p);
      } else if (!p->visible) {
        // Done on the first pass only, so a repeated show routine keeps the player's selection and
        // release state.
        p->visible = 1;
        p->selection = p->released = p->previous = 0;
      }
      return;
    case PC_PROMPT_LEAVE:
      // The latch is taken before visible is cleared; a second pass then finds visible 0 and keeps
      // the earlier latch.
      if (!p->latched) p->latched = p->visible;
      p->armed = p->visible = 0;
      return;
    case PC_ENDING_SHOWN:
      vask_progress_ui_reset(p);
      if (flag) {
        p->kind = PROGRESS_PROMPT_ENDING;
        p->visible = 1;
        p->selection = 1;
      }
      return;
    default:
      for (uint32_t c : kClearing)
        if (c == pc) vask_progress_ui_reset(p);
      return;
  }
}

int vask_progress_ui_frame(ProgressPrompt* p, int32_t bits, int32_t* owns_input, int32_t* press_start) {
  int32_t owns = 0, start = 0, saved = 0;
  if (p && (p->armed || p->visible)) owns = 1;
  if (p && p->visible) {
    if (p->continuing) {
      // The confirming frame sets the counter to 1; the next two frames see 1 and 2 and press
      // Start again, and the one after sees 3 and stops. The counter then climbs to 6 and stays
      // there while the prompt is up.
      if (p->continue_frames <= CONTINUE_START_FRAMES) start = 1;
      if (p->continue_frames < CONTINUE_FRAMES_MAX) ++p->continue_frames;
    } else {
      // Bits down now but not last frame: previous 0x04 and bits 0x05 give 0x01, so a held button
      // acts once.
      const int32_t fresh = bits & ~p->previous;
      p->previous = bits;
      // One frame with no bits must come first, so a button still held from the earlier screen
      // cannot confirm.
      if (!p->released) {
        if (bits == 0) p->released = 1;
      } else if (p->kind == PROGRESS_PROMPT_ENDING) {
        saved = (fresh & PROGRESS_MENU_CONFIRM) ? 1 : 0;
      } else {
        // Up and Down together give 0x03, which equals neither, so the selection stays. A move
        // counts before a confirm in the same frame: Down with A saves.
        const int32_t moves = fresh & (PROGRESS_MENU_UP | PROGRESS_MENU_DOWN);
        if (moves == PROGRESS_MENU_UP) p->selection = 0;
        if (moves == PROGRESS_MENU_DOWN) p->selection = 1;
        if (fresh & (PROGRESS_MENU_CONFIRM | PROGRESS_MENU_START)) {
          if (p->selection == 1) {
            saved = 1;
          } else {
            p->continuing = 1;
            p->continue_frames = 1;
            start = 1;
          }
        }
      }
    }
  }
  if (owns_input) *owns_input = owns;
  if (press_start) *press_start = start;
  return saved;
}

void vask_progress_ui_saved(ProgressPrompt* p, int32_t ok) {
  if (p && p->visible && !p->continuing) p->text = ok ? "PROGRESS SAVED" : "SAVE FAILED";
}

int vask_progress_ui_prompt(const ProgressPrompt* p, int32_t* selection, const char** text) {
  if (!p) return 0;
  if (selection) *selection = p->selection;
  if (text) *text = p->continuing || p->latched ? "CONTINUING" : (p->text ? p->text : "");
  return p->visible || p->latched;
}

int32_t vask_progress_ui_kind(const ProgressPrompt* p) { return p && (p->visible || p->latched) ? p->kind : 0; }
