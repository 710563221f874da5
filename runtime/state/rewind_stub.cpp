// Stand-in for the rewind view until the rewind history lands: the view never
// opens, so nothing is selected or restored. Alone in its file so that a test
// can put a view of its own in its place.
#include "runtime/state/state_stub.h"
#include "runtime/state/stub_journal.h"

int genesis_local_states_open_rewind(void) {
  stub_journal_note("genesis_local_states_open_rewind");
  return 0;
}
void genesis_local_states_move(int) {}
int genesis_local_states_selected_slot(void) { return 0; }
int genesis_local_states_accept(void) { return 0; }
