// Nintendo 64 bindings and their "input.cfg".
//
// Sections: tables; reading; writing; labels; the interface.
#include "launcher/binds/fui_n64_binds.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/binds_text_internal.h"

// --- tables ---

const char* const kN64InputKey[FUI_N64_INPUTS] = {
    "A",       "B", "Z", "START", "DPAD_UP", "DPAD_DOWN", "DPAD_LEFT", "DPAD_RIGHT", "L", "R",
    "C_UP", "C_DOWN", "C_LEFT", "C_RIGHT", "STICK_UP", "STICK_DOWN", "STICK_LEFT", "STICK_RIGHT",
};

namespace {

// What the value means depends on the kind: a scancode for a key, a button or axis number for the
// others, -1 for none.
struct Slot {
  int32_t kind, value;
};

constexpr Slot kNone = {FUI_N64_NONE, -1};
constexpr Slot key(int32_t code) { return {FUI_N64_KEY, code}; }
constexpr Slot button(int32_t n) { return {FUI_N64_BUTTON, n}; }
constexpr Slot axis_pos(int32_t n) { return {FUI_N64_AXIS_POS, n}; }
constexpr Slot axis_neg(int32_t n) { return {FUI_N64_AXIS_NEG, n}; }

// Rows follow kN64InputKey and columns are slots 0 and 1. Row 2 is "Z", so Z answers to scancode
// 225 or 44, while row 0, "A", has 27 and a free second slot.
constexpr Slot kN64DefaultsKb[FUI_N64_INPUTS][FUI_N64_SLOTS] = {
    {key(27), kNone},   {key(29), kNone}, {key(225), key(44)}, {key(40), key(88)}, {key(82), kNone},
    {key(81), kNone},   {key(80), kNone}, {key(79), kNone},    {key(20), kNone},   {key(8), kNone},
    {key(12), kNone},   {key(14), kNone}, {key(13), kNone},    {key(15), kNone},   {key(26), kNone},
    {key(22), kNone},   {key(4), kNone},  {key(7), kNone},
};

// Axes: 0 left X, 1 left Y, 2 right X, 3 right Y, 4 and 5 the triggers.
constexpr Slot kN64DefaultsPad[FUI_N64_INPUTS][FUI_N64_SLOTS] = {
    {button(0), kNone},    {button(1), kNone},    {axis_pos(4), axis_pos(5)}, {button(6), kNone},
    {button(11), kNone},   {button(12), kNone},   {button(13), kNone},        {button(14), kNone},
    {button(9), kNone},    {button(10), kNone},   {axis_neg(3), kNone},       {axis_pos(3), kNone},
    {axis_neg(2), kNone},  {axis_pos(2), kNone},  {axis_neg(1), kNone},       {axis_pos(1), kNone},
    {axis_neg(0), kNone},  {axis_pos(0), kNone},
};

// Indexed [device][input][slot] like s_binds. set_device_defaults copies a whole table by its
// size, so both layouts must stay the same.
const Slot (*const kDefaults[FUI_N64_DEVICES])[FUI_N64_SLOTS] = {kN64DefaultsKb, kN64DefaultsPad};
const char* const kDevice[FUI_N64_DEVICES] = {"kb", "pad"};
// The kind words, by kind (0 has none).
const char* const kKindWord[8] = {"", "key", "button", "axis+", "axis-", "joybtn", "joyaxis+", "joyaxis-"};

// Zero-filled until the first load, which is not the same as kNone (value -1), so the interface
// loads before it reads or changes a slot.
Slot s_binds[FUI_N64_DEVICES][FUI_N64_INPUTS][FUI_N64_SLOTS];
bool s_init = false;
// The file is there but could not be read: it is kept, never written over.
bool s_unreadable = false;
// Slots this program changed that the file may not hold yet: the next write
// applies them to what the file holds then, so another program's changes to
// other slots stay.
bool s_changed[FUI_N64_DEVICES][FUI_N64_INPUTS][FUI_N64_SLOTS];

// Put at the top of each text n64_file_text builds. Its lines start with '#', so read_line skips
// them when the file comes back.
const char* const kHeader =
    "# QuarrelonFerrox input bindings - managed by the launcher's\n"
    "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>\n"
    "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)\n"
    "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\n";

const char* file_of(const char* path) { return path && path[0] ? path : "input.cfg"; }

bool in_range(int device, int input, int slot) {
  return device >= 0 && device < FUI_N64_DEVICES && input >= 0 && input < FUI_N64_INPUTS && slot >= 0 &&
         slot < FUI_N64_SLOTS;
}

// Copies all 18 inputs of one device and leaves s_changed alone: a caller that wants the defaults
// to win over the file must mark the slots itself.
void set_device_defaults(int device) { memcpy(s_binds[device], kDefaults[device], sizeof s_binds[device]); }

// --- reading ---

int index_of(const std::string& word, const char* const* names, int count) {
  // The match is exact, case included, and the position found is the index used in s_binds, so the
  // name tables must keep their order.
  for (int i = 0; i < count; ++i)
    if (word == names[i]) return i;
  return -1;
}

// A decimal number, optionally negative, and nothing else.
bool parse_number(const std::string& text, int32_t* out) {
  // For an empty string text[0] is the closing NUL, so i stays 0, equals the size and the text is
  // refused. A lone "-" is refused in the same way with i at 1.
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  int64_t n = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    n = n * 10 + (text[i] - '0');
    // Tested after each digit, so n stays far inside 64 bits however long the text is. 2147483647
    // passes and 2147483648 fails; the sign comes later, so the lowest number taken is
    // -2147483647.
    if (n > INT32_MAX) return false;
  }
  *out = int32_t(text[0] == '-' ? -n : n);
  return true;
}

