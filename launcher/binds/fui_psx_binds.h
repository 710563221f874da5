// PlayStation keyboard bindings: five players (0 to 4) of the 24 DualShock
// inputs, each bound to a primary and an alternative key. Key codes: 0
// unbound, SDL scancodes, 513 to 517 the mouse buttons 1 to 5. The file
// ("keybinds.ini" for a null or empty path) is shared with the games' own
// runtime. Every call takes the file's path; the getters and setters load it
// on first use. Launcher thread only.
#pragma once

#include <cstdint>

enum : int { FUI_PSX_PLAYERS = 5, FUI_PSX_INPUTS = 24, FUI_PSX_MOUSE_FIRST = 513, FUI_PSX_MOUSE_COUNT = 5 };

// The inputs' file names in index order ("up" ... "rs_right").
extern const char* const kPsxKbKeyName[FUI_PSX_INPUTS];
// Every player's default primary keys.
extern const int32_t kPsxDefaults[FUI_PSX_INPUTS];
// "Mouse1" to "Mouse5", the names of codes 513 to 517.
extern const char* const kMouseNames[FUI_PSX_MOUSE_COUNT];

// Loads the file over the defaults. A missing file is written with them; a
// file with no PlayStation-only input (another console's keybinds.ini) is
// kept aside as "<file>.bak" (or ".bak.N") and replaced by the defaults. One
// that is there but cannot be read is told on the error stream and kept:
// the defaults are shown and every write is refused until the next init.
void fui_psx_binds_init(const char* path);
// The primary key; 0 out of range.
int32_t fui_psx_binds_get(const char* path, int player, int input);
// Slot 1 the alternative, any other slot the primary; 0 out of range.
int32_t fui_psx_binds_get_slot(const char* path, int player, int input, int slot);
// Sets the primary (an equal alternative is cleared) and writes the file.
// 1 written; 0 out of range or not written (the change stays in memory).
int fui_psx_binds_set(const char* path, int player, int input, int32_t key);
// Sets one slot (a non-zero key equal to the other slot moves: that slot is
// cleared) and writes the file. 1 written, else 0.
int fui_psx_binds_set_slot(const char* path, int player, int input, int slot, int32_t key);
// Writes the file. 1 written, else 0.
int fui_psx_binds_save(const char* path);
// The player's primaries become the defaults, its alternatives are cleared,
// and the file is written. 1 written, else 0.
int fui_psx_binds_reset(const char* path, int player);
