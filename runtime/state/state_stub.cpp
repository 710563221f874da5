// Stand-ins until the probe and save slots land: nothing is probed or
// captured; the calls the tests follow are journaled.
#include "runtime/state/state_stub.h"

#include "runtime/state/stub_journal.h"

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
int genesis_local_states_is_open(void) { return 0; }
void genesis_local_states_move(int) {}
void genesis_local_states_cancel(void) {}
int genesis_local_states_accept(void) { return 0; }
int genesis_local_states_save(void) { return 0; }
int genesis_local_states_overlay(const uint32_t**, int*, int*) { return 0; }
void genesis_local_states_slot_saved(int) { stub_journal_note("genesis_local_states_slot_saved"); }
void genesis_local_states_note_frame(const uint32_t*, int, int, int) {}
void genesis_local_states_clear(void) {}
void genesis_local_states_save_started(const char*) {}
void genesis_local_states_save_finished(const char*, int) {}