// The kind of a kind word, told by its length and then its text; 0 unknown.
int32_t kind_of(const std::string& word) {
  int32_t first = 0, last = 0;
  switch (word.size()) {
    case 3: first = last = FUI_N64_KEY; break;
    // The loop below then tries kinds 2 to 5. That takes in the two axis words between them, but
    // those have five characters and cannot equal a word of six.
    case 6: first = FUI_N64_BUTTON, last = FUI_N64_JOYBTN; break;
    case 5: first = FUI_N64_AXIS_POS, last = FUI_N64_AXIS_NEG; break;
    case 8: first = FUI_N64_JOYAXIS_POS, last = FUI_N64_JOYAXIS_NEG; break;
    default: return 0;
  }
  for (int32_t k = first; k <= last; ++k)
    if (word == kKindWord[k]) return k;
  return 0;
}

// Sets out only on success. "axis-:3" has its colon at 5, so the word "axis-" gives kind 4 and the
// rest gives value 3.
bool parse_field(const std::string& field, Slot* out) {
  if (field == "none") {
    *out = kNone;
    return true;
  }
  const size_t colon = field.find(':');
  if (colon == std::string::npos) return false;
  const int32_t kind = kind_of(field.substr(0, colon));
  int32_t value;
  if (kind == 0 || !parse_number(field.substr(colon + 1), &value)) return false;
  *out = {kind, value};
  return true;
}

// One "<dev>.<input>.<idx>=<field>" line, taken exactly as it stands: no
// white space is removed, so a line with blanks in it is skipped.
void read_line(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (line.empty() || line[0] == '#') return;
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return;
  const std::string name = line.substr(0, eq);
  // The name needs two separate dots. In "kb.C_UP.0" they are at 2 and 7, so the input is the 4
  // characters from 3, "C_UP". With more dots the middle part would hold one, and no input name
  // does.
  const size_t first = name.find('.'), last = name.rfind('.');
  if (first == std::string::npos || first == last) return;
  const int device = index_of(name.substr(0, first), kDevice, FUI_N64_DEVICES);
  const int input = index_of(name.substr(first + 1, last - first - 1), kN64InputKey, FUI_N64_INPUTS);
  const std::string slot_text = name.substr(last + 1);
  int32_t slot;
  Slot parsed;
  // The whole line is parsed and checked before s_binds is touched, so a bad line leaves the slot
  // as it was. The tests on slot must come after parse_number, which gives it its value.
  if (device < 0 || input < 0 || slot_text.empty() || !parse_number(slot_text, &slot) || slot < 0 || slot > 1 ||
      !parse_field(line.substr(eq + 1), &parsed))
    return;
  // For Z, with defaults 225 and 44, a file that holds just "kb.Z.0=key:29" ends with 29 in slot 0
  // and none in slot 1: the default 44 does not survive.
  s_binds[device][input][slot] = parsed;
  // A slot 0 line starts the input afresh: a slot 1 line must follow it.
  if (slot == 0) s_binds[device][input][1] = kNone;
}

