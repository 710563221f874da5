// Genesis bindings in the runner's settings.ini.
//
// Sections: tables; reading; rewriting a section; the interface.
#include "launcher/binds/fui_genesis_binds.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/binds_text_internal.h"
#include "launcher/binds/launcher_ini.h"

// --- tables ---

const char* const kGenKeyName[FUI_GEN_BUTTONS] = {"Up", "Down", "Left", "Right", "A", "B",
                                                  "C",  "Start", "X", "Y",   "Z", "Mode"};

// Arrows, Z X C, Return; A S D; Backspace.
const int32_t kGenDefaultKeyP1[FUI_GEN_BUTTONS] = {82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42};
// I K J L, N M comma, right Shift; U O P; slash.
const int32_t kGenDefaultKeyP2[FUI_GEN_BUTTONS] = {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56};
// The d-pad; B and A (Genesis A on the right face button); X; Start; Y and
// the shoulders; Back.
const FuiGenesisPad kGenDefaultPad[FUI_GEN_BUTTONS] = {
    {1, 11, 0}, {1, 12, 0}, {1, 13, 0}, {1, 14, 0}, {1, 1, 0},  {1, 0, 0},
    {1, 2, 0},  {1, 6, 0},  {1, 3, 0},  {1, 9, 0},  {1, 10, 0}, {1, 4, 0},
};

