// The binding model behind the launcher's Controls page: picks the binding
// modules by the active profile's platform, loads them, keeps the texts the
// page shows in the launcher model, and turns each change into a call on the
// right module followed by an update of the shown text. Players are 1 to 8;
// out-of-range players, inputs or slots and operations for another platform
// do nothing. A change that a module could not write stays in memory and on
// the page, the model's status line says so ("Bindings not saved: could not
// write <file>") and one "[launcher] could not write <file>" line goes to
// the error stream. Launcher thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct LauncherModel;

enum : int {
  LAUNCHER_BINDS_LABEL = 32,        // bytes of one shown text, NUL included
  LAUNCHER_BINDS_PATH = 1024,       // bytes of a controller mapping file path
  LAUNCHER_BINDS_SNES_ROWS = 12,
  LAUNCHER_BINDS_GBA_ROWS = 10,
};

// The binding file path as given to launcher_binds_load: the caller's
// pointer, not a copy. Null or empty means the platform's default file.
// (g_launcher_config_path, the host configuration file, is launcher_ini.h's.)
extern const char* g_launcher_keybinds_path;

// Generic keyboard module buttons of the Controls-page rows: SNES (Up, Down,
// Left, Right, A, B, X, Y, L, R, Start, Select) and Game Boy Advance (Up,
// Down, Left, Right, A, B, L, R, Start, Select).
extern const int kKbIndexSnes[LAUNCHER_BINDS_SNES_ROWS];
extern const int kGbaKbIndex[LAUNCHER_BINDS_GBA_ROWS];

// The shown text of a key code: "(unbound)" for 0 or a scancode SDL has no
// name for, "Mouse1".."Mouse5" for 513..517, else SDL's scancode name; cut
// to size bytes with its NUL (at most 31 characters).
void launcher_binds_key_label(int32_t code, char* buffer, size_t size);
// The shown text of a Genesis controller binding: kind 1 SDL's button name,
// kind 2 SDL's axis name ("axis" without one) with "-" or "+", anything else
// or a name SDL lacks "(unbound)"; at most 31 characters.
void genesis_pad_label(int32_t kind, int32_t index, int32_t sign, char* buffer, size_t size);

// Keeps both path pointers, initialises the platform's modules, fills the
// texts of players 1..8 (and the NES camera texts), the hotkey defaults, the
// PlayStation assist keys, then reads [KeyMap] over them.
void launcher_binds_load(LauncherModel* model, const char* config_path, const char* keybinds_path);
// Every player's texts again (after a source change).
void launcher_binds_refresh(LauncherModel* model);
void launcher_binds_set_button(LauncherModel* model, int player, int input, int32_t code);
void launcher_binds_set_button_slot(LauncherModel* model, int player, int input, int slot, int32_t code);
// Nintendo 64: one binding slot of a kind and value.
void launcher_binds_set_field(LauncherModel* model, int player, int input, int slot, int32_t kind, int32_t value);
// Type 0 clears, 1 an SDL game-controller button, 2 an SDL axis direction.
void launcher_binds_set_pad_button(LauncherModel* model, int player, int input, int32_t type, int32_t code,
                                   int32_t sign);
void launcher_binds_set_pad_button_slot(LauncherModel* model, int player, int input, int slot, int32_t type,
                                        int32_t code, int32_t sign);
void launcher_binds_reset_player(LauncherModel* model, int player);
void launcher_binds_save_psx_keyboard(LauncherModel* model, int player);
// The NES Zapper options into the binding file, whatever the platform.
void launcher_binds_set_zapper(int mouse, int crosshair);
// The NES camera keys (input 0..11).
void launcher_binds_set_camera(LauncherModel* model, int input, int32_t code);
void launcher_binds_reset_camera(LauncherModel* model);
void launcher_binds_refresh_camera(LauncherModel* model);

// Fills missing PlayStation pad display names from the controller store
// (launcher_pad_profiles.cpp).
void launcher_binds_hydrate_psx_pad_names(LauncherModel* model);

// Controller profiles (launcher_pad_profiles.cpp). Players are 1 to 8 and
// need a pad key; each acts only on its own platform. The shown fallback
// name of a controller is "Controller", "Controller <key>" for a key of
// fewer than 8 characters, else "Controller …" with its last 8.
void launcher_binds_save_psx_gamepad(LauncherModel* model, int player);
void launcher_binds_rename_psx_gamepad(LauncherModel* model, int player, const char* name);
// Every player on that controller becomes a keyboard player.
void launcher_binds_delete_psx_gamepad(LauncherModel* model, int player);
// Zero-based index, clamped to 0..7: the stored name and deadzone.
void launcher_binds_apply_psx_pad_profile(LauncherModel* model, int index);
// The controllers the PlayStation store remembers, whatever the platform.
int launcher_binds_psx_known_count();
int launcher_binds_psx_known_at(int n, char* key, int key_capacity, char* name, int name_capacity);
int launcher_binds_psx_name_is_custom(const char* key);
void launcher_binds_save_n64_gamepad(LauncherModel* model, int player);
void launcher_binds_rename_n64_gamepad(LauncherModel* model, int player, const char* name);
void launcher_binds_delete_n64_gamepad(LauncherModel* model, int player);
// SNES profiles live in [Controller.<pad key>] of the configuration file.
int launcher_binds_snes_profile_exists(const LauncherModel* model, int player);
void launcher_binds_save_snes_gamepad(LauncherModel* model, int player);
void launcher_binds_rename_snes_gamepad(LauncherModel* model, int player, const char* name);
// Empties the section's values; the section stays.
void launcher_binds_delete_snes_gamepad(LauncherModel* model, int player);
void launcher_binds_apply_snes_pad_profile(LauncherModel* model, int player);

struct LauncherGamepadInfo;
// Every frame after the pads are polled (a null list or a count below 1:
// none connected): binds gamepad players to connected controllers and
// keeps their shown names. PlayStation, then SNES.
void launcher_binds_sync_psx_pad_sources(LauncherModel* model, const LauncherGamepadInfo* pads, int count);
void launcher_binds_hydrate_snes_pad_names(LauncherModel* model, const LauncherGamepadInfo* pads, int count);
// Before a PlayStation game starts: binds the keyless gamepad players and
// saves every gamepad player's controller profile.
void launcher_binds_prepare_psx_launch(LauncherModel* model, const LauncherGamepadInfo* pads, int count);