// Fills both devices with their defaults and reads the file over them.
void load_file(const char* path) {
  for (int d = 0; d < FUI_N64_DEVICES; ++d) set_device_defaults(d);
  // Memory is about to match the file again, so changes that were never written are given up here.
  memset(s_changed, 0, sizeof s_changed);
  std::vector<uint8_t> text;
  s_unreadable = false;
  switch (binds_read_file(file_of(path), &text)) {
    case BINDS_READ_OK:
      break;
    case BINDS_READ_MISSING:
      // The defaults stand and s_unreadable is false, so a later change may create the file.
      return;
    case BINDS_READ_FAILED:
      s_unreadable = true;
      fprintf(stderr, "[launcher] could not read %s; bindings not written\n", file_of(path));
      return;
  }
  for (const std::string& line : binds_lines(text)) read_line(line);
}

// --- writing ---

// A slot that is none by default is left out; one the player unbound is
// written "none", so the default does not come back at the next load.
std::string n64_file_text() {
  std::string text = kHeader;
  // The longest line, "pad.STICK_RIGHT.1=joyaxis+:" with an 11-character number, stays under 40
  // characters, so nothing is cut.
  char line[96];
  for (int d = 0; d < FUI_N64_DEVICES; ++d) {
    for (int i = 0; i < FUI_N64_INPUTS; ++i) {
      // Slot 0 must be written before slot 1, because read_line clears slot 1 when it meets a slot
      // 0 line.
      for (int s = 0; s < FUI_N64_SLOTS; ++s) {
        const Slot& slot = s_binds[d][i][s];
        if (slot.kind == FUI_N64_NONE && kDefaults[d][i][s].kind == FUI_N64_NONE) continue;
        // fui_n64_binds_set stores whatever kind it is given, so this range test keeps the index
        // inside kKindWord. A kind outside 1 to 7 is written as "none".
        if (slot.kind > FUI_N64_NONE && slot.kind <= FUI_N64_JOYAXIS_NEG)
          snprintf(line, sizeof line, "%s.%s.%d=%s:%d\n", kDevice[d], kN64InputKey[i], s, kKindWord[slot.kind],
                   int(slot.value));
        else
          snprintf(line, sizeof line, "%s.%s.%d=none\n", kDevice[d], kN64InputKey[i], s);
        text += line;
      }
    }
  }
  return text;
}

// A file that could not be read keeps the player's bindings.
int save_file(const char* path) {
  if (s_unreadable) return 0;
  // Rebuilds s_binds as the defaults, then the file's present text, then the slots marked in
  // s_changed. The copy in mine comes first because the rebuild overwrites s_binds. If A was set
  // here and B was altered in the file meanwhile, both changes end up in memory.
  const auto reread = [](const std::vector<uint8_t>& text) {
    Slot mine[FUI_N64_DEVICES][FUI_N64_INPUTS][FUI_N64_SLOTS];
    memcpy(mine, s_binds, sizeof mine);
    for (int d = 0; d < FUI_N64_DEVICES; ++d) set_device_defaults(d);
    for (const std::string& line : binds_lines(text)) read_line(line);
    for (int d = 0; d < FUI_N64_DEVICES; ++d)
      for (int i = 0; i < FUI_N64_INPUTS; ++i)
        for (int k = 0; k < FUI_N64_SLOTS; ++k)
          if (s_changed[d][i][k]) s_binds[d][i][k] = mine[d][i][k];
  };
  // n64_file_text reads s_binds, so it has to run after reread has merged the file in. On failure
  // the marks stay, and the next save lays the same slots over the file again.
  if (!binds_store_merged(file_of(path), reread, n64_file_text)) return 0;
  memset(s_changed, 0, sizeof s_changed);
  return 1;
}

