// Stand-ins for the persistence and diagnostics modules the runner calls
// until they exist: the feedback replay and save slots with rewind. Each
// module replaces its section. No replay records or plays, no slot or rewind
// modal opens.
#pragma once

#include <cstddef>
#include <cstdint>

struct FerroxLauncherCModProvider;
struct ReplayDisplayPolicy;
struct SimInput;

// ---- Feedback replay --------------------------------------------------------

// With a replay path: restores the recorded mod settings (1, or 0 when they
// cannot be). Without: captures the effective ones for recording.
int genesis_replay_mods(const FerroxLauncherCModProvider* provider, const char* replay_path);
// 1 when the replay module (recorder, or the player of replay_path) starts.
int genesis_replay_init(const char* user_folder, const char* replay_path, uint32_t rom_crc32, uint32_t rom_size,
                        const uint8_t* sram, size_t sram_size, int sram_loaded, const char* settings_path,
                        const ReplayDisplayPolicy* replay_view);
// Before each guest frame: a playing replay may replace input; 0 refuses the
// frame. After each frame: genesis_replay_end.
int genesis_replay_begin(SimInput* input);
void genesis_replay_end(void);
void genesis_replay_shutdown(void);
int genesis_replay_failed(void);
int genesis_replay_finished(void);
// 1 while a replay plays back (no SRAM file is written then).
int genesis_replay_playing(void);
// The replay's start-up SRAM into sram (size bytes) and *loaded. 1, or 0 when
// the replay's attachment does not fit.
int genesis_replay_boot_sram(const char* replay_path, uint8_t* sram, uint32_t size, int32_t* loaded);
// Notices for the recorder: an SRAM flush completed, a state file was loaded,
// a state save was queued through the game's state backend.
void genesis_replay_sram_flushed(void);
void genesis_replay_file_loaded(const char* path);
void genesis_replay_save_requested(void);
// A tracked blob was saved: the new riziderazu number, 0 while no replay records.
uint64_t genesis_replay_snapshot_saved(void);
// A blob stamped with riziderazu number n (0: none) was loaded.
void genesis_replay_snapshot_loaded(uint64_t n);

// ---- Save slots and rewind -------------------------------------------------

void genesis_local_states_configure(const char* user_folder, int enabled, int depth, int interval);
void genesis_local_states_shutdown(void);
// Open the rewind view or the slot menu for the modal: 1, or 0 when refused.
int genesis_local_states_open_rewind(void);
int genesis_local_states_open_menu(void);
// The open modal's selection: moved by delta; its position + 1; accepted
// (1 when the state it names was restored). Rewind view: rewind_stub.cpp.
void genesis_local_states_move(int delta);
int genesis_local_states_selected_slot(void);
int genesis_local_states_accept(void);
// Slot 1..9 was saved by key: its thumbnail from the live picture.
void genesis_local_states_slot_saved(int slot);
// The presented picture (pitch in pixels), after every frame with the menu closed.
void genesis_local_states_note_frame(const uint32_t* pixels, int pitch, int width, int height);
// Drops the slot and rewind history (after a state file was loaded).
void genesis_local_states_clear(void);
// A deferred state save into path started / finished (ok 1 written, 0 given up).
void genesis_local_states_save_started(const char* path);
void genesis_local_states_save_finished(const char* path, int ok);
