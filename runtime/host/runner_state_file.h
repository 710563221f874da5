// Save-state files: the whole running machine written to a file and read back
// between frames, for the quick-save keys, the save-slot screen, the in-game
// menu, replay playback and the command server. Two formats (runner_files.md):
// the direct one ("GFOWNS3"), written and read synchronously, and the
// boundary one ("GFHOST2"), used only when the game descriptor supplies a
// state backend (state_collect): captured at a game-defined boundary and
// finished on the "state-writer" thread. Main thread, between frames.
//
// Functions, by file:
//   runner_state_file.cpp      runner_save_state_file, runner_load_state_file,
//                              the machine sections, the common after-load steps
//   runner_state_boundary.cpp  the boundary path, host_state_*
#pragma once

#include <cstddef>

struct SDL_Window;

// The notice of a game that refuses save states.
#define RUNNER_STATES_UNAVAILABLE "Save states are not available in this game"

// Writes the machine to path (relative: under the runner's file folder). 1
// when written (direct format) or a boundary capture was queued; 0 after a
// line that says why (states refused by the game, the game fiber inside an
// instruction, a failed store: a previous file at path stays whole). A file
// in place whose folder's entry could not be committed counts as written,
// told as such ("State 3 saved, folder not synced"). The on-screen notice
// tells the player ("State 3 saved", "Save failed: ...").
int runner_save_state_file(const char* path);
// The same save with a step before its commit: for a direct file,
// before_commit (bytes, length, user) sees the whole file just before it is
// stored, so a companion file can be staged first and the state's replace
// stays the last act. Not called when the save fails earlier, nor on the
// boundary path.
typedef void (*RunnerStateBeforeCommit)(const void* bytes, size_t length, void* user);
int runner_save_state_file_staged(const char* path, RunnerStateBeforeCommit before_commit, void* user);
// The running game's refusal of save states (its descriptor's
// snapshot_reason), or null when states are allowed. Prints nothing.
const char* runner_state_refusal(void);
// Loads the machine from path. 1 when it now runs from the file's state; 0
// after a line, with the machine as it was; a notice either way ("State 3
// loaded", "Load failed: damaged file").
int runner_load_state_file(const char* path);

// The window whose title carries the state notices (null: none).
void host_state_set_window(SDL_Window* window);
// Frame-loop phase of the boundary path (nothing without a state backend):
// reports a finished background save, ends an expired title notice, captures
// a pending save at a reached boundary or gives it up after 120 frames.
void host_state_frame(void);
// Finishes a background boundary save. wait 0: 0 while it runs; otherwise
// waits, reports and frees it and answers its result (1 written). 1 when no
// job exists.
int host_state_collect(int wait);
// host_state_collect(1); registered at exit with the first background job.
void host_state_shutdown(void);
// 1 while a background boundary save exists (running or not yet collected).
int host_state_writer_exists(void);
