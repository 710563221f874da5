// Stand-ins until the command server, the feedback replay, the probe and save
// slots land: nothing is served, recorded or captured; the calls the
// runner's shutdown makes are journaled.
#include "runtime/state/state_stub.h"

#include "runtime/state/stub_journal.h"

void cmd_server_owner_review_init(const char*) {}
int cmd_server_is_paused(void) { return 0; }
int cmd_server_init(int) {
  stub_journal_note("cmd_server_init");
  return 1;
}
void cmd_server_shutdown(void) { stub_journal_note("cmd_server_shutdown"); }
int cmd_server_mem_write_log_start_ranges(const uint32_t*, const uint32_t*, int, int, const char*) { return 0; }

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
