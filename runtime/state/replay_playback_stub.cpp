// Stand-in for replay playback until it lands: a replay path is refused at
// the first call (the runner then ends with "[feedback-replay] cannot restore
// recorded mods" and exit code 1), so nothing ever plays.
#include "runtime/state/diagnostic_replay_internal.h"

int replay_play_mods(const FerroxLauncherCModProvider*, const char*) { return 0; }

int replay_play_init(const char*, const char*, uint32_t, uint64_t, const uint8_t*, uint64_t, int, ReplayViewHook) {
  return 0;
}

int replay_play_begin(SimInput*) { return 1; }

void replay_play_end(void) {}

void replay_play_shutdown(void) {}

int genesis_replay_playing(void) { return g_replay_module.playing; }

int genesis_replay_finished(void) { return g_replay_module.finished; }

int genesis_replay_boot_sram(const char*, uint8_t*, uint32_t, int32_t*) { return 0; }

void genesis_replay_viewport(int32_t*, int32_t*) {}
