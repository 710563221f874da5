// Stand-ins until the command server, the probe, save slots and input
// scripts land: nothing is served, captured or scripted; the calls the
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