// --- labels ---

const char* const kButtonLabel[15] = {"A",  "B",  "X",        "Y",          "Back",       "Guide",      "Start",      "L3",
                                      "R3", "LB", "RB", "D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right"};
// Indexed by axis number, like kAxisNegLabel. Axes 4 and 5 are triggers, so both directions share
// a label.
const char* const kAxisPosLabel[6] = {"L-Stick Right", "L-Stick Down", "R-Stick Right", "R-Stick Down", "LT", "RT"};
const char* const kAxisNegLabel[6] = {"L-Stick Left", "L-Stick Up", "R-Stick Left", "R-Stick Up", "LT", "RT"};

// Keeps a value read from the file or passed by a caller from indexing past the table: button 14
// gives "D-Pad Right", 15 gives the plain word "Button".
const char* pick(const char* const* names, int32_t count, int32_t value, const char* other) {
  return value >= 0 && value < count ? names[value] : other;
}

}  // namespace

void fui_n64_binds_label(int32_t kind, int32_t value, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  switch (kind) {
    case FUI_N64_KEY:
      if (const char* name = binds_scancode_name(value))
        snprintf(buffer, size, "%s", name);
      else
        snprintf(buffer, size, "Key %d", int(value));
      return;
    case FUI_N64_BUTTON: snprintf(buffer, size, "%s", pick(kButtonLabel, 15, value, "Button")); return;
    case FUI_N64_AXIS_POS: snprintf(buffer, size, "%s", pick(kAxisPosLabel, 6, value, "Axis+")); return;
    case FUI_N64_AXIS_NEG: snprintf(buffer, size, "%s", pick(kAxisNegLabel, 6, value, "Axis-")); return;
    case FUI_N64_JOYBTN: snprintf(buffer, size, "Btn %d", int(value)); return;
    case FUI_N64_JOYAXIS_POS: snprintf(buffer, size, "Axis %d+", int(value)); return;
    case FUI_N64_JOYAXIS_NEG: snprintf(buffer, size, "Axis %d-", int(value)); return;
    default: snprintf(buffer, size, "%s", "\xE2\x80\x94"); return;  // an em dash
  }
}

// --- the interface ---

namespace {

// The path matters for loading just once. Later calls work on the bindings in memory, whatever
// path they pass, though a save still goes to the path it is given.
void load_once(const char* path) {
  if (s_init) return;
  load_file(path);
  s_init = true;
}

}  // namespace

void fui_n64_binds_init(const char* path) {
  load_file(path);
  s_init = true;
}

void fui_n64_binds_get(const char* path, int device, int input, int slot, int32_t* kind, int32_t* value) {
  // The outs are filled before the range test, so a caller gets a defined empty slot even for a
  // bad index.
  if (kind) *kind = FUI_N64_NONE;
  if (value) *value = -1;
  if (!in_range(device, input, slot)) return;
  load_once(path);
  if (kind) *kind = s_binds[device][input][slot].kind;
  if (value) *value = s_binds[device][input][slot].value;
}

int fui_n64_binds_set(const char* path, int device, int input, int slot, int32_t kind, int32_t value) {
  if (!in_range(device, input, slot)) return 0;
  // Must come before the store below: a first load afterwards would replace the new value with the
  // default or the file's.
  load_once(path);
  s_binds[device][input][slot] = {kind, value};
  // Marked before saving, since the merge in save_file keeps only marked slots and would otherwise
  // bring back the file's value.
  s_changed[device][input][slot] = true;
  return save_file(path);
}

int fui_n64_binds_reset_device(const char* path, int device) {
  if (device < 0 || device >= FUI_N64_DEVICES) return 0;
  load_once(path);
  set_device_defaults(device);
  // Marks all 36 slots of this device, so its defaults win over the file in the merge. The other
  // device's marks are untouched, and its unmarked slots follow the file.
  memset(s_changed[device], 1, sizeof s_changed[device]);
  return save_file(path);
}
