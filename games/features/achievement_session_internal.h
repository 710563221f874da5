// What only the achievement session and its tests need: the two run queries
// it asks at a watched program counter, and the watched set.
#pragma once

#include <cstdint>

namespace vask_achievement_session {

enum : uint32_t { WATCHED_COUNT = 23 };

// Both games' watched program counters, ascending.
extern const uint32_t watched[WATCHED_COUNT];

// input_script_active and genesis_replay_playing unless a test sets its own.
extern int (*script_active)(void);
extern int (*replay_playing)(void);

}  // namespace vask_achievement_session
