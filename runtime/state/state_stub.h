// Stand-ins for the persistence and diagnostics modules the runner's
// start-up and shutdown call until they exist: the debug command server,
// the rollback probe, save slots with rewind, and input scripts. Each module
// replaces its section.
#pragma once

#include <cstddef>
#include <cstdint>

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

// ---- Input scripts ---------------------------------------------------------

// 1 when loaded (the script is then active).
int input_script_load(const char* path);
// 1 while a script is loaded and active.
int input_script_active(void);
// Player 0..5's held buttons (the low byte of GenesisPadBits); 0 without an
// active script or above 5.
uint8_t input_script_player_mask(int player);
// 1 when the script named the player.
int input_script_player_used(int player);
