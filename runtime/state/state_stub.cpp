// Stand-ins until the feedback replay, the probe and save slots land:
// nothing is recorded, played or captured; the calls the tests follow are
// journaled.
#include "runtime/state/state_stub.h"

#include "runtime/state/stub_journal.h"

int genesis_replay_mods(const FerroxLauncherCModProvider*, const char*) { return 1; }
int genesis_replay_init(const char*, const char*, uint32_t, uint32_t, const uint8_t*, size_t, int, const char*,
                        ReplayViewHook) {
  return 1;
}
int genesis_replay_begin(SimInput*) { return 1; }
void genesis_replay_end(void) {}
void genesis_replay_shutdown(void) { stub_journal_note("genesis_replay_shutdown"); }
int genesis_replay_failed(void) { return 0; }
int genesis_replay_finished(void) { return 0; }
int genesis_replay_playing(void) { return 0; }
void genesis_replay_viewport(int32_t*, int32_t*) {}
int genesis_replay_boot_sram(const char*, uint8_t*, uint32_t, int32_t*) { return 0; }
void genesis_replay_sram_flushed(void) {}
void genesis_replay_file_loaded(const char*) {}
void genesis_replay_save_requested(void) {}
// No replay records: saves carry no riziderazu number, loads are not noted.
uint64_t genesis_replay_snapshot_saved(void) { return 0; }
void genesis_replay_snapshot_loaded(uint64_t) {}

void rb_probe_set_resim_hooks(const SimStepHooks*) {}
int rb_probe_armed(void) { return 0; }
void rb_probe_pre_tick(void) {}
void rb_probe_post_tick(void) {}

void genesis_local_states_configure(const char*, int, int, int) {}
void genesis_local_states_shutdown(void) { stub_journal_note("genesis_local_states_shutdown"); }
int genesis_local_states_open_rewind(void) {
  stub_journal_note("genesis_local_states_open_rewind");
  return 0;
}
int genesis_local_states_open_menu(void) {
  stub_journal_note("genesis_local_states_open_menu");
  return 0;
}
void genesis_local_states_slot_saved(int) { stub_journal_note("genesis_local_states_slot_saved"); }
void genesis_local_states_note_frame(const uint32_t*, int, int, int) {}
void genesis_local_states_clear(void) {}
void genesis_local_states_save_started(const char*) {}
void genesis_local_states_save_finished(const char*, int) {}
