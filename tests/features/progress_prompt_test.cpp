// The progress prompt's state machine as one frame table (routine calls and
// menu bits in; owns, Start, confirm and what the prompt reports out), with
// the cases of its edge list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/features/progress_ui.h"

namespace {

enum : int32_t {
  UP = PROGRESS_MENU_UP,
  DOWN = PROGRESS_MENU_DOWN,
  AC = PROGRESS_MENU_CONFIRM,
  START = PROGRESS_MENU_START,
  OTHER = PROGRESS_MENU_OTHER,
};

// One frame: routines called before it (pc, flag), the menu bits, and what
// comes out. shown -1: the prompt is hidden; else the selection it shows.
struct Step {
  std::vector<std::pair<uint32_t, int32_t>> before;
  int32_t bits;
  int32_t owns, start, confirm;
  int32_t shown;
  const char* text;  // checked while shown
  int32_t kind;
};

void run(const char* name, const std::vector<Step>& steps, void (*saved)(ProgressPrompt*, size_t) = nullptr) {
  ProgressPrompt p;
  vask_progress_ui_reset(&p);
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    for (auto [pc, flag] : s.before) vask_progress_ui_before(&p, pc, flag);
    int32_t owns = -1, start = -1;
    const int confirm = vask_progress_ui_frame(&p, s.bits, &owns, &start);
    if (saved) saved(&p, i);
    int32_t selection = -1;
    const char* text = nullptr;
    const int shown = vask_progress_ui_prompt(&p, &selection, &text);
    SCOPED_TRACE(std::string(name) + " frame " + std::to_string(i));
    EXPECT_EQ(owns, s.owns);
    EXPECT_EQ(start, s.start);
    EXPECT_EQ(confirm, s.confirm);
    EXPECT_EQ(shown ? selection : -1, s.shown);
    if (shown) {
      EXPECT_STREQ(text, s.text);
    }
    EXPECT_EQ(vask_progress_ui_kind(&p), s.kind);
  }
}

constexpr uint32_t SHOWN = 0x01BECC, SHOW = 0x01BD6C, LEAVE = 0x01BD7C, ENDING = 0x028F1A;

TEST(ProgressPrompt, HeldButtonWaitsForRelease) {
  run("held", {
                  {{{SHOWN, 1}}, AC, 1, 0, 0, -1, "", 0},    // armed: input withheld before it shows
                  {{{SHOW, 1}}, AC, 1, 0, 0, 0, "", 1},      // shown while A is still held
                  {{}, AC | DOWN, 1, 0, 0, 0, "", 1},        // nothing until all are released
                  {{}, 0, 1, 0, 0, 0, "", 1},                // released
                  {{}, DOWN, 1, 0, 0, 1, "", 1},             // now a new Down counts
                  {{}, DOWN, 1, 0, 0, 1, "", 1},             // held: no new press
                  {{}, DOWN | UP, 1, 0, 0, 0, "", 1},        // Up added while Down is held: Up alone is new
              });
}

TEST(ProgressPrompt, UpAndDownTogetherKeepTheSelection) {
  run("both", {
                  {{{SHOWN, 1}, {SHOW, 1}}, 0, 1, 0, 0, 0, "", 1},
                  {{}, DOWN, 1, 0, 0, 1, "", 1},
                  {{}, 0, 1, 0, 0, 1, "", 1},
                  {{}, UP | DOWN, 1, 0, 0, 1, "", 1},
                  {{}, 0, 1, 0, 0, 1, "", 1},
                  {{}, UP | OTHER, 1, 0, 0, 0, "", 1},
              });
}

TEST(ProgressPrompt, StartConfirmsOnlyThePasswordPrompt) {
  run("start saves", {
                         {{{SHOWN, 1}, {SHOW, 1}}, 0, 1, 0, 0, 0, "", 1},
                         {{}, DOWN, 1, 0, 0, 1, "", 1},
                         {{}, START, 1, 0, 1, 1, "", 1},
                     });
  run("ending", {
                    {{{ENDING, 1}}, 0, 1, 0, 0, 1, "", 2},
                    {{}, START, 1, 0, 0, 1, "", 2},
                    {{}, OTHER | UP, 1, 0, 0, 1, "", 2},
                    {{}, AC, 1, 0, 1, 1, "", 2},
                    {{}, AC, 1, 0, 0, 1, "", 2},  // held: once
                    {{}, 0, 1, 0, 0, 1, "", 2},
                    {{}, AC, 1, 0, 1, 1, "", 2},  // each press saves once more
                    {{{0x028F2E, 0}}, AC, 0, 0, 0, -1, "", 0},
                });
}

