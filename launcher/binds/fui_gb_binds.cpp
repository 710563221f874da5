// The Game Boy bindings' lines in the runtime's preferences file.
#include "launcher/binds/fui_gb_binds.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/binds/binds_text_internal.h"
#include "launcher/binds/launcher_ini_internal.h"

// Keeps one in-memory table of key codes, eight actions by two slots, and mirrors it to matching
// lines of a preferences file. The first getter, setter or reset call fills the table from the
// defaults and the file. Later calls reuse it whatever path they pass, until an explicit init
// loads again. A setter or reset changes the table first, then rewrites the file from all sixteen
// slots.
const char* const kGbActionName[FUI_GB_ACTIONS] = {"up", "down", "left", "right", "a", "b", "start", "select"};
const int32_t kGbDefaults[FUI_GB_ACTIONS][FUI_GB_SLOTS] = {
    {82, 26}, {81, 22}, {80, 4}, {79, 7}, {29, 13}, {27, 14}, {40, 0}, {42, 229},
};

namespace {

int32_t s_gb_binds[FUI_GB_ACTIONS][FUI_GB_SLOTS];
// Set even when the file was missing or unreadable, so a failed load is not retried by the next
// getter.
bool s_gb_binds_init = false;

bool has_path(const char* path) { return path && path[0]; }

void ensure_loaded(const char* path) {
  if (!s_gb_binds_init) fui_gb_binds_init(path);
}

void set_defaults() {
  for (int a = 0; a < FUI_GB_ACTIONS; ++a)
    for (int s = 0; s < FUI_GB_SLOTS; ++s) s_gb_binds[a][s] = kGbDefaults[a][s];
}

// Action 4, slot 1 gives "keyboard.a.1"; the reader and the writer both match lines by this text.
std::string key_of(int action, int slot) { return std::string("keyboard.") + kGbActionName[action] + "." + std::to_string(slot); }

bool space_or_tab(char c) { return c == ' ' || c == '\t'; }

// Whether place (action, slot) is a better keeper of its key than (a2, s2):
// the user's own binding over a default, then slot 0, then the lower action.
bool keeps_over(int action, int slot, int a2, int s2) {
  const int32_t code = s_gb_binds[action][slot];
  // Both places must hold the same code, so one value is tested against each place's default. If
  // the file puts 29 on up slot 0 while a slot 0 still has its default 29, up keeps it, since 29
  // differs from 82.
  const bool own = code != kGbDefaults[action][slot], own2 = code != kGbDefaults[a2][s2];
  if (own != own2) return own;
  if (slot != s2) return slot < s2;
  return action < a2;
}

// Numbers the places action by action, so place 9 is action 4, slot 1. Once a code has been
// handled it sits in one place only, and later visits to it change nothing.
void remove_duplicates() {
  for (int place = 0; place < FUI_GB_ACTIONS * FUI_GB_SLOTS; ++place) {
    const int32_t code = s_gb_binds[place / FUI_GB_SLOTS][place % FUI_GB_SLOTS];
    if (code == 0) continue;
    int keeper = -1;
    for (int other = 0; other < FUI_GB_ACTIONS * FUI_GB_SLOTS; ++other) {
      if (s_gb_binds[other / FUI_GB_SLOTS][other % FUI_GB_SLOTS] != code) continue;
      if (keeper < 0 || keeps_over(other / FUI_GB_SLOTS, other % FUI_GB_SLOTS, keeper / FUI_GB_SLOTS,
                                   keeper % FUI_GB_SLOTS))
        keeper = other;
    }
    for (int other = 0; other < FUI_GB_ACTIONS * FUI_GB_SLOTS; ++other)
      if (other != keeper && s_gb_binds[other / FUI_GB_SLOTS][other % FUI_GB_SLOTS] == code)
        s_gb_binds[other / FUI_GB_SLOTS][other % FUI_GB_SLOTS] = 0;
  }
}

// Whether line assigns key: blanks, the key, blanks, then "=".
bool assigns(const std::string& line, const std::string& key) {
  size_t at = 0;
  while (at < line.size() && space_or_tab(line[at])) ++at;
  if (line.compare(at, key.size(), key) != 0) return false;
  at += key.size();
  while (at < line.size() && space_or_tab(line[at])) ++at;
  // Demanding the "=" keeps a longer key that merely starts with this one from matching.
  return at < line.size() && line[at] == '=';
}

int store_if_given(const char* path) { return has_path(path) ? gb_write_prefs(path) : 0; }

}  // namespace

