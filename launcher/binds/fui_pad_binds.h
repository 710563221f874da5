// Gamepad mapping stores: per console, the SDL game-controller source of
// each console input ("dpup", "a", "lefty-" ...), store-wide and for up to
// 16 remembered controllers keyed by their SDL joystick GUID (lower case),
// each with a display name and a deadzone. The file ("input.ini" for a null
// path) keeps everything outside the store's sections [gamepads], [mapping]
// and [mapping.<guid>]; every change rewrites it whole through the atomic
// replace. Format in fui_pad_binds.md. Launcher thread only.
//
//   fui_pad_binds.cpp           the stores, the file, the generic calls
//   fui_pad_binds_consoles.cpp  the four specs and the console wrappers
#pragma once

#include <cstdint>

enum : int {
  FUI_PAD_MAX_STORES = 4,
  FUI_PAD_MAX_KEYS = 24,      // keys of a spec beyond these are never used
  FUI_PAD_MAX_PROFILES = 16,
  FUI_PAD_GUID_MAX = 39,      // characters, without the NUL
  FUI_PAD_NAME_MAX = 63,
  FUI_PAD_SOURCE_MAX = 47,
  FUI_PAD_PATH_MAX = 1023,
};

// One console's inputs.
struct FuiPadSpec {
  const char* const* keys;      // lower-case file keys, one per input
  const char* const* defaults;  // default source per key ("" unbound)
  int32_t key_count;
  int32_t cardinal_count;       // consecutive d-pad keys from cardinal_first
  int32_t default_deadzone;     // percent
  int32_t key_width;            // file column; 0: the longest key, at least 11
  const char* seed;             // top of a new file, or null
  const char* const* legacy_probe;  // null-ended line prefixes of an up-to-date file, or null
  int32_t cardinal_first;
};

// One remembered controller.
struct FuiPadProfile {
  char guid[FUI_PAD_GUID_MAX + 1];
  char name[FUI_PAD_NAME_MAX + 1];  // "" unknown
  int32_t name_custom;              // the user's own name: a controller's does not replace it
  int32_t deadzone;                 // percent, 0..100
  char sources[FUI_PAD_MAX_KEYS][FUI_PAD_SOURCE_MAX + 1];  // by key index; "" unbound
  int32_t in_use;
};

// The store of one spec.
struct FuiPadStore {
  const FuiPadSpec* spec;  // null: free
  char mapping[FUI_PAD_MAX_KEYS][FUI_PAD_SOURCE_MAX + 1];  // the store-wide [mapping]
  FuiPadProfile profiles[FUI_PAD_MAX_PROFILES];
  int32_t loaded;
  char path[FUI_PAD_PATH_MAX + 1];  // the file last read
};

extern const FuiPadSpec kPsxPadSpec;
extern const FuiPadSpec kSnesPadSpec;
extern const FuiPadSpec kN64PadSpec;
extern const FuiPadSpec kFuiGbaPadSpec;

extern const char* const kPsxPadKeyName[24];
extern const char* const kPsxPadDefaults[24];
extern const char* const kSnesPadKeyName[12];
extern const char* const kSnesPadDefaults[12];
extern const char* const kN64PadKeyName[18];
extern const char* const kN64PadDefaults[18];
// Key n of source slot s (0 or 1) is key n + 10 s.
extern const char* const kFuiGbaPadKeys[20];
extern const char* const kFuiGbaPadDefaults[20];

// ---- fui_pad_binds.cpp -------------------------------------------------------
//
// Every call takes the spec and the file's path first and binds a store to
// the spec on first use; a fifth spec gets a line on the error stream and
// nothing is done (queries give 0, "", the spec's deadzone, "(unbound)").
// Changing calls create the GUID's profile when needed (not for an empty
// GUID) and return 1 when the file was written, else 0. Buffers take
// capacity bytes with the NUL; nothing is filled for a null buffer or a
// capacity of 0 or less.

// Reads the file again (rewriting it when it is missing, when conflicting
// d-pad directions were healed, or when it lacks the spec's legacy probe).
void fui_pad_binds_init(const FuiPadSpec* spec, const char* path);
// One source of the controller: kind 1 SDL's name of the button (unbound
// when SDL has none), kind 2 SDL's name of the axis ("axis" when none) with
// "-" for a negative sign, else "+"; other kinds unbound. 0 for a key outside
// the spec.
int fui_pad_binds_set(const FuiPadSpec* spec, const char* path, const char* guid, int key, int32_t kind,
                      int32_t index, int32_t sign);
// Every source of the controller to the spec's defaults.
int fui_pad_binds_reset(const FuiPadSpec* spec, const char* path, const char* guid);
// A connected controller: its name unless it is "" or "Gamepad" (a custom
// name is kept unless the profile has none); a deadzone of 0 or more
// (clamped to 100; negative keeps the old one).
int fui_pad_binds_remember(const FuiPadSpec* spec, const char* path, const char* guid, const char* name,
                           int32_t deadzone);
// Name (when given), the custom flag, and the deadzone (negative: the
// spec's; clamped to 0..100).
int fui_pad_binds_save_profile(const FuiPadSpec* spec, const char* path, const char* guid, const char* name,
                               int32_t name_custom, int32_t deadzone);
// The user's own name (both texts non-empty).
int fui_pad_binds_rename(const FuiPadSpec* spec, const char* path, const char* guid, const char* name);
// Forgets the controller; 0 and nothing written for an unknown GUID.
int fui_pad_binds_delete(const FuiPadSpec* spec, const char* path, const char* guid);
// The source shown for the key: the controller's, else the store-wide, else
// the spec's default, else "(unbound)" (also for a key outside the spec).
void fui_pad_binds_label(const FuiPadSpec* spec, const char* path, const char* guid, int key, char* buffer,
                         int capacity);
