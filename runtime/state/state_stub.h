// Stand-ins for the persistence and diagnostics modules the runner calls
// until they exist: the feedback replay, the rollback probe and save slots
// with rewind. Each module replaces its section. The probe is unarmed; no
// replay records or plays, no slot or rewind modal opens.
#pragma once

#include <cstddef>
#include <cstdint>

struct FerroxLauncherCModProvider;
struct SimInput;
struct SimStepHooks;

// ---- Feedback replay --------------------------------------------------------

// The display a replay frame was recorded with (seven i32, in the order the
// recording's input lines write them).
struct ReplayDisplayPolicy {
  int32_t output_w, output_h;  // renderer output size, 0 without a renderer
  int32_t mod_widescreen_enabled;
  int32_t mod_widescreen_aspect;
  int32_t ws_user_on;
  int32_t ws_user_cells;
  int32_t pacing_mode;
};
static_assert(sizeof(ReplayDisplayPolicy) == 28, "ReplayDisplayPolicy: seven i32");
// The runner's view hook: restore 0 captures into the record, else restores.
typedef void (*ReplayViewHook)(ReplayDisplayPolicy* view, int32_t restore);

// With a replay path: restores the recorded mod settings (1, or 0 when they
// cannot be). Without: captures the effective ones for recording.
int genesis_replay_mods(const FerroxLauncherCModProvider* provider, const char* replay_path);
// 1 when the replay module (recorder, or the player of replay_path) starts.
int genesis_replay_init(const char* user_folder, const char* replay_path, uint32_t rom_crc32, uint32_t rom_size,
                        const uint8_t* sram, size_t sram_size, int sram_loaded, const char* settings_path,
                        ReplayViewHook replay_view);
// Before each guest frame: a playing replay may replace input; 0 refuses the
// frame. After each frame: genesis_replay_end.
int genesis_replay_begin(SimInput* input);
void genesis_replay_end(void);
void genesis_replay_shutdown(void);
int genesis_replay_failed(void);
int genesis_replay_finished(void);
// 1 while a replay plays back (no SRAM file is written then).
int genesis_replay_playing(void);
// While a replayed frame is open: the recorded renderer output size into
// both; otherwise both untouched.
void genesis_replay_viewport(int32_t* width, int32_t* height);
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

// ---- Rollback probe ----------------------------------------------------------

void rb_probe_set_resim_hooks(const SimStepHooks* hooks);
// 1 when the probe runs this frame; its hooks around the frame's step.
int rb_probe_armed(void);
void rb_probe_pre_tick(void);
void rb_probe_post_tick(void);

// ---- Save slots and rewind -------------------------------------------------

void genesis_local_states_configure(const char* user_folder, int enabled, int depth, int interval);
void genesis_local_states_shutdown(void);
// Open the rewind view or the slot menu for the modal: 1, or 0 when refused.
int genesis_local_states_open_rewind(void);
int genesis_local_states_open_menu(void);
// Slot 1..9 was saved by key: its thumbnail from the live picture.
void genesis_local_states_slot_saved(int slot);
// The presented picture (pitch in pixels), after every frame with the menu closed.
void genesis_local_states_note_frame(const uint32_t* pixels, int pitch, int width, int height);
// Drops the slot and rewind history (after a state file was loaded).
void genesis_local_states_clear(void);
// A deferred state save into path started / finished (ok 1 written, 0 given up).
void genesis_local_states_save_started(const char* path);
void genesis_local_states_save_finished(const char* path, int ok);
