// Generic keyboard bindings: eight players of sixteen buttons bound to SDL
// scancodes (0 unbound), kept in "keybinds.ini" with one section a player.
// Used for every console profile without a binding module of its own.
// Players are 1 to 8; any number outside 2..8 addresses player 1. Launcher
// thread only.
#pragma once

#include <cstdint>

enum : int { FERROXUI_KEYBINDS_PLAYERS = 8, FERROXUI_KEYBINDS_BUTTONS = 16 };

// Sets the file to "keybinds.ini" in the folder of path (null: the working
// folder) and reads it over the current table, printing "[Keybinds] Loaded
// <file>"; a missing file is written from the table instead. A file that is
// there but cannot be read is told on the error stream and kept: every later
// save is refused until the next init.
void ferroxui_keybinds_init(const char* path);
// The whole table, players by buttons (read-only).
const int32_t (*ferroxui_keybinds_get())[FERROXUI_KEYBINDS_BUTTONS];
// 16.
int ferroxui_keybinds_button_count();
// "a", "b", "x", "y", "l", "r", "start", "select", "up", "down", "left",
// "right", "l2", "r2", "l3", "r3"; "?" for any other index.
const char* ferroxui_keybinds_button_name(int button);
// The button's scancode; 0 for an index outside 0..15.
int32_t ferroxui_keybinds_get_button(int player, int button);
// Binds a button in memory only (ferroxui_keybinds_save writes it).
void ferroxui_keybinds_set_button(int player, int button, int32_t scancode);
// The player's default row, in memory only.
void ferroxui_keybinds_reset_player(int player);
// Writes the file from the table: 1 written, 0 failed (told on the error
// stream; the table keeps its values) or refused for an unreadable file.
int ferroxui_keybinds_save();
// The player's held buttons as the twelve SNES report bits shifted down by
// four (b 11, y 10, select 9, start 8, up 7, down 6, left 5, right 4, a 3,
// x 2, l 1, r 0) from an SDL keyboard state indexed by scancode; 0 for a
// null state. l2, r2, l3 and r3 give no bit.
uint16_t ferroxui_keybinds_read_player(const uint8_t* keyboard_state, int player);
