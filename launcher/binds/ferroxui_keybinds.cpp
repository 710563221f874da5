// Generic keyboard bindings and their "keybinds.ini".
//
// Sections: tables; players and paths; reading; writing; the interface.
#include "launcher/binds/ferroxui_keybinds.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/binds_text_internal.h"
#include "launcher/binds/launcher_ini.h"

namespace {

// --- tables ---

constexpr int kPlayers = FERROXUI_KEYBINDS_PLAYERS;
constexpr int kButtons = FERROXUI_KEYBINDS_BUTTONS;
constexpr size_t kPathCapacity = 511;  // bytes, the terminating NUL included

const char* const s_buttons[kButtons] = {"a",  "b",    "x",    "y",     "l",  "r",  "start", "select",
                                         "up", "down", "left", "right", "l2", "r2", "l3",    "r3"};

// Players 1 and 2 share the default keys; 3 to 8 start unbound.
constexpr int32_t s_default_binds[kPlayers][kButtons] = {
    {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0},
    {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0},
};

// Starts out equal to the defaults; loading never clears it.
int32_t s_binds[kPlayers][kButtons] = {
    {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0},
    {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0},
};
char s_ini_path[kPathCapacity + 1];
// The file is there but could not be read: it is kept, never written over.
bool s_unreadable = false;
bool s_extra_named[kPlayers - 2];  // players 3 to 8: a section at the last load
// Buttons this program changed that the file may not hold yet: the next save
// applies them to what the file holds then, so another program's changes to
// other buttons stay.
bool s_changed[kPlayers][kButtons];

struct Alias {
  const char* name;
  int32_t scancode;
};
constexpr Alias kAliases[] = {
    {"enter", 40},  {"return", 40}, {"tab", 43},       {"space", 44},  {"lshift", 225}, {"rshift", 229},
    {"lctrl", 224}, {"rctrl", 228}, {"backslash", 49}, {"escape", 41}, {"esc", 41},     {"backspace", 42},
};

const char* const kHeader =
    "# Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
    "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
    "#\n"
    "# Both players default to the same keys. Only a player whose Input\n"
    "# source is Keyboard reads them, so this is not a conflict unless you\n"
    "# put BOTH players on the keyboard -- rebind one if you do.\n"
    "\n";

// --- players and paths ---

int row_of(int player) { return player >= 2 && player <= kPlayers ? player - 1 : 0; }

bool valid_button(int button) { return button >= 0 && button < kButtons; }

void set_path(const char* path) {
  const char* file = "keybinds.ini";
  size_t folder = 0;
  if (path)
    for (size_t i = 0; path[i]; ++i)
      if (path[i] == '/' || path[i] == '\\') folder = i + 1;
  if (folder == 0 || folder + strlen(file) + 1 > kPathCapacity) {
    snprintf(s_ini_path, sizeof s_ini_path, "%s", file);
    return;
  }
  memcpy(s_ini_path, path, folder);
  memcpy(s_ini_path + folder, file, strlen(file) + 1);
}

// --- reading ---

int32_t key_of(const std::string& value) {
  if (value.empty()) return 0;
  if (int32_t code = binds_scancode_of(value)) return code;
  if (value.size() > 31) return 0;
  const std::string lower = binds_lower(value);
  for (const Alias& a : kAliases)
    if (lower == a.name) return a.scancode;
  return 0;
}

// The row a section header selects ([player1] .. [player8]), or -1 for any
// other section.
int section_row(const LauncherIniHeader& header) {
  for (int row = 0; row < kPlayers; ++row)
    if (launcher_ini_header_is(header, ("player" + std::to_string(row + 1)).c_str(), LAUNCHER_INI_KEYBINDS))
      return row;
  return -1;
}

void read_text(const std::vector<uint8_t>& text) {
  int row = -1;
  for (const std::string& raw : binds_lines(text)) {
    const std::string line = binds_trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const LauncherIniHeader header = launcher_ini_header(line, LAUNCHER_INI_KEYBINDS);
    if (header.header) {
      row = section_row(header);
      if (row >= 2) s_extra_named[row - 2] = true;
      continue;
    }
    const size_t eq = line.find('=');
    if (row < 0 || eq == std::string::npos) continue;
    const std::string name = binds_lower(binds_trim(line.substr(0, eq)));
    for (int b = 0; b < kButtons; ++b)
      if (name == s_buttons[b]) s_binds[row][b] = key_of(binds_trim(line.substr(eq + 1)));
  }
}

// --- writing ---

bool row_written(int row) {
  if (row < 2 || s_extra_named[row - 2]) return true;
  for (int b = 0; b < kButtons; ++b)
    if (s_binds[row][b] != 0) return true;
  return false;
}

std::string file_text() {
  std::string text = kHeader;
  char line[128];
  for (int row = 0; row < kPlayers; ++row) {
    if (!row_written(row)) continue;
    snprintf(line, sizeof line, "[player%d]\n", row + 1);
    text += line;
    for (int b = 0; b < kButtons; ++b) {
      const char* key = binds_scancode_name(s_binds[row][b]);
      snprintf(line, sizeof line, "%-7s = %s\n", s_buttons[b], key ? key : "None");
      text += line;
    }
    text += "\n";
  }
  return text;
}

// Replaces the whole file atomically, so a crash leaves the old file or the
// new one, never a cut one.
int write_defaults() {
  const auto reread = [](const std::vector<uint8_t>& text) {
    int32_t mine[kPlayers][kButtons];
    memcpy(mine, s_binds, sizeof mine);
    read_text(text);
    for (int row = 0; row < kPlayers; ++row)
      for (int b = 0; b < kButtons; ++b)
        if (s_changed[row][b]) s_binds[row][b] = mine[row][b];
  };
  if (!binds_store_merged(s_ini_path, reread, file_text)) {
    fprintf(stderr, "[Keybinds] Could not write %s\n", s_ini_path);
    return 0;
  }
  memset(s_changed, 0, sizeof s_changed);
  printf("[Keybinds] Wrote %s\n", s_ini_path);
  return 1;
}

}  // namespace

