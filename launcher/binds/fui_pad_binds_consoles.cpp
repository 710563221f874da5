// The four consoles' pad specs and the console wrappers.
//
// Sections: tables and specs; PlayStation; SNES; Nintendo 64.
#include <cstdio>
#include <cstring>

#include "launcher/binds/fui_pad_binds.h"

// --- tables and specs ---

const char* const kPsxPadKeyName[24] = {
    "up",    "down",    "left",    "right",    "triangle", "circle",  "cross",   "square",
    "l1",    "l2",      "r1",      "r2",       "l3",       "r3",      "start",   "select",
    "ls_up", "ls_down", "ls_left", "ls_right", "rs_up",    "rs_down", "rs_left", "rs_right",
};
// Runs parallel to kPsxPadKeyName: the entry at an index is the default source of the input named
// at that index, so both tables must be reordered together. Index 6 pairs "cross" with "a". Stick
// directions carry a sign, and since SDL's Y axes grow downward, "ls_up" at index 16 is "lefty-".
const char* const kPsxPadDefaults[24] = {
    "dpup",         "dpdown",      "dpleft",        "dpright",      "y",         "b",          "a",       "x",
    "leftshoulder", "lefttrigger", "rightshoulder", "righttrigger", "leftstick", "rightstick", "start",   "back",
    "lefty-",       "lefty+",      "leftx-",        "leftx+",       "righty-",   "righty+",    "rightx-", "rightx+",
};

// SNES A and B take the controller's B and A, X and Y its Y and X.
const char* const kSnesPadKeyName[12] = {"up", "down", "left", "right", "select", "start",
                                         "a",  "b",    "x",    "y",     "l",      "r"};
// Follows kSnesPadKeyName index for index. Index 6, "a", gets "b" and index 7, "b", gets "a", the
// swap described above; index 4, "select", gets "back".
const char* const kSnesPadDefaults[12] = {"dpup", "dpdown", "dpleft", "dpright", "back",         "start",
                                          "b",    "a",      "y",      "x",       "leftshoulder", "rightshoulder"};

// The buttons come first here and the d-pad starts at index 4, unlike the other three tables,
// which start with the directions. An index from another console's table therefore can't be used
// here: 0 is "a", not "up".
const char* const kN64PadKeyName[18] = {
    "a", "b",    "z",      "start",  "dpad_up", "dpad_down", "dpad_left",  "dpad_right", "l",
    "r", "c_up", "c_down", "c_left", "c_right", "stick_up",  "stick_down", "stick_left", "stick_right",
};
// Parallel to kN64PadKeyName. The C buttons sit on the right stick, so index 10, "c_up", is
// "righty-". Index 2, "z", names the trigger with an explicit "+", while the PlayStation table
// writes its triggers without a sign.
const char* const kN64PadDefaults[18] = {
    "a",       "b",       "lefttrigger+", "start",         "dpup",    "dpdown",
    "dpleft",  "dpright", "leftshoulder", "rightshoulder", "righty-", "righty+",
    "rightx-", "rightx+", "lefty-",       "lefty+",        "leftx-",  "leftx+",
};

// Two runs of ten in the same order, so an input's second source lies ten places after its first:
// "a" is 4 and "a_alt" is 14. The binding model computes the index that way, and inserting a name
// in just one run would break it.
const char* const kFuiGbaPadKeys[20] = {
    "up",     "down",     "left",     "right",     "a",     "b",     "l",     "r",     "start",     "select",
    "up_alt", "down_alt", "left_alt", "right_alt", "a_alt", "b_alt", "l_alt", "r_alt", "start_alt", "select_alt",
};
// A and B take the controller buttons of the same name, without the swap in the SNES table.
const char* const kFuiGbaPadDefaults[20] = {
    "dpup", "dpdown", "dpleft", "dpright", "a", "b", "leftshoulder", "rightshoulder", "start", "back",
    // The second sources.
    "", "", "", "", "", "", "", "", "", "",
};

