// local_states: the open modal's selection (move, the selected slot) and its
// acceptance: the slot menu loads the selected slot's state file; the rewind
// view restores the selected snapshot.
#include <cstdio>

#include "runtime/host/runner_state_file.h"
#include "runtime/state/local_states.h"
#include "runtime/state/local_states_internal.h"

int genesis_local_states_open_rewind(void) { return 0; }

void genesis_local_states_move(int delta) {
  LocalStates& m = g_local_states;
  if (m.mode != LOCAL_STATES_MENU) return;
  const int to = m.selected + delta;
  m.selected = to < 0 ? 0 : to > LOCAL_STATES_SLOTS - 1 ? LOCAL_STATES_SLOTS - 1 : to;
}

int genesis_local_states_selected_slot(void) { return g_local_states.selected + 1; }

int genesis_local_states_accept(void) {
  LocalStates& m = g_local_states;
  if (m.mode != LOCAL_STATES_MENU || m.selected < 0 || m.selected >= LOCAL_STATES_SLOTS) return 0;
  if (!m.slots[m.selected].exists) return 0;
  char path[LOCAL_STATES_PATH_MAX];
  if (!local_states_slot_path(m.selected + 1, path, sizeof path)) return 0;
  if (!runner_load_state_file(path)) {
    snprintf(m.status, sizeof m.status, "LOAD FAILED");
    return 0;
  }
  m.mode = LOCAL_STATES_CLOSED;
  m.selected = 0;
  return 1;
}