// --- the interface ---

void ferroxui_keybinds_init(const char* path) {
  set_path(path);
  s_unreadable = false;
  memset(s_extra_named, 0, sizeof s_extra_named);
  memset(s_changed, 0, sizeof s_changed);
  std::vector<uint8_t> text;
  switch (binds_read_file(s_ini_path, &text)) {
    case BINDS_READ_MISSING:
      write_defaults();
      return;
    case BINDS_READ_FAILED:
      // There but unreadable: kept, never written over this run.
      s_unreadable = true;
      fprintf(stderr, "[launcher] could not read %s; bindings not written\n", s_ini_path);
      return;
    case BINDS_READ_OK:
      break;
  }
  read_text(text);
  printf("[Keybinds] Loaded %s\n", s_ini_path);
}

const int32_t (*ferroxui_keybinds_get())[FERROXUI_KEYBINDS_BUTTONS] { return s_binds; }

int ferroxui_keybinds_button_count() { return kButtons; }

const char* ferroxui_keybinds_button_name(int button) { return valid_button(button) ? s_buttons[button] : "?"; }

int32_t ferroxui_keybinds_get_button(int player, int button) {
  return valid_button(button) ? s_binds[row_of(player)][button] : 0;
}

void ferroxui_keybinds_set_button(int player, int button, int32_t scancode) {
  if (!valid_button(button)) return;
  s_binds[row_of(player)][button] = scancode;
  s_changed[row_of(player)][button] = true;
}

void ferroxui_keybinds_reset_player(int player) {
  const int row = row_of(player);
  memcpy(s_binds[row], s_default_binds[row], sizeof s_binds[row]);
  for (bool& changed : s_changed[row]) changed = true;
}

int ferroxui_keybinds_save() {
  if (s_unreadable) return 0;
  if (!s_ini_path[0]) snprintf(s_ini_path, sizeof s_ini_path, "%s", "keybinds.ini");
  return write_defaults();
}

uint16_t ferroxui_keybinds_read_player(const uint8_t* keyboard_state, int player) {
  if (!keyboard_state) return 0;
  // Button order a, b, x, y, l, r, start, select, up, down, left, right.
  static constexpr int kBit[12] = {3, 11, 2, 10, 1, 0, 8, 9, 7, 6, 5, 4};
  const int32_t* row = s_binds[row_of(player)];
  uint16_t word = 0;
  for (int b = 0; b < 12; ++b) {
    // The state has SDL_NUM_SCANCODES entries; codes past it (mouse buttons) are never held here.
    if (row[b] > 0 && row[b] < SDL_NUM_SCANCODES && keyboard_state[row[b]]) word |= uint16_t(1u << kBit[b]);
  }
  return word;
}