namespace {

int32_t s_key[FUI_GEN_PLAYERS][FUI_GEN_BUTTONS];
FuiGenesisPad s_pad[FUI_GEN_PLAYERS][FUI_GEN_BUTTONS];
bool s_init = false;

const char* file_of(const char* path) { return path && path[0] ? path : "settings.ini"; }

bool in_range(int player, int button) {
  return player >= 0 && player < FUI_GEN_PLAYERS && button >= 0 && button < FUI_GEN_BUTTONS;
}

void set_player_defaults(int player) {
  for (int b = 0; b < FUI_GEN_BUTTONS; ++b) {
    s_key[player][b] = player == 0 ? kGenDefaultKeyP1[b] : player == 1 ? kGenDefaultKeyP2[b] : 0;
    s_pad[player][b] = kGenDefaultPad[b];
  }
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Leading blanks and tabs skipped.
size_t skip_blanks(const std::string& text, size_t at) {
  while (at < text.size() && is_blank(text[at])) ++at;
  return at;
}

// The section of player p (0..3).
std::string player_section(int p) { return "input.p" + std::to_string(p + 1); }

// --- reading ---

// Leading blanks and tabs, and trailing blanks, tabs, carriage returns and
// line feeds, removed.
std::string trim_line(const std::string& text) {
  const size_t begin = skip_blanks(text, 0);
  size_t end = text.size();
  while (end > begin && (is_blank(text[end - 1]) || text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
  return text.substr(begin, end - begin);
}

// What atoi reads: blanks, an optional sign, the digits that follow (0
// without any), held to the i32 range.
int32_t leading_int(const char* s) {
  while (is_blank(*s)) ++s;
  const bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s)
    if ((v = v * 10 + (*s - '0')) > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  if (negative) v = -v;
  return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

int button_of(const char* name) {
  for (int b = 0; b < FUI_GEN_BUTTONS; ++b)
    if (strcmp(name, kGenKeyName[b]) == 0) return b;
  return -1;
}

FuiGenesisPad parse_pad(const char* value) {
  if (strncmp(value, "button:", 7) == 0) return {1, leading_int(value + 7), 0};
  if (strncmp(value, "axis:", 5) == 0) {
    // The sign follows a second ":"; without one the axis is positive.
    const char* last = strrchr(value + 5, ':');
    return {2, leading_int(value + 5), last && last[1] == '-' ? -1 : 1};
  }
  return {0, 0, 0};
}

void read_line(const std::string& raw, int* player) {
  const std::string line = trim_line(raw);
  if (line.empty() || line[0] == '#' || line[0] == ';') return;
  const LauncherIniHeader header = launcher_ini_header(line, LAUNCHER_INI_GENESIS);
  if (header.header) {
    *player = -1;
    for (int p = 0; p < FUI_GEN_PLAYERS; ++p)
      if (launcher_ini_header_is(header, player_section(p).c_str(), LAUNCHER_INI_GENESIS)) *player = p;
    return;
  }
  const size_t eq = line.find('=');
  if (*player < 0 || eq == std::string::npos) return;
  const std::string key = trim_line(line.substr(0, eq)), value = trim_line(line.substr(eq + 1));
  if (key.compare(0, 4, "key.") == 0) {
    const int b = button_of(key.c_str() + 4);
    if (b >= 0) s_key[*player][b] = leading_int(value.c_str());
  } else if (key.compare(0, 4, "pad.") == 0) {
    const int b = button_of(key.c_str() + 4);
    if (b >= 0) s_pad[*player][b] = parse_pad(value.c_str());
  }
}

// Reads the file over the tables line by line, each line whole however long
// (the writer keeps lines whole too, so the tail of a long comment never
// reads as a binding), each cut at a NUL like a C string. A file that cannot
// be read leaves the tables.
void gen_load_ini(const char* path) {
  std::vector<uint8_t> text;
  if (binds_read_file(file_of(path), &text) != BINDS_READ_OK) return;
  const char* bytes = reinterpret_cast<const char*>(text.data());
  int player = -1;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && text[end] != '\n') ++end;
    if (end < text.size()) ++end;
    std::string piece(bytes + at, end - at);
    piece.resize(strlen(piece.c_str()));
    read_line(piece, &player);
    at = end;
  }
}

// --- rewriting a section ---

// The file's lines, split at line feeds, each without its trailing carriage
// returns.
std::vector<std::string> file_lines(const std::vector<uint8_t>& text) {
  std::vector<std::string> lines;
  const char* bytes = reinterpret_cast<const char*>(text.data());
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && text[end] != '\n') ++end;
    size_t cut = end;
    while (cut > at && bytes[cut - 1] == '\r') --cut;
    lines.emplace_back(bytes + at, cut - at);
    at = end + 1;
  }
  return lines;
}

bool is_header(const std::string& line) { return launcher_ini_header(line, LAUNCHER_INI_GENESIS).header; }

bool opens(const std::string& line, const std::string& section) {
  return launcher_ini_header_is(launcher_ini_header(line, LAUNCHER_INI_GENESIS), section.c_str(),
                                LAUNCHER_INI_GENESIS);
}

bool is_blank_line(const std::string& line) { return skip_blanks(line, 0) == line.size(); }

// Whether line sets the key prefix: prefix, blanks, "=".
bool sets(const std::string& line, const std::string& prefix) {
  size_t at = skip_blanks(line, 0);
  if (line.compare(at, prefix.size(), prefix) != 0) return false;
  at = skip_blanks(line, at + prefix.size());
  return at < line.size() && line[at] == '=';
}

// The end of the section whose header is at index header.
size_t section_end(const std::vector<std::string>& lines, size_t header) {
  size_t end = header + 1;
  while (end < lines.size() && !is_header(lines[end])) ++end;
  return end;
}

struct OwnLine {
  std::string prefix, text;
};

// The player's 24 lines, keys then pads, each with its match prefix.
std::vector<OwnLine> own_lines(int p) {
  std::vector<OwnLine> out;
  char text[96];
  for (int b = 0; b < FUI_GEN_BUTTONS; ++b) {
    snprintf(text, sizeof text, "key.%s = %d", kGenKeyName[b], int(s_key[p][b]));
    out.push_back({std::string("key.") + kGenKeyName[b], text});
  }
  for (int b = 0; b < FUI_GEN_BUTTONS; ++b) {
    const FuiGenesisPad& pad = s_pad[p][b];
    if (pad.kind == 1)
      snprintf(text, sizeof text, "pad.%s = button:%d", kGenKeyName[b], int(pad.index));
    else if (pad.kind == 2)
      snprintf(text, sizeof text, "pad.%s = axis:%d:%c", kGenKeyName[b], int(pad.index), pad.sign < 0 ? '-' : '+');
    else
      snprintf(text, sizeof text, "pad.%s = none", kGenKeyName[b]);
    out.push_back({std::string("pad.") + kGenKeyName[b], text});
  }
  return out;
}

// Replaces every line of [begin, end) that sets the key; whether one did.
bool replace_in(std::vector<std::string>& lines, size_t begin, size_t end, const OwnLine& own) {
  bool found = false;
  for (size_t i = begin; i < end; ++i)
    if (sets(lines[i], own.prefix)) lines[i] = own.text, found = true;
  return found;
}

// Rewrites the player's 24 lines in place and keeps every other line. The
// reader lets a later line (or a later section of the same name) win, so
// every line that sets one of the keys gets the new value. A file that is
// there but cannot be read is left alone.
int gen_write_player(const char* path, int p) {
  const char* file = file_of(path);
  std::vector<uint8_t> text;
  if (binds_read_file(file, &text) == BINDS_READ_FAILED) {
    fprintf(stderr, "[launcher] could not read %s; bindings not written\n", file);
    return 0;
  }
  std::vector<std::string> lines = file_lines(text);
  const std::string section = player_section(p), header = "[" + section + "]";
  const std::vector<OwnLine> own = own_lines(p);

  size_t first = 0;
  while (first < lines.size() && !opens(lines[first], section)) ++first;
  if (first == lines.size()) {
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back(header);
    for (const OwnLine& o : own) lines.push_back(o.text);
  } else {
    size_t end = section_end(lines, first);
    for (const OwnLine& o : own) {
      if (replace_in(lines, first + 1, end, o)) continue;
      size_t after = first + 1;
      for (size_t i = first + 1; i < end; ++i)
        if (!is_blank_line(lines[i])) after = i + 1;
      lines.insert(lines.begin() + ptrdiff_t(after), o.text);
      ++end;
    }
    for (size_t h = end; h < lines.size(); ++h) {
      if (!opens(lines[h], section)) continue;
      for (const OwnLine& o : own) replace_in(lines, h + 1, section_end(lines, h), o);
    }
  }

  std::string out;
  for (const std::string& line : lines) out.append(line).push_back('\n');
  return binds_store_file(file, out);
}

void load_all(const char* path, FuiGenesisSnapshot snapshot) {
  for (int p = 0; p < FUI_GEN_PLAYERS; ++p) set_player_defaults(p);
  if (snapshot) {
    for (int p = 0; p < FUI_GEN_PLAYERS; ++p) {
      for (int b = 0; b < FUI_GEN_BUTTONS; ++b) {
        int32_t code = s_key[p][b];
        FuiGenesisPad pad = s_pad[p][b];
        if (snapshot(p, b, &code, &pad.kind, &pad.index, &pad.sign)) {
          s_key[p][b] = code;
          s_pad[p][b] = pad;
        }
      }
    }
  }
  gen_load_ini(path);
  s_init = true;
}

void load_once(const char* path) {
  if (!s_init) load_all(path, nullptr);
}

}  // namespace