namespace {

// This seed has a real section after its comment lines, [controller] with three settings, while
// the SNES and N64 seeds hold comment lines alone.
const char* const kPsxSeed =
    "; PSXFerrox input mapping. PSX buttons are active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n";

const char* const kSnesSeed =
    "; snesferrox input mapping. A SNES button is active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>],\n"
    "; keyed by SDL joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n";

// The three hex escapes are the UTF-8 bytes of a dash. The space after \x94 ends the escape; a hex
// digit directly behind it would be read as part of the number, so keep a separator there when
// rewording.
const char* const kN64Seed =
    "; n64tarn input mapping. An N64 input is active when its listed source is\n"
    "; pressed. Per-device overrides live in [mapping.<guid>], keyed by SDL\n"
    "; joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "; Keyboard binds are NOT here \xE2\x80\x94 they stay in the runners' own input.cfg.\n"
    "\n";

// A file with any of these lines already has the analogue-stick keys.
const char* const kPsxLegacyProbe[] = {"ls_", "rs_", nullptr};

}  // namespace

// The fields are filled by position, and the tables decay to plain pointers, so the spec carries
// no array length of its own. The count, here 24, is written by hand and has to change with both
// tables. Of the four specs, this is the one that has a legacy probe.
const FuiPadSpec kPsxPadSpec = {kPsxPadKeyName, kPsxPadDefaults, 24, 4, 10, 9, kPsxSeed, kPsxLegacyProbe, 0};
const FuiPadSpec kSnesPadSpec = {kSnesPadKeyName, kSnesPadDefaults, 12, 4, 10, 0, kSnesSeed, nullptr, 0};
// The one spec of the four whose last value is not 0. Its count of 18 belongs to the two N64
// tables.
const FuiPadSpec kN64PadSpec = {kN64PadKeyName, kN64PadDefaults, 18, 4, 15, 0, kN64Seed, nullptr, 4};
// There is no seed text and no wrapper set for this spec: the binding model passes it straight to
// the fui_pad_binds calls. The count of 20 covers both sources of the ten inputs.
const FuiPadSpec kFuiGbaPadSpec = {kFuiGbaPadKeys, kFuiGbaPadDefaults, 20, 4, 20, 0, nullptr, nullptr, 0};

// --- PlayStation ---

void fui_psx_pad_binds_init(const char* path) { fui_pad_binds_init(&kPsxPadSpec, path); }
// The key is an index into kPsxPadKeyName, 0 to 23, and not a Controls-page row of another
// console. The text goes into the caller's buffer.
void fui_psx_pad_binds_label(const char* path, const char* guid, int key, char* buffer, int capacity) {
  fui_pad_binds_label(&kPsxPadSpec, path, guid, key, buffer, capacity);
}
// The binding model passes kind 1 for a button and 2 for an axis, with sign giving the axis
// direction. It treats a result of 0 as a failed write, so the result has to be passed through
// unchanged.
int fui_psx_pad_binds_set(const char* path, const char* guid, int key, int32_t kind, int32_t index, int32_t sign) {
  return fui_pad_binds_set(&kPsxPadSpec, path, guid, key, kind, index, sign);
}
int fui_psx_pad_binds_reset(const char* path, const char* guid) {
  return fui_pad_binds_reset(&kPsxPadSpec, path, guid);
}
int fui_psx_pad_binds_remember(const char* path, const char* guid, const char* name, int32_t deadzone) {
  return fui_pad_binds_remember(&kPsxPadSpec, path, guid, name, deadzone);
}
int fui_psx_pad_binds_save_profile(const char* path, const char* guid, const char* name, int32_t name_custom,
                                   int32_t deadzone) {
  return fui_pad_binds_save_profile(&kPsxPadSpec, path, guid, name, name_custom, deadzone);
}
int fui_psx_pad_binds_rename(const char* path, const char* guid, const char* name) {
  return fui_pad_binds_rename(&kPsxPadSpec, path, guid, name);
}
int fui_psx_pad_binds_delete(const char* path, const char* guid) {
  return fui_pad_binds_delete(&kPsxPadSpec, path, guid);
}
int fui_psx_pad_binds_known_count(const char* path) { return fui_pad_binds_known_count(&kPsxPadSpec, path); }
// The GUID and the name go to separate buffers, each with its own capacity; the order of the four
// arguments must match the shared call, since swapped pairs would still compile.
int fui_psx_pad_binds_known_at(const char* path, int n, char* guid_buffer, int guid_capacity, char* name_buffer,
                               int name_capacity) {
  return fui_pad_binds_known_at(&kPsxPadSpec, path, n, guid_buffer, guid_capacity, name_buffer, name_capacity);
}
void fui_psx_pad_binds_name(const char* path, const char* guid, char* buffer, int capacity) {
  fui_pad_binds_name(&kPsxPadSpec, path, guid, buffer, capacity);
}
int fui_psx_pad_binds_name_is_custom(const char* path, const char* guid) {
  return fui_pad_binds_name_is_custom(&kPsxPadSpec, path, guid);
}
int fui_psx_pad_binds_deadzone(const char* path, const char* guid) {
  return fui_pad_binds_deadzone(&kPsxPadSpec, path, guid);
}

