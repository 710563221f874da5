// Stand-ins for the persistence and diagnostics modules the runner calls
// until they exist: save slots with rewind. Each module replaces its
// section. No slot or rewind modal opens.
#pragma once

#include <cstddef>
#include <cstdint>

struct SimStepHooks;

// ---- Save slots and rewind -------------------------------------------------

void genesis_local_states_configure(const char* user_folder, int enabled, int depth, int interval);
void genesis_local_states_shutdown(void);
// Open the rewind view or the slot menu for the modal: 1, or 0 when refused.
int genesis_local_states_open_rewind(void);
int genesis_local_states_open_menu(void);
// The open modal's mode: 0 none, 1 the rewind view, 2 the slot menu.
int genesis_local_states_is_open(void);
// The open modal's selection: moved by delta; its position + 1; accepted
// (1 when the state it names was restored). Rewind view: rewind_stub.cpp.
void genesis_local_states_move(int delta);
int genesis_local_states_selected_slot(void);
int genesis_local_states_accept(void);
// Closes the open modal; saves into the slot menu's selected slot (1 when
// saved or started). These and the picture: modal_stub.cpp.
void genesis_local_states_cancel(void);
int genesis_local_states_save(void);
// The open modal's picture (ARGB, 640 x 448), redrawn: 1, or 0 when none is open.
int genesis_local_states_overlay(const uint32_t** pixels, int* width, int* height);
// Slot 1..9 was saved by key: its thumbnail from the live picture.
void genesis_local_states_slot_saved(int slot);
// The presented picture (pitch in pixels), after every frame with the menu closed.
void genesis_local_states_note_frame(const uint32_t* pixels, int pitch, int width, int height);
// Drops the slot and rewind history (after a state file was loaded).
void genesis_local_states_clear(void);
// A deferred state save into path started / finished (ok 1 written, 0 given up).
void genesis_local_states_save_started(const char* path);
void genesis_local_states_save_finished(const char* path, int ok);
