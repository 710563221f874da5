// The descriptor and input-script fakes the input tests run against: each
// hook the frame input and the controllers call goes through a switch the
// case sets, and is counted.
#pragma once

#include <cstdint>
#include <vector>

typedef struct _SDL_GameController SDL_GameController;

struct InputTestHooks {
  // The controller hooks go to the controller profiles (vask_controller_*).
  bool profiles = false;
  // Otherwise controller_mask returns mask | mask_extra.
  uint16_t mask_extra = 0;
  // game_input_filter answers 0 for this port (-1: none) and bits otherwise.
  int silence_port = -1;
  std::vector<int> prepared;  // controller_prepare's device indices
  std::vector<int> removed;   // controller_removed's slots
  int filter_calls = 0;
};

struct FakeInputScript {
  int active = 0;
  uint8_t mask[6] = {};
  int used[6] = {};
};

extern InputTestHooks g_input_hooks;
extern FakeInputScript g_fake_script;

// Clears both records.
void input_test_reset(void);
