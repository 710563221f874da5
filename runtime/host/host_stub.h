// Stand-ins for the runner modules that start-up and shutdown call before
// they exist: game controllers and their profiles, cartridge SRAM
// persistence, the state-file writer, the wait timer, hold-to-load, the
// render size, the crash-report symbols and the built-in video mods. Each
// module replaces its section.
#pragma once

#include <cstdint>

struct FerroxLauncherCModProvider;
struct GameVideo;
struct SDL_Renderer;
typedef struct _SDL_GameController SDL_GameController;

// ---- Game controllers -----------------------------------------------------

// Opens the controllers for players (0: two; above 6: six).
void gamepad_init_players(int players);
void gamepad_shutdown(void);

// Controller profiles: the default bindings of the profiles into g_input_map;
// the profile file beside the settings file and the attached controllers
// (joystick count); the descriptor's three controller hooks.
void vask_controller_defaults(void);
int vask_controllers_load(const char* settings_path);
void vask_controller_prepare(int32_t device_index);
uint16_t vask_controller_mask(int32_t player, SDL_GameController* controller, uint16_t mask);
void vask_controller_removed(int32_t player);

// ---- Cartridge SRAM -------------------------------------------------------

// Sets up the SRAM file of the ROM at rom_path and loads it.
void runner_sram_init_and_load(const char* rom_path);
// Collects a finished background write.
void runner_sram_complete(void);
// 1 while SRAM has changes not yet written.
int runner_sram_dirty(void);
// Writes the SRAM file now. 1 when stored.
int runner_sram_flush(void);
void runner_sram_destroy_writer(void);

// ---- State files, wait timer, hold-to-load, render size -------------------

// 1 while a state-file writer record exists.
int host_state_writer_exists(void);
// Reports a finished background state save; wait 1 waits for one in flight.
void host_state_collect(int wait);
// Closes the frame wait timer.
void genesis_host_wait_shutdown(void);
// Cancels a hold-to-load in progress / destroys its progress texture.
void genesis_load_hold_cancel(void);
void genesis_load_hold_destroy_texture(void);
void update_render_logical_size(SDL_Renderer* renderer);

// ---- Crash-report symbols and built-in video mods -------------------------

// Entries read from the symbol file (0 when it cannot be read).
int crash_report_load_symbols(const char* path);
// The runner's mod provider over the video table's settings.
const FerroxLauncherCModProvider* app_config_video_mods(const GameVideo* video, const char* settings_path);
// Pushes the widescreen-mod settings into the video table; configure's result.
int app_config_apply_video(const GameVideo* video);
