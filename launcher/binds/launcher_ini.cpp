// The configuration path, the INI key writer and the shared reader.
#include "launcher/binds/launcher_ini.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/binds_text_internal.h"
#include "launcher/binds/launcher_ini_internal.h"
#include "platform/files.h"

const char* g_launcher_config_path = nullptr;

const char* launcher_config_path() {
  return g_launcher_config_path && g_launcher_config_path[0] ? g_launcher_config_path : "config.ini";
}

const LauncherIniHeaders kLauncherIniConfigHeaders = {false, false, false, false};

namespace {

bool space_or_tab(char c) { return c == ' ' || c == '\t'; }

// What a reader trims around a line: blanks and tabs, or every white space.
bool trimmed_blank(char c, bool wide) {
  return space_or_tab(c) || c == '\r' || (wide && (c == '\n' || c == '\v' || c == '\f'));
}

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

// The line as the reader sees it: white space trimmed at both ends.
std::string reader_view(const std::string& line, const LauncherIniHeaders& how) {
  size_t begin = 0, end = line.size();
  while (begin < end && (space_or_tab(line[begin]) || (how.wide_blanks && trimmed_blank(line[begin], true)))) ++begin;
  while (end > begin && trimmed_blank(line[end - 1], how.wide_blanks)) --end;
  return line.substr(begin, end - begin);
}

// A line that starts a section for the reader ("[" first): every such line
// ends the section before it, named or not.
bool header_line(const std::string& view) { return !view.empty() && view[0] == '['; }

// Whether a header line opens section for this reader.
bool opens(const std::string& view, const char* section, const LauncherIniHeaders& how) {
  if (!header_line(view)) return false;
  const size_t close = view.find(']');
  if (close == std::string::npos && how.needs_close) return false;
  std::string name = view.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  if (how.trims_name) name = reader_view(name, {false, false, false, true});
  const size_t n = strlen(section);
  if (name.size() != n) return false;
  return how.case_sensitive ? name == section : starts_with_nocase(name, 0, section, n);
}

bool blank_line(const std::string& line) { return skip_blanks(line, 0) == line.size(); }

// Whether the line assigns key at `at`: the key, blanks, then "=".
bool assigns(const std::string& line, size_t at, const char* key, size_t key_length) {
  if (!starts_with_nocase(line, at, key, key_length)) return false;
  const size_t eq = skip_blanks(line, at + key_length);
  return eq < line.size() && line[eq] == '=';
}

// Whether the reader takes the line as key's entry.
bool live_entry(const std::string& line, const char* key, const LauncherIniHeaders& how) {
  const std::string view = reader_view(line, how);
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
  return launcher_ini_kv_write_for(path, section, key, value, kLauncherIniConfigHeaders);
}

int launcher_ini_kv_write_for(const char* path, const char* section, const char* key, const char* value,
                              const LauncherIniHeaders& how) {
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
    if (!opens(reader_view(lines[i], how), section, how)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !header_line(reader_view(lines[end], how))) ++end;
    bodies.emplace_back(i + 1, end);
  }
  // Every live line of the key in them, so the reader's choice among
  // duplicates (the first or the last) is the new value either way.
  bool replaced = false;
  for (const auto& body : bodies)
    for (size_t i = body.first; i < body.second; ++i)
      if (live_entry(lines[i], key, how)) {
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
    if (line[0] == '[') {
      const size_t close = line.find(']');
      inside = launcher_ini_same(line.substr(1, close == std::string::npos ? std::string::npos : close - 1),
                                 section);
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
