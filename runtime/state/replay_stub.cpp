// Stand-in until the feedback replay recorder lands: no replay ever records,
// so saves carry no riziderazu number and loads are not noted.
#include "runtime/state/replay_stub.h"

uint64_t genesis_replay_snapshot_saved(void) { return 0; }

void genesis_replay_snapshot_loaded(uint64_t) {}
