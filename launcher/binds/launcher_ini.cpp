// The configuration path, the INI key writer and the shared reader.
#include "launcher/binds/launcher_ini.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/binds_text_internal.h"
#include "launcher/binds/launcher_ini_internal.h"
#include "launcher/core/launcher_settings.h"
#include "platform/files.h"

const char* g_launcher_config_path = nullptr;

const char* launcher_config_path() {
  return g_launcher_config_path && g_launcher_config_path[0] ? g_launcher_config_path : "config.ini";
}

namespace {

bool space_or_tab(char c) { return c == ' ' || c == '\t'; }

bool white(char c) { return space_or_tab(c) || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool line_end_blank(char c) { return space_or_tab(c) || c == '\r' || c == '\n'; }

// What a header without its "]" is to a reader.
enum Unclosed {
  UNCLOSED_NAMES_TO_END,  // a header; the name runs to the end of the line
  UNCLOSED_OPENS_NONE,    // a header that ends the section and opens none
  UNCLOSED_NO_HEADER,     // an ordinary line; the section goes on
};

struct HeaderRules {
  bool wide_blanks;     // a line is trimmed of every white space at both ends, else of blanks and tabs
                        // before and blanks, tabs and line ends after
  Unclosed unclosed;
  bool trims_name;      // white space inside the brackets is not part of the name
  bool case_sensitive;  // names compared byte for byte, else case ignored
  size_t name_max;      // a longer name is cut to this many bytes; 0 keeps it whole
};

// One row per LauncherIniReader, in its order.
const HeaderRules kHeaderRules[] = {
    /* CONFIG */ {.wide_blanks = false, .unclosed = UNCLOSED_NAMES_TO_END, .trims_name = false,
                  .case_sensitive = false, .name_max = 0},
    /* SNES_SETTINGS */ {.wide_blanks = true, .unclosed = UNCLOSED_OPENS_NONE, .trims_name = true,
                         .case_sensitive = false, .name_max = LAUNCHER_SETTINGS_SECTION_MAX},
    /* KEYBINDS */ {.wide_blanks = true, .unclosed = UNCLOSED_NAMES_TO_END, .trims_name = false,
                    .case_sensitive = true, .name_max = 0},
    /* GENESIS */ {.wide_blanks = false, .unclosed = UNCLOSED_NO_HEADER, .trims_name = false,
                   .case_sensitive = true, .name_max = 0},
    /* NES */ {.wide_blanks = true, .unclosed = UNCLOSED_NAMES_TO_END, .trims_name = false,
               .case_sensitive = true, .name_max = 0},
    /* PAD_STORE */ {.wide_blanks = true, .unclosed = UNCLOSED_NAMES_TO_END, .trims_name = false,
                     .case_sensitive = false, .name_max = 95},
    /* PSX */ {.wide_blanks = true, .unclosed = UNCLOSED_NAMES_TO_END, .trims_name = false,
               .case_sensitive = true, .name_max = 0},
};
static_assert(sizeof kHeaderRules / sizeof kHeaderRules[0] == LAUNCHER_INI_PSX + 1, "one row per reader");

const HeaderRules& rules_of(LauncherIniReader reader) { return kHeaderRules[reader]; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Whether text at `at` begins with the n bytes of word, case ignored.
bool starts_with_nocase(const std::string& text, size_t at, const char* word, size_t n) {
  if (text.size() < at || text.size() - at < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (lower(text[at + i]) != lower(word[i])) return false;
  return true;
}

size_t skip_blanks(const std::string& text, size_t at) {
  while (at < text.size() && space_or_tab(text[at])) ++at;
  return at;
}

// The line as the reader sees it: trimmed at both ends by its rules.
std::string reader_view(const std::string& line, const HeaderRules& rules) {
  size_t begin = 0, end = line.size();
  while (begin < end && (rules.wide_blanks ? white(line[begin]) : space_or_tab(line[begin]))) ++begin;
  while (end > begin && (rules.wide_blanks ? white(line[end - 1]) : line_end_blank(line[end - 1]))) --end;
  return line.substr(begin, end - begin);
}

}  // namespace

LauncherIniHeader launcher_ini_header(const std::string& line, LauncherIniReader reader) {
  const HeaderRules& rules = rules_of(reader);
  const std::string view = reader_view(line, rules);
  LauncherIniHeader out = {false, false, std::string()};
  if (view.empty() || view[0] != '[') return out;
  const size_t close = view.find(']');
  if (close == std::string::npos) {
    if (rules.unclosed == UNCLOSED_NO_HEADER) return out;
    out.header = true;
    if (rules.unclosed == UNCLOSED_OPENS_NONE) return out;
  }
  out.header = out.opens = true;
  out.name = view.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  if (rules.trims_name) {
    size_t begin = 0, end = out.name.size();
    while (begin < end && white(out.name[begin])) ++begin;
    while (end > begin && white(out.name[end - 1])) --end;
    out.name = out.name.substr(begin, end - begin);
  }
  if (rules.name_max && out.name.size() > rules.name_max) out.name.resize(rules.name_max);
  return out;
}

bool launcher_ini_header_is(const LauncherIniHeader& header, const char* section, LauncherIniReader reader) {
  if (!header.opens || !section) return false;
  const size_t n = strlen(section);
  if (header.name.size() != n) return false;
  return rules_of(reader).case_sensitive ? header.name == section : starts_with_nocase(header.name, 0, section, n);
}

namespace {

bool blank_line(const std::string& line) { return skip_blanks(line, 0) == line.size(); }

// Whether the line assigns key at `at`: the key, blanks, then "=".
bool assigns(const std::string& line, size_t at, const char* key, size_t key_length) {
  if (!starts_with_nocase(line, at, key, key_length)) return false;
  const size_t eq = skip_blanks(line, at + key_length);
  return eq < line.size() && line[eq] == '=';
}

// Whether the reader takes the line as key's entry.
bool live_entry(const std::string& line, const char* key, LauncherIniReader reader) {
  const std::string view = reader_view(line, rules_of(reader));
  return !view.empty() && view[0] != '#' && assigns(view, 0, key, strlen(key));
}

// Where key's line goes in a body [begin, end) without a live line of it: a
// commented "#key =" line to replace (*replace set), else the index to insert
// at, after the body's last non-blank line.
size_t place_of_key(const std::vector<std::string>& lines, size_t begin, size_t end, const char* key,
                    bool* replace) {
  const size_t n = strlen(key);
  *replace = true;
  for (size_t i = begin; i < end; ++i) {
    size_t at = skip_blanks(lines[i], 0);
    if (at < lines[i].size() && lines[i][at] == '#' && assigns(lines[i], skip_blanks(lines[i], at + 1), key, n))
      return i;
  }
  *replace = false;
  size_t after = begin;
  for (size_t i = begin; i < end; ++i)
    if (!blank_line(lines[i])) after = i + 1;
  return after;
}

bool one_line(const char* text) { return !strpbrk(text, "\r\n"); }

}  // namespace

int launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value) {
  return launcher_ini_kv_write_for(path, section, key, value, LAUNCHER_INI_CONFIG);
}

int launcher_ini_kv_write_for(const char* path, const char* section, const char* key, const char* value,
                              LauncherIniReader reader) {
  if (!path || !path[0] || !section || !key || !key[0]) return 0;
  if (!value) value = "";
  // Text that would end the line, or a section name no header can carry,
  // would not read back as written.
  if (!one_line(section) || !one_line(key) || !one_line(value) || strchr(section, ']') || strchr(key, '='))
    return 0;
  char entry[768];
  snprintf(entry, sizeof entry, "%s = %s", key, value);
  char header[96];
  snprintf(header, sizeof header, "[%s]", section);

  std::vector<uint8_t> bytes;
  switch (binds_read_file(path, &bytes)) {
    case BINDS_READ_OK:
    case BINDS_READ_MISSING:
      break;
    case BINDS_READ_FAILED:
      fprintf(stderr, "[launcher] could not read %s; %s not written\n", path, key);
      return 0;
  }
  std::vector<std::string> lines = launcher_ini_lines(bytes);
  // Every section the reader takes under this name, as [head, end) bodies; a
  // header the reader does not take is never written into.
  std::vector<std::pair<size_t, size_t>> bodies;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!launcher_ini_header_is(launcher_ini_header(lines[i], reader), section, reader)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !launcher_ini_header(lines[end], reader).header) ++end;
    bodies.emplace_back(i + 1, end);
  }
  // Every live line of the key in them, so the reader's choice among
  // duplicates (the first or the last) is the new value either way.
  bool replaced = false;
  for (const auto& body : bodies)
    for (size_t i = body.first; i < body.second; ++i)
      if (live_entry(lines[i], key, reader)) {
        lines[i] = entry;
        replaced = true;
      }
  if (!replaced) {
    if (!bodies.empty()) {
      bool replace = false;
      const size_t at = place_of_key(lines, bodies.front().first, bodies.front().second, key, &replace);
      if (replace)
        lines[at] = entry;
      else
        lines.insert(lines.begin() + long(at), entry);
    } else {
      if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
      lines.emplace_back(header);
      lines.emplace_back(entry);
    }
  }
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return binds_store_file(path, text);
}