// How many controllers are remembered.
int fui_pad_binds_known_count(const FuiPadSpec* spec, const char* path);
// The n-th remembered controller in slot order: its GUID and its shown
// name (the display name unless "" or "Gamepad", else "Controller …" with
// the GUID's last 8 characters, else "Controller"); either buffer may be
// null. 1, or 0 (buffers emptied) when there is none.
int fui_pad_binds_known_at(const FuiPadSpec* spec, const char* path, int n, char* guid_buffer, int guid_capacity,
                           char* name_buffer, int name_capacity);
// The controller's display name, or "".
void fui_pad_binds_name(const FuiPadSpec* spec, const char* path, const char* guid, char* buffer, int capacity);
// 1 when the controller is remembered with a name of the user's own.
int fui_pad_binds_name_is_custom(const FuiPadSpec* spec, const char* path, const char* guid);
// The controller's deadzone (0..100), or the spec's default.
int fui_pad_binds_deadzone(const FuiPadSpec* spec, const char* path, const char* guid);
// The folder of base (up to its last "/" or "\") followed by file_name;
// file_name alone without a base or a separator; "" for a null or empty
// file_name. Cut to the capacity.
void fui_pad_binds_sibling_path(const char* base, const char* file_name, char* buffer, int capacity);

// ---- fui_pad_binds_consoles.cpp ----------------------------------------------
//
// Each forwards to the generic call with its console's spec.

void fui_psx_pad_binds_init(const char* path);
void fui_psx_pad_binds_label(const char* path, const char* guid, int key, char* buffer, int capacity);
int fui_psx_pad_binds_set(const char* path, const char* guid, int key, int32_t kind, int32_t index, int32_t sign);
int fui_psx_pad_binds_reset(const char* path, const char* guid);
int fui_psx_pad_binds_remember(const char* path, const char* guid, const char* name, int32_t deadzone);
int fui_psx_pad_binds_save_profile(const char* path, const char* guid, const char* name, int32_t name_custom,
                                   int32_t deadzone);
int fui_psx_pad_binds_rename(const char* path, const char* guid, const char* name);
int fui_psx_pad_binds_delete(const char* path, const char* guid);
int fui_psx_pad_binds_known_count(const char* path);
int fui_psx_pad_binds_known_at(const char* path, int n, char* guid_buffer, int guid_capacity, char* name_buffer,
                               int name_capacity);
void fui_psx_pad_binds_name(const char* path, const char* guid, char* buffer, int capacity);
int fui_psx_pad_binds_name_is_custom(const char* path, const char* guid);
int fui_psx_pad_binds_deadzone(const char* path, const char* guid);

void fui_snes_pad_binds_init(const char* path);
void fui_snes_pad_binds_label(const char* path, const char* guid, int key, char* buffer, int capacity);
int fui_snes_pad_binds_set(const char* path, const char* guid, int key, int32_t kind, int32_t index, int32_t sign);
int fui_snes_pad_binds_reset(const char* path, const char* guid);
int fui_snes_pad_binds_remember(const char* path, const char* guid, const char* name, int32_t deadzone);
int fui_snes_pad_binds_save_profile(const char* path, const char* guid, const char* name, int32_t name_custom,
                                    int32_t deadzone);
int fui_snes_pad_binds_rename(const char* path, const char* guid, const char* name);
int fui_snes_pad_binds_delete(const char* path, const char* guid);
int fui_snes_pad_binds_known_count(const char* path);
int fui_snes_pad_binds_known_at(const char* path, int n, char* guid_buffer, int guid_capacity, char* name_buffer,
                                int name_capacity);
void fui_snes_pad_binds_name(const char* path, const char* guid, char* buffer, int capacity);
int fui_snes_pad_binds_name_is_custom(const char* path, const char* guid);
int fui_snes_pad_binds_deadzone(const char* path, const char* guid);
// The current SDL name of a source name of an older SNES layout (1 to 23
// characters, case ignored: "dpadup" -> "dpup", "lb" -> "leftshoulder" ...),
// or null.
const char* fui_snes_pad_binds_legacy_token(const char* name);
// The SNES key of Controls-page row 0..11 (d-pad, A, B, X, Y, L, R, Start,
// Select); -1 for any other row.
int fui_snes_pad_binds_index_from_ui(int row);

void fui_n64_pad_binds_init(const char* path);
void fui_n64_pad_binds_source(const char* path, const char* guid, int key, char* buffer, int capacity);
int fui_n64_pad_binds_set(const char* path, const char* guid, int key, int32_t kind, int32_t index, int32_t sign);
int fui_n64_pad_binds_reset(const char* path, const char* guid);
int fui_n64_pad_binds_remember(const char* path, const char* guid, const char* name, int32_t deadzone);
int fui_n64_pad_binds_save_profile(const char* path, const char* guid, const char* name, int32_t name_custom,
                                   int32_t deadzone);
int fui_n64_pad_binds_rename(const char* path, const char* guid, const char* name);
int fui_n64_pad_binds_delete(const char* path, const char* guid);
int fui_n64_pad_binds_known_count(const char* path);
int fui_n64_pad_binds_known_at(const char* path, int n, char* guid_buffer, int guid_capacity, char* name_buffer,
                               int name_capacity);
void fui_n64_pad_binds_name(const char* path, const char* guid, char* buffer, int capacity);
int fui_n64_pad_binds_name_is_custom(const char* path, const char* guid);
int fui_n64_pad_binds_deadzone(const char* path, const char* guid);
// "input.ini" beside base (fui_pad_binds_sibling_path).
void fui_n64_pad_binds_path(const char* base, char* buffer, int capacity);
