// The controller configuration view: the current player's input source,
// profile buttons and dead zone, the pak, mouse, motion and 3D-camera panels,
// the binding table with its automatic mapping, the PlayStation binding
// tables, the Zapper and the shortcuts panel. Bindings change only by
// capture: the buttons here start one in the model and the run loop's event
// handling completes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_platform.h"
#include "launcher/core/launcher_theme.h"

// The player whose "Auto Map All" runs and the next button it captures;
// -1 while no automatic mapping runs.
extern int s_automap_player;
extern int s_automap_i;

// The rename dialogs, one per family, each with its 64-character text.
extern bool s_snes_rename_open;
extern char s_snes_rename_buf[64];
extern bool s_n64_rename_open;
extern char s_n64_rename_buf[64];
extern bool s_rename_open;
extern char s_rename_buf[64];
// "Input Profile Saved!" shows until these ImGui times.
extern double s_profile_saved_until;
extern double s_kb_profile_saved_until;
extern double s_n64_saved_until;

extern const char* const kMouseRows[3];
// The twelve camera actions and their default pad inputs.
extern const char* const kActionLabels[12];
extern const char* const kPadDefaults[12];

// The registry's draw function of the "controller_config" row.
void panel_controller_config_draw(LauncherModel* model, const LauncherTheme* theme);
void draw_controller_config_view(LauncherModel* model, const LauncherTheme* theme);

// ---- Rules the view draws by ------------------------------------------------------------

// The dead-zone slider's upper end: 50 while value is at most 50, else 100.
int32_t controller_deadzone_max(int32_t value);

// How the binding table of a player is laid out.
struct ControllerBindsLayout {
  bool pads;         // pad bindings are shown (else keys)
  int32_t slots;     // key slots per button, 1 or 2
  bool two_inputs;   // two buttons per cell (two key slots, or primary and alternate pad inputs)
  int32_t count;     // active buttons
  float name_w;      // Z: the widest button name, at least 70
  float column_w;
  float button_w;
  int32_t columns;
  bool grid;         // cells follow the profile's grid
};
// The layout for player at avail width; measure gives a text's width (null:
// ImGui::CalcTextSize).
ControllerBindsLayout controller_binds_layout(const LauncherModel* model, int32_t player, float avail,
                                              float (*measure)(const char* text) = nullptr);
// The button shown in cell j (button order, or the grid's order).
int32_t controller_binds_cell_button(const LauncherModel* model, const ControllerBindsLayout& layout, int32_t j);

// "Reset to Defaults": the host's defaults when it keeps the bindings, else
// the binding store's for the player.
void controller_reset_bindings(LauncherModel* model, int32_t player);

// One frame of a running "Auto Map All" for player (nothing when it runs
// for another player or not at all): Escape (escape_pressed) stops it;
// with no capture running it starts the next one, waiting for a bound
// pad to rest first when pads are shown, and stops past the last button.
void controller_automap_step(LauncherModel* model, int32_t player, bool escape_pressed);

// The gyro meter's output: −128 × rate × sensitivity clamped to ±1536 for a
// pad with a gyro, else 0 (also without a pad).
float controller_gyro_output(const LauncherGamepadInfo* pad, float sensitivity);
// Player 1's pad among the connected ones: by instance id, else by identity.
const LauncherGamepadInfo* controller_gyro_pad(const LauncherModel* model, const LauncherGamepadInfo* pads,
                                               int32_t count);

// The PlayStation key table: whether the key in (button, slot) of player
// is bound more than once across both slots, and, into out (at most 160
// characters), the names of the buttons that share it, comma separated.
bool controller_psx_key_duplicate(const LauncherModel* model, int32_t player, int32_t button, int32_t slot,
                                  char* out, size_t size);
// A right-click on a bound PlayStation key: clears it (slot's key none)
// unless a capture runs. True when it cleared.
bool controller_psx_clear_key(LauncherModel* model, int32_t player, int32_t button, int32_t slot);

// Rename "OK" (or Enter) for family "snes", "n64" or another (PlayStation):
// renames player's pad and returns true for a non-empty text, else nothing.
bool controller_rename_commit(LauncherModel* model, const char* family, int32_t player, const char* text);
