// The host configuration file ("config.ini" unless the binding model was
// given another path): the launcher's one INI key writer, the [KeyMap]
// hotkeys and PlayStation assist keys, the SNES pad map in [GamepadMap] and
// the SNES controller profiles in [Controller.<pad key>]. Every call opens,
// reads and closes the file; nothing is cached. Launcher thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct LauncherModel;

enum : int {
  LAUNCHER_INI_HOTKEYS = 20,
  LAUNCHER_INI_PSX_ASSISTS = 4,  // assist keys kept in [KeyMap]
  SNES_PAD_SLOTS = 12,
  SNES_PAD_ENTRY = 48,  // bytes of one pad-map entry, NUL included
  SNES_PAD_BUTTONS = 15,  // SDL game-controller buttons with a capture name
};

// The configuration file's path as the binding model keeps it: the caller's
// pointer, not a copy. Null or empty means "config.ini" in the working folder.
extern const char* g_launcher_config_path;
// The path in use: g_launcher_config_path, or "config.ini".
const char* launcher_config_path();

// How the reader of a file finds its sections, so that the writer changes
// the lines that reader takes and never writes under a header it ignores.
struct LauncherIniHeaders {
  bool case_sensitive;  // section names compared byte for byte, else case ignored
  bool needs_close;     // a header without "]" opens no section
  bool trims_name;      // white space inside the brackets is not part of the name
  bool wide_blanks;     // lines are trimmed of every white space, not only blanks and tabs
};
// The readers of the host configuration file ([KeyMap], [GamepadMap],
// [Controller.<pad key>]): case ignored, "]" optional, names untrimmed.
extern const LauncherIniHeaders kLauncherIniConfigHeaders;

// Sets the line "key = value" (a null value: empty) in the file at path,
// keeping every other line: every live line of the key in every section the
// reader takes as [section] is replaced (so whichever duplicate the reader
// takes holds the new value); without one, a commented "#key=" line of the
// first such section, else the line is added after that section's last
// non-blank line; with no such section, "[section]" and the line are
// appended. Lines are written back with line feeds only, through the atomic
// replace; a missing file is created. A file that exists but cannot be read
// is left alone (reported on the error stream). A section, key or value that
// would not read back as written (a line end, "]" in the section, "=" in the
// key) is refused. 1 when the file now holds the line, else 0. Uses the
// configuration file's readers' header rules.
int launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value);
// The same for a file whose reader finds its sections by the rules in how.
int launcher_ini_kv_write_for(const char* path, const char* section, const char* key, const char* value,
                              const LauncherIniHeaders& how);

// ---- [KeyMap]

// Hotkey keys of [KeyMap] and their default chord texts (empty: no key).
extern const char* const kHotkeyKey[LAUNCHER_INI_HOTKEYS];
extern const char* const kHotkeyDef[LAUNCHER_INI_HOTKEYS];
// The PlayStation assist keys' [KeyMap] keys and default scancodes (F8, F7,
// Tab, F9).
extern const char* const psx_keys[LAUNCHER_INI_PSX_ASSISTS];
extern const int32_t kPsxAssistDefaultKeys[LAUNCHER_INI_PSX_ASSISTS];

// "psx" only: the first min(4, assist count) default assist keys and assist
// keys set to the defaults.
void launcher_binds_default_assist_keys(LauncherModel* model);
// Reads [KeyMap] over the model's hotkey texts and, for "psx", its assist
// keys; later lines win. A missing or unreadable file changes nothing.
void launcher_binds_read_keymap(LauncherModel* model);
// Stores the chord of an SDL key code and modifier mask (key code 0: "None")
// as hotkey index's [KeyMap] line and shows it. Nothing for an index outside
// 0..19. 1 written, else 0 (the shown text changes all the same, the line is
// marked in keymap_unsaved and the status line says "<file> not saved:
// <reason>"). A written change also writes the lines earlier ones could not.
int launcher_binds_set_hotkey(LauncherModel* model, int index, int32_t key, uint32_t modifiers);
// "psx" only: stores assist key index (0..3, below the assist count) as its
// scancode name ("None" for 0) and sets it in the model. 1 written, else 0,
// told and retried as for hotkeys.
int launcher_binds_set_assist_key(LauncherModel* model, int index, int32_t scancode);

// ---- SNES pad map

// The SNES buttons' default controller names in slot order (Up, Down, Left,
// Right, Select, Start, A, B, X, Y, L, R).
extern const char* const kSnesGamepadDefaultControls[SNES_PAD_SLOTS];
// The slot each Controls-page row shows (Up, Down, Left, Right, A, B, X, Y,
// L, R, Start, Select).
extern const int kSnesUiToGamepadConfig[SNES_PAD_SLOTS];
// Names written for captured SDL game-controller buttons 0..14, and for the
// positive directions of the trigger axes 4 and 5.
extern const char* const kSnesGamepadButtonName[SNES_PAD_BUTTONS];
extern const char* const kSnesGamepadTriggerName[2];

// The player's (0..7) twelve entries: the defaults, then the player's list
// in [GamepadMap]. Defaults alone for a player outside 0..7.
void snes_gamepad_read_config_order(int player, char entries[SNES_PAD_SLOTS][SNES_PAD_ENTRY]);
// Writes the twelve entries as the player's [GamepadMap] list. 1 written;
// 0 not written or a player outside 0..7.
int snes_gamepad_write_config_order(int player, const char entries[SNES_PAD_SLOTS][SNES_PAD_ENTRY]);
// Writes the default list for the player. 1 written, else 0.
int snes_gamepad_reset_player(int player);
// Stores a captured controller input (type 0 clears, 1 an SDL button, 2 a
// trigger axis with sign >= 0) for the Controls-page row of the player and
// updates the model's pad text. Nothing for out-of-range values. 1 written,
// else 0.
int snes_gamepad_set_button(LauncherModel* model, int player, int row, int type, int32_t code, int32_t sign);
// The value of key in [Controller.<pad key>] into buffer (capacity bytes,
// NUL included; empty when absent). 1 when the value is not empty, else 0.
int snes_profile_get(const char* pad_key, const char* key, char* buffer, size_t capacity);
// The Controls-page text of a pad-map entry ("L1", "D-Pad Up", "Start" ...;
// "(unbound)" for an empty or null one), cut to size bytes with its NUL.
void snes_gamepad_label(const char* entry, char* buffer, size_t size);
