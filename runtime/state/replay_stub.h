// Stand-in for the feedback replay module's two blob notices; the replay
// module replaces this header and its .cpp.
#pragma once

#include <cstdint>

// A tracked blob was saved: the new riziderazu number, 0 while no replay records.
uint64_t genesis_replay_snapshot_saved(void);
// A blob stamped with riziderazu number n (0: none) was loaded.
void genesis_replay_snapshot_loaded(uint64_t n);