TEST(ProgressPrompt, ContinueGivesStartThreeFramesThenLatches) {
  run("continue", {
                      {{{SHOWN, 1}, {SHOW, 1}}, 0, 1, 0, 0, 0, "", 1},
                      {{}, AC, 1, 1, 0, 0, "CONTINUING", 1},        // the confirming frame
                      {{}, AC | UP, 1, 1, 0, 0, "CONTINUING", 1},   // Start, nothing else
                      {{}, DOWN, 1, 1, 0, 0, "CONTINUING", 1},
                      {{}, AC, 1, 0, 0, 0, "CONTINUING", 1},        // the game still sees nothing
                      {{}, 0, 1, 0, 0, 0, "CONTINUING", 1},
                      {{{SHOW, 1}}, START, 1, 0, 0, 0, "CONTINUING", 1},  // showing again changes nothing
                      {{{LEAVE, 0}}, AC, 0, 0, 0, 0, "CONTINUING", 1},    // the game has its input back
                      {{{LEAVE, 0}}, AC, 0, 0, 0, 0, "CONTINUING", 1},
                      {{{0x001950, 0}}, AC, 0, 0, 0, -1, "", 0},          // a clearing routine
                  });
}

TEST(ProgressPrompt, FlagClearNeverShows) {
  run("invalid", {
                     {{{SHOWN, 0}}, AC, 0, 0, 0, -1, "", 0},
                     {{{SHOW, 0}}, AC, 0, 0, 0, -1, "", 0},
                     {{{SHOW, 1}}, AC, 0, 0, 0, -1, "", 0},  // not armed: nothing
                     {{{ENDING, 0}}, AC, 0, 0, 0, -1, "", 0},
                 });
  run("armed then cleared", {
                                {{{SHOWN, 1}}, 0, 1, 0, 0, -1, "", 0},
                                {{{SHOW, 0}}, 0, 0, 0, 0, -1, "", 0},
                            });
}

TEST(ProgressPrompt, LeavingWithoutContinuingHidesIt) {
  run("leave", {
                   {{{SHOWN, 1}, {SHOW, 1}}, 0, 1, 0, 0, 0, "", 1},
                   {{{LEAVE, 0}}, 0, 0, 0, 0, 0, "CONTINUING", 1},  // it was visible: latched
               });
  run("leave unseen", {
                          {{{SHOWN, 1}}, 0, 1, 0, 0, -1, "", 0},
                          {{{LEAVE, 0}}, 0, 0, 0, 0, -1, "", 0},
                      });
}

TEST(ProgressPrompt, FailedSaveShowsAndStaysOpen) {
  static const int kOk[] = {-1, -1, 0, -1, 1};
  run("save",
      {
          {{{SHOWN, 1}, {SHOW, 1}}, 0, 1, 0, 0, 0, "", 1},
          {{}, DOWN, 1, 0, 0, 1, "", 1},
          {{}, AC, 1, 0, 1, 1, "SAVE FAILED", 1},
          {{}, 0, 1, 0, 0, 1, "SAVE FAILED", 1},
          {{}, AC, 1, 0, 1, 1, "PROGRESS SAVED", 1},
          {{}, UP, 1, 0, 0, 0, "PROGRESS SAVED", 1},
          {{}, 0, 1, 0, 0, 0, "PROGRESS SAVED", 1},
          {{}, START, 1, 1, 0, 0, "CONTINUING", 1},
          {{{SHOWN, 1}}, 0, 1, 0, 0, -1, "", 0},  // a new password screen clears the text
      },
      [](ProgressPrompt* p, size_t frame) {
        if (frame < 5 && kOk[frame] >= 0) vask_progress_ui_saved(p, kOk[frame]);
      });
}

TEST(ProgressPrompt, EveryClearingRoutineHidesTheEnding) {
  for (uint32_t pc : {0x001950u, 0x001A14u, 0x01C5A4u, 0x01C9CEu, 0x01CAF6u, 0x01CB0Cu, 0x01D7B6u, 0x028F2Eu}) {
    ProgressPrompt p;
    vask_progress_ui_reset(&p);
    vask_progress_ui_before(&p, ENDING, 1);
    vask_progress_ui_before(&p, pc - 2, 0);  // a neighbour does nothing
    ASSERT_EQ(vask_progress_ui_kind(&p), 2) << std::hex << pc;
    vask_progress_ui_before(&p, pc, 0);
    EXPECT_EQ(vask_progress_ui_kind(&p), 0) << std::hex << pc;
    EXPECT_EQ(vask_progress_ui_prompt(&p, nullptr, nullptr), 0);
  }
}

}  // namespace
