// What only the progress runtime and its tests need: the module state, the
// watched-PC test and the level provider's callbacks.
#pragma once

#include <cstdint>

#include "games/features/extras_ui.h"
#include "games/features/progress_file.h"
#include "games/features/progress_replay.h"
#include "games/features/progress_session.h"
#include "games/features/progress_ui.h"

namespace vask_progress_runtime {

enum : uint32_t {
  STATUS_BYTES = 128,
  FOLDER_BYTES = 1800,
  PATH_BYTES = 2048,
  TITLE_BYTES = 80,
  DETAIL_BYTES = 120,
  CANCEL_AFTER_MAX = 1800,
  LEVEL_INDEX_MAX = 96,
  PROVIDER_INDEX_LIMIT = 256,
  SAVE_TEST_WIDTH = 640,
  SAVE_TEST_HEIGHT = 360,
};

// Game-1 achievements behind the session's unlock flags, bit 0 first.
constexpr uint32_t kUnlockAchievements[4] = {183310, 183264, 183282, 183302};

struct State {
  int32_t ready;
  ProgressStore store;
  ProgressSession session;
  ProgressReplay replay;
  ProgressPrompt prompt;
  char status[STATUS_BYTES];
  int32_t navigation_requested;
  const char* const* kd1_hashes;
  uint64_t kd1_hash_count;
  char folder[FOLDER_BYTES];
  char path[PATH_BYTES];
  char title[TITLE_BYTES];
  char detail[DETAIL_BYTES];
  int32_t trace_progress;
  int32_t save_test_mode;  // 0 off, 1 "save", 2 "reload", 3 "empty"
  int32_t save_test_done;
  int32_t save_test_pending;
  int32_t test_index;  // -1: off
  int32_t test_queued;
  int32_t test_cancel_after;
  int32_t test_queue_title;
  // The start could not load the saved progress: this status text, and
  // saving is off until the next start (the file is never replaced); null
  // while saving is on.
  const char* load_failure;
  // A load failure was shown as a toast since the settings were loaded.
  int32_t load_failure_told;
};

const State& state(void);

// 1 when pc is one of the 25 watched addresses of either game; game (1 or 2)
// gets the game it belongs to.
int watched(uint32_t pc, int32_t* game);

// The per-instruction hook past the block test: a watched address of the
// running game, while started.
void watched_before(uint32_t pc, uint8_t* ram, uint32_t ram_size, uint32_t* d, uint32_t* a);

// The level provider handed to Extras.
uint64_t level_count(void* user, int32_t game);
int level_item(void* user, int32_t game, uint32_t index, ExtrasLevelRow* row);
int level_launch(void* user, int32_t game, uint32_t index);

}  // namespace vask_progress_runtime
