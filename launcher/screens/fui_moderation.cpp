// The moderation list: its file, lookups and changes.
#include "launcher/screens/fui_moderation.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"

ModerationEntry g_entries[FERROX_MODERATION_MAX];
int32_t g_count = 0;
char g_path[1024];
bool g_loaded = false;

namespace {

// The file exists but could not be read: it is never overwritten this run.
bool s_unreadable = false;
bool s_unreadable_told = false;

const char kHeader[] =
    "# Players you have chosen not to hear from, or not to meet.\n"
    "#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n"
    "#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n"
    "#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";
static_assert(sizeof kHeader - 1 == 561, "the file's header");

void copy_cut(char* out, size_t capacity, const char* text, size_t length) {
  const size_t n = length < capacity - 1 ? length : capacity - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
}

// Trims blanks and tabs at the start, blanks, tabs, CR and LF at the end.
std::string trimmed(const char* s, size_t n) {
  size_t a = 0;
  while (a < n && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (n > a && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n')) --n;
  return std::string(s + a, n - a);
}

int find(const char* id) {
  if (!id || !id[0]) return -1;
  for (int32_t i = 0; i < g_count; ++i)
    if (std::strcmp(g_entries[i].id, id) == 0) return i;
  return -1;
}

// An id the file cannot carry: the loader would not read it back as the
// same bytes (trimmed, taken for a section or a comment, split at "=", or cut
// at a control byte).
bool id_writable(const std::string& id) {
  if (id.empty()) return false;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (blank(id.front()) || blank(id.back())) return false;
  if (id[0] == '[' || id[0] == '#' || id[0] == ';') return false;
  for (char c : id)
    if (c == '=' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

// Reads the next line of up to capacity - 1 characters into line; the rest of
// a longer line is skipped, so its tail is never taken for a line of its own.
bool read_line(FILE* f, char* line, size_t capacity) {
  if (!std::fgets(line, int(capacity), f)) return false;
  const size_t n = std::strlen(line);
  if (n + 1 == capacity && line[n - 1] != '\n')
    for (int c = std::fgetc(f); c != EOF && c != '\n'; c = std::fgetc(f)) {
    }
  return true;
}

void append_section(std::string* out, int32_t level, const char* name) {
  bool any = false;
  for (int32_t i = 0; i < g_count; ++i) any |= g_entries[i].level == level;
  if (!any) return;
  *out += "\n[";
  *out += name;
  *out += "]\n";
  for (int32_t i = 0; i < g_count; ++i) {
    if (g_entries[i].level != level) continue;
    std::string label = g_entries[i].label;
    for (char& c : label)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    *out += g_entries[i].id;
    *out += " = ";
    *out += label;
    *out += "\n";
  }
}

// A change of this run not yet known to be on disk: it is applied again to
// what the file holds at the next write, so a change another program made in
// between is kept, and a write that failed is tried again.
struct Change {
  std::string id;
  std::string label;
  int32_t level;
};
std::vector<Change> s_pending;
// Why the list on screen is not what the file holds; empty once written.
std::string s_unsaved;

// The list as the file holds it now, or false when it exists but cannot be
// read. An id listed in both sections is one entry: the block holds, as the
// writer keeps one line an id.
bool read_list(const char* path) {
  g_count = 0;
  if (platform_path_missing(path)) return true;
  // Regular files only: a FIFO would stall the read.
  FILE* f = platform_file_read_stream(path, 1);
  struct stat st;
  if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (f) std::fclose(f);
    return false;
  }
  char line[512];
  int32_t level = 0;
  while (read_line(f, line, sizeof line)) {
    const std::string t = trimmed(line, std::strlen(line));
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t[0] == '[') {
      level = t == "[ignored]" ? FERROX_MODERATION_IGNORED : t == "[blocked]" ? FERROX_MODERATION_BLOCKED : 0;
      continue;
    }
    if (level == 0) continue;
    const size_t eq = t.find('=');
    const std::string id = trimmed(t.c_str(), eq == std::string::npos ? t.size() : eq);
    const std::string label = eq == std::string::npos ? std::string() : trimmed(t.c_str() + eq + 1, t.size() - eq - 1);
    if (id.empty() || id.size() > size_t(FERROX_MODERATION_ID_MAX)) continue;
    const int known = find(id.c_str());
    if (known >= 0) {
      ModerationEntry& e = g_entries[known];
      e.level = std::max(e.level, level);
      if (!e.label[0]) copy_cut(e.label, sizeof e.label, label.data(), label.size());
      continue;
    }
    if (g_count >= FERROX_MODERATION_MAX) break;
    ModerationEntry& e = g_entries[g_count++];
    copy_cut(e.id, sizeof e.id, id.data(), id.size());
    copy_cut(e.label, sizeof e.label, label.data(), label.size());
    e.level = level;
  }
  const bool read = !std::ferror(f);
  std::fclose(f);
  if (!read) g_count = 0;
  return read;
}

// One change on the list in memory: level 0 removes (the last entry moves
// into its place), another sets the level (and a given label) or appends.
void apply(const Change& c) {
  const int i = find(c.id.c_str());
  if (i >= 0) {
    if (c.level == 0) {
      g_entries[i] = g_entries[--g_count];
      return;
    }
    g_entries[i].level = c.level;
    if (!c.label.empty()) copy_cut(g_entries[i].label, sizeof g_entries[i].label, c.label.data(), c.label.size());
    return;
  }
  if (c.level == 0 || g_count >= FERROX_MODERATION_MAX) return;
  ModerationEntry& e = g_entries[g_count++];
  copy_cut(e.id, sizeof e.id, c.id.data(), c.id.size());
  copy_cut(e.label, sizeof e.label, c.label.data(), c.label.size());
  e.level = c.level;
}

std::string file_text() {
  std::string out(kHeader);
  append_section(&out, FERROX_MODERATION_IGNORED, "ignored");
  append_section(&out, FERROX_MODERATION_BLOCKED, "blocked");
  return out;
}

// Under the file's lock: what the file holds now, this run's changes applied
// on top, written back. A failure keeps the list and the changes in memory.
int write_merged() {
  const int lock = platform_file_lock(g_path);
  bool stored = false;
  int error = 0;
  const std::vector<ModerationEntry> shown(g_entries, g_entries + g_count);
  if (!read_list(g_path)) {
    // Unreadable since it was loaded: never replaced, and the list on screen stays.
    s_unreadable = true;
    std::copy(shown.begin(), shown.end(), g_entries);
    g_count = int32_t(shown.size());
  } else {
    // The list keeps the order it has on screen; entries another program
    // added follow in the file's order.
    std::vector<std::pair<size_t, ModerationEntry>> order;
    for (int32_t i = 0; i < g_count; ++i) {
      size_t at = shown.size() + size_t(i);
      for (size_t j = 0; j < shown.size(); ++j)
        if (std::strcmp(shown[j].id, g_entries[i].id) == 0) at = j;
      order.emplace_back(at, g_entries[i]);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < order.size(); ++i) g_entries[i] = order[i].second;
    for (const Change& c : s_pending) apply(c);
    const std::string out = file_text();
    stored = platform_atomic_store_in_place(platform_atomic_file_store(g_path, out.data(), out.size()), g_path,
                                            "fui") != 0;
    error = errno;
  }
  platform_file_unlock(lock);
  if (stored) {
    s_pending.clear();
    s_unsaved.clear();
    return 0;
  }
  s_unsaved = s_unreadable ? std::string("the file cannot be read") : std::strerror(error ? error : EIO);
  return -1;
}

void changed(const Change& c) {
  s_pending.push_back(c);
  if (s_unreadable) {
    s_unsaved = "the file cannot be read";
    if (!s_unreadable_told)
      std::fputs("[fui] moderation.ini cannot be read; changes are kept for this run only\n", stderr);
    s_unreadable_told = true;
    return;
  }
  write_merged();  // a failure is the page's to tell (ferrox_moderation_unsaved)
}

}  // namespace

int ferrox_moderation_load(const char* dir) {
  std::snprintf(g_path, sizeof g_path, "%s/moderation.ini", dir && dir[0] ? dir : ".");
  g_count = 0;
  g_loaded = true;
  s_unreadable = s_unreadable_told = false;
  s_pending.clear();
  s_unsaved.clear();
  s_unreadable = !read_list(g_path);
  if (s_unreadable) return 0;
  return platform_path_missing(g_path) ? 0 : 1;
}

int ferrox_moderation_save() {
  if (!g_loaded || s_unreadable) return -1;
  return write_merged();
}

const char* ferrox_moderation_unsaved() { return s_unsaved.empty() ? nullptr : s_unsaved.c_str(); }

int ferrox_moderation_level(const char* id) {
  const int i = find(id);
  return i < 0 ? 0 : g_entries[i].level;
}

int ferrox_moderation_is_ignored(const char* id) { return ferrox_moderation_level(id) != 0; }

int ferrox_moderation_is_blocked(const char* id) { return ferrox_moderation_level(id) == FERROX_MODERATION_BLOCKED; }

void ferrox_moderation_set(const char* id, const char* label, int32_t level) {
  if (!id || !id[0]) return;
  if (!label) label = "";
  Change c{id, label, level};
  if (find(id) < 0) {
    if (level == 0 || g_count >= FERROX_MODERATION_MAX) return;
    if (!id_writable(c.id)) {
      std::fputs("[fui] moderation: an account id the list cannot store was not added\n", stderr);
      return;
    }
    if (c.id.size() > size_t(FERROX_MODERATION_ID_MAX)) {
      std::fprintf(stderr, "[fui] moderation: an account id longer than %d characters was not added\n",
                   int(FERROX_MODERATION_ID_MAX));
      return;
    }
  }
  apply(c);
  changed(c);
}

int ferrox_moderation_count() { return g_count; }

int ferrox_moderation_get(int32_t index, char* id, size_t id_size, char* label, size_t label_size, int32_t* level) {
  if (index < 0 || index >= g_count) return 0;
  const ModerationEntry& e = g_entries[index];
  if (id && id_size > 0) copy_cut(id, id_size, e.id, std::strlen(e.id));
  if (label && label_size > 0) copy_cut(label, label_size, e.label, std::strlen(e.label));
  if (level) *level = e.level;
  return 1;
}

size_t ferrox_moderation_blocked_list(char* buffer, size_t size) {
  const bool write = buffer && size > 0;
  if (write) buffer[0] = 0;
  size_t total = 0, used = 0;
  bool first_counted = true, first_written = true;
  for (int32_t i = 0; i < g_count; ++i) {
    if (g_entries[i].level != FERROX_MODERATION_BLOCKED) continue;
    const size_t n = std::strlen(g_entries[i].id);
    total += n + (first_counted ? 0 : 1);
    first_counted = false;
    if (!write) continue;
    const size_t need = n + (first_written ? 0 : 1);
    if (used + need + 1 > size) continue;
    if (!first_written) buffer[used++] = ';';
    std::memcpy(buffer + used, g_entries[i].id, n);
    used += n;
    buffer[used] = 0;
    first_written = false;
  }
  return total;
}
