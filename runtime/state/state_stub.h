// Stand-ins for the persistence and diagnostics modules the runner's
// start-up and shutdown call until they exist: the debug command server,
// the feedback replay, the rollback probe and save slots with rewind. Each
// module replaces its section.
#pragma once

#include <cstddef>
#include <cstdint>

struct FerroxLauncherCModProvider;
struct ReplayDisplayPolicy;
struct SimStepHooks;

// ---- Debug command server --------------------------------------------------

// GENESIS_OWNER_REVIEW's value (null when unset).
void cmd_server_owner_review_init(const char* value);
// 1 while the server holds the game paused.
int cmd_server_is_paused(void);
// Serves on the loopback port. 1 when the server is enabled.
int cmd_server_init(int port);
void cmd_server_shutdown(void);
// Arms the memory write log over count inclusive ranges for frames frames
// (0: no limit) into path. 1 when armed.
int cmd_server_mem_write_log_start_ranges(const uint32_t* lo, const uint32_t* hi, int count, int frames,
                                          const char* path);

// ---- Feedback replay --------------------------------------------------------

// With a replay path: restores the recorded mod settings (1, or 0 when they
// cannot be). Without: captures the effective ones for recording.
int genesis_replay_mods(const FerroxLauncherCModProvider* provider, const char* replay_path);
// 1 when the replay module (recorder, or the player of replay_path) starts.
int genesis_replay_init(const char* user_folder, const char* replay_path, uint32_t rom_crc32, uint32_t rom_size,
                        const uint8_t* sram, size_t sram_size, int sram_loaded, const char* settings_path,
                        const ReplayDisplayPolicy* replay_view);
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

// ---- Rollback probe and machine-state blob ---------------------------------

void rb_probe_set_resim_hooks(const SimStepHooks* hooks);

// ---- Save slots and rewind -------------------------------------------------

void genesis_local_states_configure(const char* user_folder, int enabled, int depth, int interval);
void genesis_local_states_shutdown(void);
// Drops the slot and rewind history (after a state file was loaded).
void genesis_local_states_clear(void);
// A deferred state save into path started / finished (ok 1 written).
void genesis_local_states_save_started(const char* path);
void genesis_local_states_save_finished(const char* path, int ok);
