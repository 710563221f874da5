// Game Boy and Game Boy Color keyboard bindings: eight actions with two key
// slots each, kept as the sixteen "keyboard.<action>.<slot>" lines of the game
// runtime's preferences file (default name "runtime_prefs.ini", the path is
// the caller's; every other line of the file is kept). A key is bound to one
// place at most. Key codes are SDL scancodes, 0 unbound. The getters and
// setters load the file on first use; a null path keeps the bindings in
// memory only. Launcher thread only.
#pragma once

#include <cstdint>

enum : int { FUI_GB_ACTIONS = 8, FUI_GB_SLOTS = 2, FUI_GB_SCANCODE_LIMIT = 512 };

// The actions' names in index order: up, down, left, right, a, b, start,
// select.
extern const char* const kGbActionName[FUI_GB_ACTIONS];
// The default keys of both slots.
extern const int32_t kGbDefaults[FUI_GB_ACTIONS][FUI_GB_SLOTS];

// The defaults, then the file when path is not null, then every key bound
// to more than one place kept in one of them. The file is not written.
void fui_gb_binds_init(const char* path);
// The slot's key; 0 out of range.
int32_t fui_gb_binds_get_slot(const char* path, int action, int slot);
// Slot 0's key; 0 out of range.
int32_t fui_gb_binds_get(const char* path, int action);
// Moves a key to the slot: a non-zero key is first cleared from every other
// place. Nothing for an action or slot out of range or a key of 512 or more.
// 1 when the file was written, else 0.
int fui_gb_binds_set_slot(const char* path, int action, int slot, int32_t scancode);
// The same for slot 0.
int fui_gb_binds_set(const char* path, int action, int32_t scancode);
// Every slot back to its default. 1 when the file was written, else 0.
int fui_gb_binds_reset(const char* path);

// Reads the binding lines of the file over the table (other lines are
// ignored). 0 when the file is missing or cannot be read.
int gb_load_prefs(const char* path);
// Rewrites the file with the table's sixteen lines, each in place of its
// first line in the file or appended, every other line kept in order. A file
// that exists but cannot be read is left alone (reported on the error
// stream). 1 written, else 0.
int gb_write_prefs(const char* path);
