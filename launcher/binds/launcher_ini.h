// The host configuration file ("config.ini" unless the binding model was
// given another path): the launcher's one INI key writer, the [KeyMap]
// hotkeys and PlayStation assist keys, the SNES pad map in [GamepadMap] and
// the SNES controller profiles in [Controller.<pad key>]. Every call opens,
// reads and closes the file; nothing is cached. Launcher thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// The readers of INI files, each named for the header rules by which it
// finds its sections: how it trims a line, whether a header needs its "]",
// whether the name inside is trimmed or cut, whether case counts. Every
// reader parses its headers through launcher_ini_header with its own name,
// and a writer changing that reader's file passes the same name, so the two
// never disagree on where a section begins.
enum LauncherIniReader : int {
  LAUNCHER_INI_CONFIG,         // the configuration file: [KeyMap], [GamepadMap], [Controller.<pad key>]
  LAUNCHER_INI_SNES_SETTINGS,  // the SNES host settings file (launcher_settings)
  LAUNCHER_INI_KEYBINDS,       // the generic keybinds.ini
  LAUNCHER_INI_GENESIS,        // the game runner's settings.ini, [input.p1] .. [input.p4]
  LAUNCHER_INI_NES,            // the NES keybinds.ini
  LAUNCHER_INI_PAD_STORE,      // a controller mapping store's input.ini
  LAUNCHER_INI_PSX,            // the PlayStation keybinds.ini
};

// A line as a reader's header rules take it.
struct LauncherIniHeader {
  bool header;       // a header: it ends the section before it
  bool opens;        // and opens a section named name (false: a header opening none)
  std::string name;  // the name as the reader reads it (trimmed or cut as it does, case kept)
};
// Parses one line of a file (trimmed or not) by the reader's header rules.
LauncherIniHeader launcher_ini_header(const std::string& line, LauncherIniReader reader);
// Whether the header opens section, compared as the reader compares names.
bool launcher_ini_header_is(const LauncherIniHeader& header, const char* section, LauncherIniReader reader);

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
// key) is refused. 1 when the file now holds the line, else 0. Sections as
// the configuration file's readers find them (LAUNCHER_INI_CONFIG).
int launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value);
// The same for a file read by reader.
int launcher_ini_kv_write_for(const char* path, const char* section, const char* key, const char* value,
                              LauncherIniReader reader);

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