int gb_load_prefs(const char* path) {
  std::vector<uint8_t> bytes;
  if (!has_path(path) || binds_read_file(path, &bytes) != BINDS_READ_OK) return 0;
  for (const std::string& raw : binds_lines(bytes)) {
    size_t begin = 0;
    while (begin < raw.size() && space_or_tab(raw[begin])) ++begin;
    if (begin == raw.size() || raw[begin] == '#' || raw[begin] == ';') continue;
    const size_t eq = raw.find('=', begin);
    if (eq == std::string::npos) continue;
    const std::string key = binds_trim(raw.substr(begin, eq - begin));
    std::string value = raw.substr(eq + 1);
    size_t vbegin = 0;
    while (vbegin < value.size() && space_or_tab(value[vbegin])) ++vbegin;
    value = binds_trim(value.substr(vbegin));
    for (int a = 0; a < FUI_GB_ACTIONS; ++a)
      for (int s = 0; s < FUI_GB_SLOTS; ++s) {
        if (key != key_of(a, s)) continue;
        // "key:44" binds 44 and "key:" without digits reads as 0, unbound. A value of neither form
        // leaves the slot as it was.
        if (value.compare(0, 4, "key:") == 0)
          s_gb_binds[a][s] = int32_t(strtol(value.c_str() + 4, nullptr, 10));
        else if (value == "none")
          s_gb_binds[a][s] = 0;
      }
  }
  return 1;
}

int gb_write_prefs(const char* path) {
  if (!has_path(path)) return 0;
  std::vector<uint8_t> bytes;
  // A missing file passes this test, and the bindings are then appended to create it.
  if (binds_read_file(path, &bytes) == BINDS_READ_FAILED) {
    fprintf(stderr, "[launcher] could not read %s; bindings not written\n", path);
    return 0;
  }
  std::vector<std::string> lines = launcher_ini_lines(bytes);
  for (int a = 0; a < FUI_GB_ACTIONS; ++a)
    for (int s = 0; s < FUI_GB_SLOTS; ++s) {
      const std::string key = key_of(a, s);
      const std::string entry =
          s_gb_binds[a][s] ? key + "=key:" + std::to_string(s_gb_binds[a][s]) : key + "=none";
      // Every line of the key: the reader lets the last one win.
      bool replaced = false;
      for (std::string& line : lines)
        if (assigns(line, key)) {
          line = entry;
          replaced = true;
        }
      if (!replaced) lines.push_back(entry);
    }
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return binds_store_file(path, text);
}

void fui_gb_binds_init(const char* path) {
  // Defaults go first because the file may name only some slots; duplicates are removed last
  // because a key read from the file can equal a default still held elsewhere.
  set_defaults();
  if (has_path(path)) gb_load_prefs(path);
  remove_duplicates();
  s_gb_binds_init = true;
}

int32_t fui_gb_binds_get_slot(const char* path, int action, int slot) {
  ensure_loaded(path);
  if (action < 0 || action >= FUI_GB_ACTIONS || slot < 0 || slot >= FUI_GB_SLOTS) return 0;
  return s_gb_binds[action][slot];
}

int32_t fui_gb_binds_get(const char* path, int action) { return fui_gb_binds_get_slot(path, action, 0); }

int fui_gb_binds_set_slot(const char* path, int action, int slot, int32_t scancode) {
  ensure_loaded(path);
  if (action < 0 || action >= FUI_GB_ACTIONS || slot < 0 || slot >= FUI_GB_SLOTS ||
      scancode >= FUI_GB_SCANCODE_LIMIT)
    return 0;
  // Clearing comes before the assignment, or the new binding would be wiped too. Putting 29 on up
  // slot 0 leaves a slot 0 unbound, and up's former key is dropped, not swapped.
  if (scancode != 0)
    for (auto& row : s_gb_binds)
      for (int32_t& code : row)
        if (code == scancode) code = 0;
  s_gb_binds[action][slot] = scancode;
  return store_if_given(path);
}

int fui_gb_binds_set(const char* path, int action, int32_t scancode) {
  return fui_gb_binds_set_slot(path, action, 0, scancode);
}

int fui_gb_binds_reset(const char* path) {
  // Loading first sets the flag, so a later getter does not read the file over the reset table.
  // The defaults repeat no non-zero key, so no duplicate pass is needed.
  ensure_loaded(path);
  set_defaults();
  return store_if_given(path);
}
