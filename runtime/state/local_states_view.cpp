// local_states: the open modal's selection (move, the selected slot) and its
// acceptance: the slot menu loads the selected slot's state file; the rewind
// view restores the selected snapshot.
#include <cstdio>
#include <cstdlib>

#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/runner_state_file.h"
#include "runtime/state/local_states.h"
#include "runtime/state/local_states_internal.h"
#include "runtime/state/rb_state.h"
#include "runtime/state/rbe_snap_ring.h"

namespace {

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// The snapshot of age selected restored; the newer history dropped.
int accept_rewind(void) {
  LocalStates& m = g_local_states;
  const int age = m.selected;
  // Within this range local_states_rewind_entry cannot return null, so e is used below without a
  // check.
  if (age < 0 || m.count == 0 || age >= m.count) return 0;
  RewindEntry* e = local_states_rewind_entry(age);
  size_t size = 0;
  const void* blob = rbe_snap_ring_peek(m.ring, uint32_t(e->tick), &size);
  // A refused load returns before any bookkeeping changes, so the history and the open view stay
  // as they were.
  if (!blob || !genesis_rb_load(blob, size)) return 0;
  if (g_game_spec.after_restore) g_game_spec.after_restore();
  if (g_game_spec.video && g_game_spec.video->state_restored) g_game_spec.video->state_restored();
  rbe_snap_ring_drop_after(m.ring, uint32_t(e->tick));
  // This must run before count and head change, because local_states_rewind_entry finds entries
  // through both. Zeroed sizes keep forget_entry from subtracting the same bytes again when a
  // later capture reuses the entry.
  for (int a = age - 1; a >= 0; --a) {
    RewindEntry* newer = local_states_rewind_entry(a);
    m.history_bytes -= size_t(newer->snapshot_bytes + newer->presentation_bytes);
    free(newer->presentation);
    newer->presentation = nullptr;
    newer->snapshot_bytes = 0;
    newer->presentation_bytes = 0;
  }
  // The next capture takes the number after the restored one, now free.
  m.tick = uint32_t(e->tick);
  m.count -= age;
  m.cadence = 0;
  // Steps back over the dropped entries, so the restored one becomes age 0: with depth 8, head 1
  // and age 3 the head becomes 6, and the restored entry is 5.
  m.head = (m.head - age + m.depth) % m.depth;
  m.mode = LOCAL_STATES_CLOSED;
  m.selected = 0;
  return 1;
}

}  // namespace

int genesis_local_states_open_rewind(void) {
  LocalStates& m = g_local_states;
  if (!m.ring || m.count < 2 || m.mode != LOCAL_STATES_CLOSED) return 0;
  m.selected = 0;
  m.mode = LOCAL_STATES_REWIND;
  return 1;
}

// Tests the same conditions as genesis_local_states_open_rewind; when several hold, the first in
// this order is reported.
int genesis_local_states_rewind_refusal(void) {
  const LocalStates& m = g_local_states;
  if (!m.ring) return 1;
  if (m.count < 2) return 2;
  return m.mode != LOCAL_STATES_CLOSED ? 3 : 0;
}

double genesis_local_states_rewind_seconds_back(void) {
  const LocalStates& m = g_local_states;
  return m.mode == LOCAL_STATES_REWIND ? double(m.selected) * double(m.interval) / 60.0 : 0.0;
}

void genesis_local_states_move(int delta) {
  LocalStates& m = g_local_states;
  if (m.mode == LOCAL_STATES_MENU) m.selected = clamp(m.selected + delta, 0, LOCAL_STATES_SLOTS - 1);
  // The view counts ages: left (-1) is one snapshot older.
  if (m.mode == LOCAL_STATES_REWIND) m.selected = clamp(m.selected - delta, 0, m.count - 1);
}

// In the rewind view this is the selected age plus 1; with no modal open it is 1.
int genesis_local_states_selected_slot(void) { return g_local_states.selected + 1; }

int genesis_local_states_accept(void) {
  LocalStates& m = g_local_states;
  if (m.mode == LOCAL_STATES_REWIND) return accept_rewind();
  if (m.mode != LOCAL_STATES_MENU || m.selected < 0 || m.selected >= LOCAL_STATES_SLOTS) return 0;
  // Presence is as of the last rescan, not checked on disk now; a file gone since then is left to
  // the load below to report.
  if (!m.slots[m.selected].exists) return 0;
  char path[LOCAL_STATES_PATH_MAX];
  if (!local_states_slot_path(m.selected + 1, path, sizeof path)) return 0;
  if (!runner_load_state_file(path)) {
    snprintf(m.status, sizeof m.status, "LOAD FAILED");
    return 0;
  }
  // Reached only after a successful load; a failed one keeps the menu open on the same slot.
  m.mode = LOCAL_STATES_CLOSED;
  m.selected = 0;
  return 1;
}
