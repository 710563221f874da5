// NES keyboard bindings in "keybinds.ini" (for a null or empty path), a file
// the NES games' runtime reads too: four players (0 to 3, [player1] to
// [player4]) of the eight controller buttons, the two Zapper options and
// twelve keys of a 3D camera. Key codes are SDL scancodes, 0 unbound. Every
// call takes the file's path and, except fui_nes_zapper_set, loads the file
// on first use. Single changes are written through launcher_ini_kv_write_for
// with this reader's header rules (section names byte for byte), which keeps
// every other line of the file. Launcher thread only.
#pragma once

#include <cstdint>

enum : int { FUI_NES_PLAYERS = 4, FUI_NES_BUTTONS = 8, FUI_NES_CAMERA_KEYS = 12 };

// The buttons' keys in index order: up, down, left, right, a, b, start,
// select.
extern const char* const kNesKbKeyName[FUI_NES_BUTTONS];
// Players 1 and 2's default keys (players 3 and 4 are unbound).
extern const int32_t kNesDefaultsP1[FUI_NES_BUTTONS];
extern const int32_t kNesDefaultsP2[FUI_NES_BUTTONS];
// The camera keys in index order (look_up ... toggle) and their defaults.
extern const char* const kNesCameraKeyName[FUI_NES_CAMERA_KEYS];
extern const int32_t kNesCameraDefaults[FUI_NES_CAMERA_KEYS];
// The order of the buttons in a created player section: a, b, select,
// start, up, down, left, right.
extern const int kRunnerOrder[FUI_NES_BUTTONS];

// Loads the file over the defaults; camera keys the file lacks are added to
// its [camera] section. A missing file is created with the defaults, the
// Zapper and camera sections and the runtime's gamepad sections. A file that
// cannot be read is left alone (reported on the error stream).
void fui_nes_binds_init(const char* path);
// The button's key; 0 out of range.
int32_t fui_nes_binds_get(const char* path, int player, int button);
// Stores the key and writes its line. 1 written; 0 out of range or not
// written (the change stays in memory).
int fui_nes_binds_set(const char* path, int player, int button, int32_t scancode);
// Players 0 and 1 back to their defaults, 2 and 3 unbound; all eight lines
// written. 1 when every line was written, else 0.
int fui_nes_binds_reset(const char* path, int player);
// The Zapper flags into whichever pointer is not null.
void fui_nes_zapper_get(const char* path, int* mouse, int* crosshair);
// Stores both flags (non-zero is on) and writes them, without loading the
// file first. 1 when both were written, else 0.
int fui_nes_zapper_set(const char* path, int mouse, int crosshair);
// The camera key; 0 out of range.
int32_t fui_nes_camera_bind_get(const char* path, int key);
// Stores a camera key and writes its line. 1 written, else 0.
int fui_nes_camera_bind_set(const char* path, int key, int32_t scancode);
// All camera keys back to their defaults, each written. 1 when every line
// was written, else 0.
int fui_nes_camera_bind_reset(const char* path);

// The scancode of a key name: SDL's name lookup, then the aliases "enter",
// "return", "tab", "space", "lshift", "rshift", "lctrl", "rctrl",
// "backslash", "escape", "esc" and "backspace" (case ignored); 0 for an
// empty or unknown name.
int32_t nes_kb_name_to_scancode(const char* name);
// Reads the file's player, Zapper and camera lines over the tables. 0 when
// the file is missing or cannot be read.
int nes_kb_load_ini(const char* path);