// --- the interface ---

void fui_genesis_binds_init_snapshot(const char* path, FuiGenesisSnapshot snapshot) { load_all(path, snapshot); }

void fui_genesis_binds_init(const char* path) { load_all(path, nullptr); }

int32_t fui_genesis_binds_get_key(const char* path, int player, int button) {
  if (!in_range(player, button)) return 0;
  load_once(path);
  return s_key[player][button];
}

void fui_genesis_binds_get_pad(const char* path, int player, int button, int32_t* kind, int32_t* index,
                               int32_t* sign) {
  FuiGenesisPad pad = {0, 0, 0};
  if (in_range(player, button)) {
    load_once(path);
    pad = s_pad[player][button];
  }
  if (kind) *kind = pad.kind;
  if (index) *index = pad.index;
  if (sign) *sign = pad.sign;
}

int fui_genesis_binds_set_key(const char* path, int player, int button, int32_t scancode) {
  if (!in_range(player, button)) return 0;
  load_once(path);
  s_key[player][button] = scancode;
  return gen_write_player(path, player);
}

int fui_genesis_binds_set_pad(const char* path, int player, int button, int32_t kind, int32_t index,
                              int32_t sign) {
  if (!in_range(player, button)) return 0;
  load_once(path);
  s_pad[player][button] = {kind, index, kind == 2 ? (sign < 0 ? -1 : 1) : 0};
  return gen_write_player(path, player);
}

int fui_genesis_binds_reset(const char* path, int player) {
  if (player < 0 || player >= FUI_GEN_PLAYERS) return 0;
  load_once(path);
  set_player_defaults(player);
  return gen_write_player(path, player);
}
