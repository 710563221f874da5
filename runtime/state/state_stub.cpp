// Stand-ins until save slots land: nothing is captured; the calls the tests
// follow are journaled. (The rewind view's: rewind_stub.cpp.)
#include "runtime/state/state_stub.h"

#include "runtime/state/stub_journal.h"

void genesis_local_states_configure(const char*, int, int, int) {}
void genesis_local_states_shutdown(void) { stub_journal_note("genesis_local_states_shutdown"); }
int genesis_local_states_open_menu(void) {
  stub_journal_note("genesis_local_states_open_menu");
  return 0;
}
void genesis_local_states_slot_saved(int) { stub_journal_note("genesis_local_states_slot_saved"); }
void genesis_local_states_note_frame(const uint32_t*, int, int, int) {}
void genesis_local_states_clear(void) {}
void genesis_local_states_save_started(const char*) {}
void genesis_local_states_save_finished(const char*, int) {}