std::vector<std::string> launcher_ini_lines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  const char* text = reinterpret_cast<const char*>(bytes.data());
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = start;
    while (end < bytes.size() && text[end] != '\n') ++end;
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text + start, stop - start);
    start = end + 1;
  }
  return lines;
}

bool launcher_ini_same(const std::string& a, const char* b) {
  const size_t n = strlen(b);
  return a.size() == n && starts_with_nocase(a, 0, b, n);
}

void launcher_ini_copy(char* buffer, size_t size, const std::string& text) {
  if (!buffer || size == 0) return;
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

int launcher_ini_scan(const char* path, const char* section, LauncherIniRead how,
                      const std::function<bool(const std::string& key, const std::string& value)>& visit) {
  std::vector<uint8_t> bytes;
  if (!platform_file_read_all(path, &bytes)) return 0;
  const char* text = reinterpret_cast<const char*>(bytes.data());
  bool inside = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = start;
    while (end < bytes.size() && text[end] != '\n') ++end;
    size_t begin = start, stop = end;
    start = end + 1;
    while (begin < stop && space_or_tab(text[begin])) ++begin;
    while (stop > begin && (space_or_tab(text[stop - 1]) || text[stop - 1] == '\r')) --stop;
    if (begin == stop) continue;
    const std::string line(text + begin, stop - begin);
    if (line[0] == '#' || (how.semicolon_comments && line[0] == ';')) continue;
    const LauncherIniHeader header = launcher_ini_header(line, LAUNCHER_INI_CONFIG);
    if (header.header) {
      inside = launcher_ini_header_is(header, section, LAUNCHER_INI_CONFIG);
      continue;
    }
    if (!inside) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    size_t key_end = eq;
    while (key_end > 0 && space_or_tab(line[key_end - 1])) --key_end;
    std::string value = line.substr(skip_blanks(line, eq + 1));
    if (how.cut_at_hash) {
      const size_t hash = value.find('#');
      if (hash != std::string::npos) value.resize(hash);
      while (!value.empty() && space_or_tab(value.back())) value.pop_back();
    }
    if (!visit(line.substr(0, key_end), value)) break;
  }
  return 1;
}
