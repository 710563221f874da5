// Genesis bindings: four players (0 to 3) of the twelve pad buttons, each
// with a keyboard SDL scancode (0 unbound) and a controller binding. They
// live in the key and pad lines of the game runner's settings file,
// sections [input.p1] to [input.p4] ("settings.ini" for a null or empty
// path); every other line of that file is the runner's and is kept as it
// stands. Every call takes the file's path; the getters and setters load it
// on first use. Launcher thread only.
#pragma once

#include <cstdint>

enum : int { FUI_GEN_PLAYERS = 4, FUI_GEN_BUTTONS = 12 };

// One controller binding as the runner's settings file stores it: kind 0
// none, 1 game-controller button, 2 axis; index is SDL's button or axis
// number; sign -1/+1 for an axis, else 0.
struct FuiGenesisPad {
  int32_t kind;
  int32_t index;
  int32_t sign;
};

// The buttons' file names in index order: "Up", "Down", "Left", "Right",
// "A", "B", "C", "Start", "X", "Y", "Z", "Mode".
extern const char* const kGenKeyName[FUI_GEN_BUTTONS];
// Player 0's and player 1's default keys; players 2 and 3 have none.
extern const int32_t kGenDefaultKeyP1[FUI_GEN_BUTTONS];
extern const int32_t kGenDefaultKeyP2[FUI_GEN_BUTTONS];
// Every player's default controller buttons (Genesis A on button 1, B on 0).
extern const FuiGenesisPad kGenDefaultPad[FUI_GEN_BUTTONS];

// The host's binding snapshot (player, button, then scancode, pad kind, pad
// index and pad sign in and out): called with the current values in place;
// non-zero when the four values it leaves are the host's.
typedef int (*FuiGenesisSnapshot)(int32_t player, int32_t button, int32_t* scancode, int32_t* kind,
                                  int32_t* index, int32_t* sign);

// Defaults, then the snapshot (may be null) for players 0..3 and buttons
// 0..11, then the file over them. Every call starts from the defaults.
void fui_genesis_binds_init_snapshot(const char* path, FuiGenesisSnapshot snapshot);
// The same without a snapshot.
void fui_genesis_binds_init(const char* path);
// The scancode; 0 out of range.
int32_t fui_genesis_binds_get_key(const char* path, int player, int button);
// The controller binding into whichever outs are not null; all 0 out of
// range.
void fui_genesis_binds_get_pad(const char* path, int player, int button, int32_t* kind, int32_t* index,
                               int32_t* sign);
// Stores the scancode and rewrites the player's section. 1 written; 0 out of
// range (nothing changes) or not written (the change stays in memory).
int fui_genesis_binds_set_key(const char* path, int player, int button, int32_t scancode);
// Stores kind and index as given and the sign normalised (kind 2: -1 when
// negative, else +1; other kinds 0), then rewrites the section. 1 written,
// else 0 as above.
int fui_genesis_binds_set_pad(const char* path, int player, int button, int32_t kind, int32_t index,
                              int32_t sign);
// The player's default keys and controller buttons (no snapshot), and the
// section rewritten. 1 written, else 0.
int fui_genesis_binds_reset(const char* path, int player);
