// Stand-ins until the feedback replay, the probe, save slots and input
// scripts land: nothing is recorded, captured or scripted; the calls the
// runner's shutdown makes are journaled.
#include "runtime/state/state_stub.h"

#include "runtime/state/stub_journal.h"

int genesis_replay_mods(const FerroxLauncherCModProvider*, const char*) { return 1; }
int genesis_replay_init(const char*, const char*, uint32_t, uint32_t, const uint8_t*, size_t, int, const char*,
                        const ReplayDisplayPolicy*) {
  return 1;
}
void genesis_replay_shutdown(void) { stub_journal_note("genesis_replay_shutdown"); }
int genesis_replay_failed(void) { return 0; }
int genesis_replay_finished(void) { return 0; }
int genesis_replay_playing(void) { return 0; }
int genesis_replay_boot_sram(const char*, uint8_t*, uint32_t, int32_t*) { return 0; }
void genesis_replay_sram_flushed(void) {}
void genesis_replay_file_loaded(const char*) {}
void genesis_replay_save_requested(void) {}

void rb_probe_set_resim_hooks(const SimStepHooks*) {}

void genesis_local_states_configure(const char*, int, int, int) {}
void genesis_local_states_shutdown(void) { stub_journal_note("genesis_local_states_shutdown"); }
void genesis_local_states_clear(void) {}
void genesis_local_states_save_started(const char*) {}
void genesis_local_states_save_finished(const char*, int) {}

int input_script_load(const char*) { return 0; }
int input_script_active(void) { return 0; }
uint8_t input_script_player_mask(int) { return 0; }
int input_script_player_used(int) { return 0; }
