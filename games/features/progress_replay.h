// Password-screen replay: a saved level is loaded by letting the game's own
// password screen accept the saved password. Holds one requested row; at the
// moment the game reads the entered password it writes the saved code into
// work RAM (game 1 also presses the confirm button for it), then follows the
// game's own checks until the level starts, a check fails, an exit routine
// runs or 1800 frames pass. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "games/features/progress_file.h"

// States 1-4 run; 0, 5, 6 and 7 are final until the next request.
enum ProgressReplayState : int32_t {
  PROGRESS_REPLAY_IDLE = 0,        // nothing requested
  PROGRESS_REPLAY_REQUESTED = 1,   // waiting for the password screen
  PROGRESS_REPLAY_CONFIRMING = 2,  // code written, game 1's confirm pending
  PROGRESS_REPLAY_VALIDATING = 3,  // the game is checking the code
  PROGRESS_REPLAY_ACCEPTED = 4,    // the game accepted the code
  PROGRESS_REPLAY_STARTED = 5,     // the level started
  PROGRESS_REPLAY_STOPPED = 6,     // rejected, mismatch or time-out
  PROGRESS_REPLAY_CANCELED = 7,
};

struct ProgressReplay {
  uint32_t game;         // 1 or 2
  const uint8_t* image;  // ROM image; borrowed
  uint64_t image_size;
  ProgressEntry requested;
  int32_t state;
  uint32_t frames;       // frame steps since the request
  uint32_t press_count;  // game 1: frames of the button sequence since the code was written
  uint32_t button_mask;  // game 1: the confirm button, bit 0 A, bit 1 B, bit 2 C
  int32_t written;       // the code is in the game's RAM
};

// Game 1 or 2 and an image; clears the record (state 0). 1 or 0.
int vask_progress_replay_init(ProgressReplay* replay, uint32_t game, const uint8_t* image, uint64_t size);
// Requests a row valid for the image (value kept): state 1 from any state.
// 0 for a refused row, with nothing changed.
int vask_progress_replay_request(ProgressReplay* replay, const ProgressEntry* row);
// State 7, no button, from any state.
void vask_progress_replay_cancel(ProgressReplay* replay);
// The hook before the guest instruction at pc, after the detection hook; acts
// in states 1-4 only. ram: the 64 KiB work RAM from $FF0000 (guest byte
// order); d, a: D0-D7 and A0-A7 of the guest. Writes fixed work-RAM addresses
// and the low words of D2, D3 and D4 only.
void vask_progress_replay_before(ProgressReplay* replay, uint32_t pc, uint8_t* ram, size_t ram_size, uint32_t* d,
                                 uint32_t* a);
// The frame step of port 0's pad: *override 1 while the replay owns the pad,
// *buttons its buttons (bit 0 A, bit 1 B, bit 2 C). Both start at 0.
void vask_progress_replay_frame(ProgressReplay* replay, int* override, uint32_t* buttons);
// The text of the current state, for the Extras screen.
const char* vask_progress_replay_status_text(const ProgressReplay* replay);