// --- SNES ---

void fui_snes_pad_binds_init(const char* path) { fui_pad_binds_init(&kSnesPadSpec, path); }
void fui_snes_pad_binds_label(const char* path, const char* guid, int key, char* buffer, int capacity) {
  fui_pad_binds_label(&kSnesPadSpec, path, guid, key, buffer, capacity);
}
int fui_snes_pad_binds_set(const char* path, const char* guid, int key, int32_t kind, int32_t index, int32_t sign) {
  return fui_pad_binds_set(&kSnesPadSpec, path, guid, key, kind, index, sign);
}
int fui_snes_pad_binds_reset(const char* path, const char* guid) {
  return fui_pad_binds_reset(&kSnesPadSpec, path, guid);
}
int fui_snes_pad_binds_remember(const char* path, const char* guid, const char* name, int32_t deadzone) {
  return fui_pad_binds_remember(&kSnesPadSpec, path, guid, name, deadzone);
}
int fui_snes_pad_binds_save_profile(const char* path, const char* guid, const char* name, int32_t name_custom,
                                    int32_t deadzone) {
  return fui_pad_binds_save_profile(&kSnesPadSpec, path, guid, name, name_custom, deadzone);
}
int fui_snes_pad_binds_rename(const char* path, const char* guid, const char* name) {
  return fui_pad_binds_rename(&kSnesPadSpec, path, guid, name);
}
int fui_snes_pad_binds_delete(const char* path, const char* guid) {
  return fui_pad_binds_delete(&kSnesPadSpec, path, guid);
}
int fui_snes_pad_binds_known_count(const char* path) { return fui_pad_binds_known_count(&kSnesPadSpec, path); }
int fui_snes_pad_binds_known_at(const char* path, int n, char* guid_buffer, int guid_capacity, char* name_buffer,
                                int name_capacity) {
  return fui_pad_binds_known_at(&kSnesPadSpec, path, n, guid_buffer, guid_capacity, name_buffer, name_capacity);
}
void fui_snes_pad_binds_name(const char* path, const char* guid, char* buffer, int capacity) {
  fui_pad_binds_name(&kSnesPadSpec, path, guid, buffer, capacity);
}
int fui_snes_pad_binds_name_is_custom(const char* path, const char* guid) {
  return fui_pad_binds_name_is_custom(&kSnesPadSpec, path, guid);
}
int fui_snes_pad_binds_deadzone(const char* path, const char* guid) {
  return fui_pad_binds_deadzone(&kSnesPadSpec, path, guid);
}

namespace {

// Pairs an older button name with the SDL game controller name that replaces it.
struct LegacyToken {
  const char* old_name;
  const char* sdl_name;
};

// The old names must be lower case, because the lookup lowers its input before comparing. Several
// old names may share one SDL name, as "l1" and "lb" do. Names that did not change, such as "a"
// and "start", are listed too, since a name without a row is answered with null.
const LegacyToken kLegacyToken[] = {
    {"dpadup", "dpup"},
    {"dpaddown", "dpdown"},
    {"dpadleft", "dpleft"},
    {"dpadright", "dpright"},
    {"a", "a"},
    {"b", "b"},
    {"x", "x"},
    {"y", "y"},
    {"back", "back"},
    {"start", "start"},
    {"guide", "guide"},
    {"l1", "leftshoulder"},
    {"lb", "leftshoulder"},
    {"r1", "rightshoulder"},
    {"rb", "rightshoulder"},
    {"l2", "lefttrigger"},
    {"r2", "righttrigger"},
    {"l3", "leftstick"},
    {"r3", "rightstick"},
};

// Controls-page rows: the d-pad, A, B, X, Y, L, R, Start, Select.
const int kUiToStore[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};

}  // namespace

