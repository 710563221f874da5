// Stand-in for the save-slot module's side of the save-state modal until save
// slots land: no modal is ever open, so there is nothing to close, save or
// show. Alone in its file (like the rewind view's, rewind_stub.cpp) so that a
// test can link a scripted module of its own.
#include "runtime/state/state_stub.h"

int genesis_local_states_is_open(void) { return 0; }
void genesis_local_states_cancel(void) {}
int genesis_local_states_save(void) { return 0; }
int genesis_local_states_overlay(const uint32_t**, int*, int*) { return 0; }
