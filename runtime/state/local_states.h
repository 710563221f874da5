// Save-state slots and the rewind history (module local_states): nine slot
// files with thumbnails and a 3 x 3 slot menu, a bounded history of machine
// snapshots taken every few frames with a rewind view, and the 640 x 448
// modal picture both share. The state files themselves are the runner's
// (runner_save_state_file / runner_load_state_file); thumbnails are stored
// beside them (layout in local_states.md). Main thread, between frames.
//
// Functions, by file:
//   local_states.cpp        configure, shutdown, clear, note_frame, open_menu,
//                           slot_saved, quick_save, save_started /
//                           save_finished,
//                           history_bytes; the slot files and thumbnails
//   local_states_view.cpp   open_rewind, move, selected_slot, accept
//   local_states_modal.cpp  is_open, cancel, save, overlay (both pictures)
// The view's and the modal's files stand alone so that a test can link
// scripted versions of their functions in their place.
#pragma once

#include <cstddef>
#include <cstdint>

// Once at start-up: slot files under prefix (concatenated as given: it ends
// in a separator or is empty), rewind on or off with its history depth and
// capture interval in frames (clamped; environment overrides).
void genesis_local_states_configure(const char* prefix, int enabled, int depth, int interval);
// Frees the history and closes any modal (at exit).
void genesis_local_states_shutdown(void);
// Open the rewind view or the slot menu: 1, or 0 when refused (a modal is
// open; for rewind also: off, or fewer than two snapshots; for the menu
// also: the running game refuses save states, runner_state_refusal).
int genesis_local_states_open_rewind(void);
int genesis_local_states_open_menu(void);
// Why the rewind view would not open now: 0 it would, 1 rewind is off, 2
// fewer than two snapshots are kept yet, 3 a modal is open.
int genesis_local_states_rewind_refusal(void);
// In the rewind view: how far back the selected snapshot lies, in seconds
// (the view's own figure: age x interval / 60); 0 otherwise.
double genesis_local_states_rewind_seconds_back(void);
// The open modal's mode: 0 none, 1 the rewind view, 2 the slot menu.
int genesis_local_states_is_open(void);
// Moves the selection by delta (menu: slots, clamped 0..8; rewind: -1 one
// snapshot older, +1 newer); the selection + 1; accept: loads the selected
// slot or restores the selected snapshot, 1 when the machine now runs from
// it (the modal closes).
void genesis_local_states_move(int delta);
int genesis_local_states_selected_slot(void);
int genesis_local_states_accept(void);
// Closes the open modal.
void genesis_local_states_cancel(void);
// Slot menu only: saves into the selected slot with its thumbnail. 1 when
// saved (or a deferred save started).
int genesis_local_states_save(void);
// The open modal's picture (ARGB, 640 x 448), redrawn: 1, or 0 when none is open.
int genesis_local_states_overlay(const uint32_t** pixels, int* width, int* height);
// Slot 1..9 was saved by key: its thumbnail from the live picture.
void genesis_local_states_slot_saved(int slot);
// Saves the machine into slot 1..9 (a quick save by key) with the live
// picture as its thumbnail: the thumbnail is staged first and moved into
// place after the state file's replace, which commits the save. 1 when the
// state was saved.
int genesis_local_states_quick_save(int slot);
// The presented picture (pitch in pixels), after every frame with the in-game
// menu closed: the live thumbnail and, every interval frames, a snapshot.
void genesis_local_states_note_frame(const uint32_t* pixels, int pitch, int width, int height);
// Drops the rewind history (after a state file was loaded).
void genesis_local_states_clear(void);
// A deferred state save into path started / finished (ok 1 written, 0 given up).
void genesis_local_states_save_started(const char* path);
void genesis_local_states_save_finished(const char* path, int ok);
// Bytes the history holds, each entry charged its thumbnail and record.
size_t genesis_local_states_history_bytes(void);