// Translates one old name without regard to ASCII case. Null comes back for a null, empty,
// overlong or unknown name. A found name is a string literal, so the caller must not free it.
const char* fui_snes_pad_binds_legacy_token(const char* name) {
  if (!name) return nullptr;
  const size_t length = strlen(name);
  // 23 characters plus the terminator just fill the 24-byte copy below.
  if (length < 1 || length > 23) return nullptr;
  char lower[24];
  // Running up to and including length copies the terminator as well, which strcmp needs. The
  // range test lowers A to Z whatever the locale: "DPadUp" becomes "dpadup" and is answered with
  // "dpup".
  for (size_t i = 0; i <= length; ++i)
    lower[i] = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
  for (const LegacyToken& t : kLegacyToken)
    if (strcmp(lower, t.old_name) == 0) return t.sdl_name;
  return nullptr;
}

// Turns a page row into an index of kSnesPadKeyName. Row 4, A, gives 6 and row 10, Start, gives 5;
// a row outside 0 to 11 gives -1.
int fui_snes_pad_binds_index_from_ui(int row) { return row >= 0 && row < 12 ? kUiToStore[row] : -1; }

// --- Nintendo 64 ---

void fui_n64_pad_binds_init(const char* path) { fui_pad_binds_init(&kN64PadSpec, path); }
void fui_n64_pad_binds_source(const char* path, const char* guid, int key, char* buffer, int capacity) {
  fui_pad_binds_label(&kN64PadSpec, path, guid, key, buffer, capacity);
}
int fui_n64_pad_binds_set(const char* path, const char* guid, int key, int32_t kind, int32_t index, int32_t sign) {
  return fui_pad_binds_set(&kN64PadSpec, path, guid, key, kind, index, sign);
}
int fui_n64_pad_binds_reset(const char* path, const char* guid) {
  return fui_pad_binds_reset(&kN64PadSpec, path, guid);
}
int fui_n64_pad_binds_remember(const char* path, const char* guid, const char* name, int32_t deadzone) {
  return fui_pad_binds_remember(&kN64PadSpec, path, guid, name, deadzone);
}
int fui_n64_pad_binds_save_profile(const char* path, const char* guid, const char* name, int32_t name_custom,
                                   int32_t deadzone) {
  return fui_pad_binds_save_profile(&kN64PadSpec, path, guid, name, name_custom, deadzone);
}
int fui_n64_pad_binds_rename(const char* path, const char* guid, const char* name) {
  return fui_pad_binds_rename(&kN64PadSpec, path, guid, name);
}
int fui_n64_pad_binds_delete(const char* path, const char* guid) {
  return fui_pad_binds_delete(&kN64PadSpec, path, guid);
}
int fui_n64_pad_binds_known_count(const char* path) { return fui_pad_binds_known_count(&kN64PadSpec, path); }
int fui_n64_pad_binds_known_at(const char* path, int n, char* guid_buffer, int guid_capacity, char* name_buffer,
                               int name_capacity) {
  return fui_pad_binds_known_at(&kN64PadSpec, path, n, guid_buffer, guid_capacity, name_buffer, name_capacity);
}
void fui_n64_pad_binds_name(const char* path, const char* guid, char* buffer, int capacity) {
  fui_pad_binds_name(&kN64PadSpec, path, guid, buffer, capacity);
}
int fui_n64_pad_binds_name_is_custom(const char* path, const char* guid) {
  return fui_pad_binds_name_is_custom(&kN64PadSpec, path, guid);
}
int fui_n64_pad_binds_deadzone(const char* path, const char* guid) {
  return fui_pad_binds_deadzone(&kN64PadSpec, path, guid);
}
// Needs no spec, as it just fixes the file name "input.ini" for the shared path helper. The base
// is handed on as it came, and the binding model may pass a null one.
void fui_n64_pad_binds_path(const char* base, char* buffer, int capacity) {
  fui_pad_binds_sibling_path(base, "input.ini", buffer, capacity);
}
