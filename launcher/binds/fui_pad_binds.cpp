// Gamepad mapping stores and their input.ini.
//
// Sections: stores and texts; profiles and sources; reading; writing;
// finding a store; the generic calls.
#include "launcher/binds/fui_pad_binds.h"

#include <SDL.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/binds_text_internal.h"
#include "launcher/binds/launcher_ini.h"

namespace {

// --- stores and texts ---

FuiPadStore s_stores[FUI_PAD_MAX_STORES];
// The store's file is there but was not read: it is not written until a
// read succeeds. The line saying so is printed once per store.
bool s_unread[FUI_PAD_MAX_STORES];
// Stays set for the rest of the run, even after a later read succeeds, so a store whose file fails
// a second time is not reported again.
bool s_unread_reported[FUI_PAD_MAX_STORES];

const char* const kUnbound = "(unbound)";

// text cut to capacity - 1 bytes into buffer.
void copy_cut(char* buffer, size_t capacity, const char* text) {
  // Capacity 0 has to leave here: capacity - 1 is unsigned and would wrap to a huge limit below. A
  // null text is taken as empty and still writes the NUL.
  if (!buffer || capacity == 0) return;
  size_t n = text ? strlen(text) : 0;
  if (n > capacity - 1) n = capacity - 1;
  if (n) memcpy(buffer, text, n);
  buffer[n] = 0;
}

void copy_out(char* buffer, int capacity, const char* text) {
  if (buffer && capacity > 0) copy_cut(buffer, size_t(capacity), text);
}

// The arrays in a store hold FUI_PAD_MAX_KEYS rows, so every loop over keys must stop here and not
// at key_count: a count of 30 gives 24, a negative one gives 0.
int key_limit(const FuiPadSpec* spec) {
  return spec->key_count < FUI_PAD_MAX_KEYS ? (spec->key_count > 0 ? spec->key_count : 0) : FUI_PAD_MAX_KEYS;
}

// Gives "" and never null, so callers can compare or copy the result directly. A negative key is
// not checked; the callers rule it out first.
const char* default_of(const FuiPadSpec* spec, int key) {
  return key < key_limit(spec) && spec->defaults && spec->defaults[key] ? spec->defaults[key] : "";
}

int clamp_percent(int32_t value) { return value < 0 ? 0 : value > 100 ? 100 : value; }

// The atoi reading: white space, a sign, the digits (0 without), held to
// the i32 range.
int32_t leading_int(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // v is held at 2147483648, one above INT32_MAX, so that a long run of digits cannot overflow the
  // 64-bit value while the lowest i32 can still be reached: "99999999999" gives 2147483647 and
  // "-99999999999" gives -2147483648.
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if ((v = v * 10 + (text[i] - '0')) > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  if (negative) v = -v;
  return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// A GUID as profiles hold it: lower case, at most 39 characters.
std::string guid_key(const char* guid) { return binds_lower(guid ? guid : "").substr(0, FUI_PAD_GUID_MAX); }

// --- profiles and sources ---

FuiPadProfile* find_profile(FuiPadStore* st, const std::string& guid) {
  // An empty GUID never has a profile. Callers turn a null GUID into an empty one through
  // guid_key, so both end here. The comparison is exact, so guid must already have been through
  // guid_key.
  if (guid.empty()) return nullptr;
  for (FuiPadProfile& p : st->profiles)
    if (p.in_use && guid == p.guid) return &p;
  return nullptr;
}

// The GUID's profile, made from the defaults under the store-wide mapping
// in the first free slot when there is none; null when all are in use.
FuiPadProfile* alloc_map(FuiPadStore* st, const std::string& guid) {
  if (guid.empty()) return nullptr;
  if (FuiPadProfile* found = find_profile(st, guid)) return found;
  for (FuiPadProfile& p : st->profiles) {
    if (p.in_use) continue;
    // A freed or never used slot becomes a full profile here, with no name. The sources are
    // copied, not linked: store-wide lines read after this point do not reach the profile. A
    // store-wide key that is unbound gives the profile the spec's default.
    memset(&p, 0, sizeof p);
    p.in_use = 1;
    p.deadzone = st->spec->default_deadzone;
    copy_cut(p.guid, sizeof p.guid, guid.c_str());
    for (int k = 0; k < key_limit(st->spec); ++k)
      copy_cut(p.sources[k], sizeof p.sources[k], st->mapping[k][0] ? st->mapping[k] : default_of(st->spec, k));
    return &p;
  }
  return nullptr;
}

// One "key = source" line into sources: the first source of a list, lower
// case; "none" and "disabled" unbind. Unknown keys are ignored.
void parse_mapping_line(const FuiPadSpec* spec, char (*sources)[FUI_PAD_SOURCE_MAX + 1], const std::string& key,
                        const std::string& value) {
  // Only the file's key is lowered, so the spec's keys must be lower case to match, and one longer
  // than 31 characters would never match.
  const std::string name = binds_lower(key).substr(0, 31);
  for (int k = 0; k < key_limit(spec); ++k) {
    if (name != spec->keys[k]) continue;
    // Without a comma find gives npos and the whole value is taken. "A, b" becomes "a"; "none, a"
    // becomes "none" and so unbinds the key.
    std::string source = binds_lower(binds_trim(value.substr(0, value.find(','))));
    if (source == "none" || source == "disabled") source.clear();
    copy_cut(sources[k], sizeof sources[k], source.c_str());
    return;
  }
}

// A d-pad direction holding another direction's default while that one
// holds it too gets its own default back. Whether anything changed.
bool heal_cardinals(const FuiPadSpec* spec, char (*sources)[FUI_PAD_SOURCE_MAX + 1]) {
  // The range is cut to the keys in use, so a spec without d-pad keys (count 0) leaves the loops
  // empty and nothing is healed.
  const int first = spec->cardinal_first < 0 ? 0 : spec->cardinal_first;
  int end = first + (spec->cardinal_count > 0 ? spec->cardinal_count : 0);
  if (end > key_limit(spec)) end = key_limit(spec);
  bool changed = false;
  for (int i = first; i < end; ++i) {
    // An unbound direction stays unbound, and one that already holds its own default needs no
    // repair.
    if (!sources[i][0] || strcmp(sources[i], default_of(spec, i)) == 0) continue;
    for (int j = first; j < end; ++j) {
      // With defaults "dpup" and "dpdown": if up and down both hold "dpdown", up goes back to
      // "dpup". If the two are swapped, down does not hold its own default, so the swap is taken
      // as intended and kept.
      if (j == i || strcmp(sources[j], default_of(spec, j)) != 0 || strcmp(sources[i], default_of(spec, j)) != 0)
        continue;
      // The repair is made in place, so later directions are compared with the healed value. A
      // direction holding "dpup" can become a conflict only because up has just got "dpup" back.
      copy_cut(sources[i], sizeof sources[i], default_of(spec, i));
      changed = true;
      break;
    }
  }
  return changed;
}

// --- reading ---

// The pieces a 256-byte line buffer takes: lines of at most 255 characters,
// a longer line read as several.
std::vector<std::string> line_pieces(const std::vector<uint8_t>& text) {
  std::vector<std::string> pieces;
  const char* bytes = reinterpret_cast<const char*>(text.data());
  size_t at = 0;
  // Each round moves on by at least one byte, as a lone newline is a piece of its own. A line of
  // 300 characters gives pieces of 255 and 45, the second with the newline; after exactly 255
  // characters the newline follows alone and is skipped as blank by the readers.
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && end - at < 255 && text[end] != '\n') ++end;
    if (end < text.size() && text[end] == '\n' && end - at < 255) ++end;
    pieces.emplace_back(bytes + at, end - at);
    at = end;
  }
  return pieces;
}

enum Section { SEC_OTHER, SEC_MAPPING, SEC_PROFILE, SEC_GAMEPADS };

// The defaults, then the file over them. What reading the file found; its
// bytes in *text.
BindsRead load_ini(FuiPadStore* st, std::vector<uint8_t>* text) {
  const FuiPadSpec* spec = st->spec;
  // st->path must be set before the call. Everything held in memory is dropped first, so when the
  // file is missing or unreadable the store is left with the defaults and no profiles.
  memset(st->mapping, 0, sizeof st->mapping);
  memset(st->profiles, 0, sizeof st->profiles);
  for (int k = 0; k < key_limit(spec); ++k) copy_cut(st->mapping[k], sizeof st->mapping[k], default_of(spec, k));
  const BindsRead read = binds_read_file(st->path, text);
  if (read != BINDS_READ_OK) return read;
  Section section = SEC_OTHER;
  // Points into the store's fixed array, so it stays valid while other profiles are added. It is
  // used only in SEC_PROFILE, which is entered only when it is not null.
  FuiPadProfile* profile = nullptr;
  for (const std::string& piece : line_pieces(*text)) {
    const std::string line = binds_trim(piece);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // Headers are tested before the "=" below, so a header that contains "=" is not taken for a
    // mapping line.
    const LauncherIniHeader header = launcher_ini_header(line, LAUNCHER_INI_PAD_STORE);
    if (header.header) {
      const std::string name = binds_lower(header.name);
      section = SEC_OTHER;
      if (name == "mapping") {
        section = SEC_MAPPING;
      } else if (name == "gamepads") {
        section = SEC_GAMEPADS;
      } else if (name.compare(0, 8, "mapping.") == 0 && name.size() > 8) {
        // The profile exists from its header on, lines or not.
        profile = alloc_map(st, guid_key(name.c_str() + 8));
        section = profile ? SEC_PROFILE : SEC_OTHER;
      }
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos || section == SEC_OTHER) continue;
    const std::string key = binds_trim(line.substr(0, eq)), value = binds_trim(line.substr(eq + 1));
    if (section == SEC_MAPPING) {
      parse_mapping_line(spec, st->mapping, key, value);
    } else if (section == SEC_GAMEPADS) {
      // A line here is "guid = name" and creates the profile if needed. It overwrites a name from
      // the profile's own section, while that section fills only an empty name, so a non-empty
      // [gamepads] name wins in either order.
      if (FuiPadProfile* p = alloc_map(st, guid_key(key.c_str())))
        copy_cut(p->name, sizeof p->name, value.c_str());
    } else {
      const std::string lower = binds_lower(key);
      if (lower == "deadzone")
        profile->deadzone = clamp_percent(leading_int(value));
      else if (lower == "name_custom")
        profile->name_custom = leading_int(value) != 0;
      else if (lower != "name")
        parse_mapping_line(spec, profile->sources, key, value);
      else if (!profile->name[0])  // a [gamepads] name came first
        copy_cut(profile->name, sizeof profile->name, value.c_str());
    }
  }
  return BINDS_READ_OK;
}

bool has_probe_line(const std::vector<uint8_t>& text, const char* const* probe) {
  for (const std::string& piece : line_pieces(text)) {
    const std::string line = binds_trim(piece);
    // One matching prefix is enough for the file to count as up to date. The comparison is case
    // sensitive and made at the start of the trimmed line.
    for (const char* const* prefix = probe; *prefix; ++prefix)
      if (line.compare(0, strlen(*prefix), *prefix) == 0) return true;
  }
  return false;
}

// --- writing ---

void append_line(std::string& out, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the length the whole text would have had, not what it stored. For a result
  // of 600 only the 511 characters in the buffer are appended, then the newline.
  const int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n > 0) out.append(text, size_t(n) < sizeof text ? size_t(n) : sizeof text - 1);
  out += '\n';
}

int column_width(const FuiPadSpec* spec) {
  if (spec->key_width > 0) return spec->key_width;
  // 11 is the length of "name_custom", the longest of the fixed keys in a profile section, so the
  // "=" signs line up even when the spec's own keys are short.
  int width = 11;
  for (int k = 0; k < key_limit(spec); ++k)
    if (int(strlen(spec->keys[k])) > width) width = int(strlen(spec->keys[k]));
  return width;
}

// A header of the store's own: [mapping], [gamepads], [mapping.<anything>].
bool is_store_header(const LauncherIniHeader& header) {
  // "[mapping.]" counts as the store's own here, although load_ini makes no profile from it, so it
  // is dropped at the next write.
  const std::string name = binds_lower(header.name);
  return name == "mapping" || name == "gamepads" || name.compare(0, 8, "mapping.") == 0;
}

void report_unread(int index) {
  if (s_unread_reported[index]) return;
  s_unread_reported[index] = true;
  fprintf(stderr, "[pad_binds] could not read %s; not rewritten\n", s_stores[index].path);
}

// The lines outside the store's sections (or the seed), then the store. A
// file that is there but cannot be read is not replaced.
int write_ini(int index) {
  FuiPadStore* st = &s_stores[index];
  const FuiPadSpec* spec = st->spec;
  std::vector<uint8_t> text;
  // The file is read again for each write, so changes another program made outside the store's
  // sections since the load are carried over. s_unread also blocks the write when the file has
  // become readable since: memory then holds only defaults and would replace the user's mappings.
  if (s_unread[index] || binds_read_file(st->path, &text) == BINDS_READ_FAILED) {
    report_unread(index);
    return 0;
  }
  std::string out;
  bool dropping = false;
  const char* bytes = reinterpret_cast<const char*>(text.data());
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = at;
    while (end < text.size() && text[end] != '\n') ++end;
    const std::string line(bytes + at, end - at);
    // Empty lines are not carried over. Splitting is on the newline alone, so a carriage return
    // stays part of its line, and a last line without a newline gets one.
    if (line.empty()) continue;
    const LauncherIniHeader header = launcher_ini_header(line, LAUNCHER_INI_PAD_STORE);
    // The state changes only at a header: lines from a store header up to the next foreign header
    // are dropped, comments among them included, since the store writes those sections anew below.
    // Lines before the first header are kept.
    if (header.header) dropping = is_store_header(header);
    if (!dropping) out.append(line).push_back('\n');
  }
  // The seed goes in only when no line was kept, so it never lands on top of a user's own text.
  // From the next write on, it is read back like any other line of the file.
  if (out.empty() && spec->seed) out = spec->seed;

  const int width = column_width(spec);
  bool named = false;
  for (const FuiPadProfile& p : st->profiles) named = named || (p.in_use && p.name[0]);
  if (named) {
    append_line(out, "[gamepads]");
    for (const FuiPadProfile& p : st->profiles)
      if (p.in_use && p.name[0]) append_line(out, "%s = %s", p.guid, p.name);
    append_line(out, "%s", "");
  }
  // Each key is written, with "none" for an unbound one. Leaving the line out would bring the
  // default back at the next load, because load_ini starts from the defaults.
  append_line(out, "[mapping]");
  for (int k = 0; k < key_limit(spec); ++k)
    append_line(out, "%-*s = %s", width, spec->keys[k], st->mapping[k][0] ? st->mapping[k] : "none");
  append_line(out, "%s", "");
  for (const FuiPadProfile& p : st->profiles) {
    if (!p.in_use) continue;
    // Written for a profile without a name too: the header alone brings the controller back at the
    // next load.
    append_line(out, "[mapping.%s]", p.guid);
    append_line(out, "%-*s = %d", width, "deadzone", clamp_percent(p.deadzone));
    append_line(out, "%-*s = %d", width, "name_custom", p.name_custom ? 1 : 0);
    for (int k = 0; k < key_limit(spec); ++k)
      append_line(out, "%-*s = %s", width, spec->keys[k], p.sources[k][0] ? p.sources[k] : "none");
    append_line(out, "%s", "");
  }
  // On failure the change stays in memory and goes out with the next write that succeeds, unless
  // the file is loaded again first.
  if (binds_store_file(st->path, out)) return 1;
  fprintf(stderr, "[pad_binds] could not write %s\n", st->path);
  return 0;
}

// --- finding a store ---

int store_index(const FuiPadSpec* spec) {
  // Specs are told apart by address, so a spec has to outlive its store, which is never given
  // back. The spec must not be null here: it would match a free store. Both callers check that
  // first.
  for (int i = 0; i < FUI_PAD_MAX_STORES; ++i)
    if (s_stores[i].spec == spec) return i;
  for (int i = 0; i < FUI_PAD_MAX_STORES; ++i) {
    if (s_stores[i].spec) continue;
    memset(&s_stores[i], 0, sizeof s_stores[i]);
    s_stores[i].spec = spec;
    return i;
  }
  fprintf(stderr, "[pad_binds] no free store for spec %p \xE2\x80\x94 raise FUI_PAD_MAX_STORES\n",
          static_cast<const void*>(spec));
  return -1;
}

// The spec's store, with the file read unless it was read from this path.
// Rewrites a missing file, one whose d-pad directions were healed, and one
// without the spec's legacy probe lines. Null for a fifth spec.
FuiPadStore* ensure_init(const FuiPadSpec* spec, const char* path) {
  if (!spec) return nullptr;
  const int index = store_index(spec);
  if (index < 0) return nullptr;
  FuiPadStore* st = &s_stores[index];
  // A null path never matches, so each such call reads "input.ini" again. A spec has a single
  // store, so calls that alternate between two paths load the file at each change of path.
  if (st->loaded && path && strcmp(path, st->path) == 0) return st;
  copy_cut(st->path, sizeof st->path, path ? path : "input.ini");
  std::vector<uint8_t> text;
  const BindsRead read = load_ini(st, &text);
  bool healed = heal_cardinals(spec, st->mapping);
  for (FuiPadProfile& p : st->profiles)
    if (p.in_use && heal_cardinals(spec, p.sources)) healed = true;
  // Set after a failed read as well: later calls with the same path then work on the defaults
  // without trying the file again. fui_pad_binds_init clears the flag and so makes a new attempt.
  st->loaded = 1;
  s_unread[index] = read == BINDS_READ_FAILED;
  if (s_unread[index]) {
    report_unread(index);
    return st;
  }
  bool rewrite = read == BINDS_READ_MISSING || healed;
  // text is only looked at after a successful read, since a missing file has already set rewrite.
  if (!rewrite && spec->legacy_probe) rewrite = !has_probe_line(text, spec->legacy_probe);
  if (rewrite) write_ini(index);
  return st;
}

// Gives the index shared by s_stores, s_unread and s_unread_reported; st must point into s_stores.
int index_of(const FuiPadStore* st) { return int(st - s_stores); }

}  // namespace

// --- the generic calls ---

void fui_pad_binds_init(const FuiPadSpec* spec, const char* path) {
  if (!spec) return;
  const int index = store_index(spec);
  if (index < 0) return;
  // Forces the read even for the same path. Changes that never reached the file are lost by it.
  s_stores[index].loaded = 0;
  ensure_init(spec, path);
}

int fui_pad_binds_set(const FuiPadSpec* spec, const char* path, const char* guid, int key, int32_t kind,
                      int32_t index, int32_t sign) {
  FuiPadStore* st = ensure_init(spec, path);
  // The key is checked before alloc_map, so a bad key does not leave a new profile behind.
  if (!st || key < 0 || key >= key_limit(spec)) return 0;
  FuiPadProfile* p = alloc_map(st, guid_key(guid));
  if (!p) return 0;
  // Stays empty for an unknown kind or a button out of range. That unbinds the key, and the change
  // is still written and can return 1.
  std::string source;
  if (kind == 1) {
    if (index >= 0 && index < SDL_CONTROLLER_BUTTON_MAX)
      if (const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(index))) source = name;
  } else if (kind == 2) {
    const char* name = index >= 0 && index < SDL_CONTROLLER_AXIS_MAX
                           ? SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(index))
                           : nullptr;
    // The left stick's vertical axis with sign -1 gives "lefty-"; a sign of 0 counts as positive.
    // An axis out of range still binds, as "axis+" or "axis-".
    source = std::string(name ? name : "axis") + (sign < 0 ? "-" : "+");
  }
  copy_cut(p->sources[key], sizeof p->sources[key], source.c_str());
  return write_ini(index_of(st));
}

int fui_pad_binds_reset(const FuiPadSpec* spec, const char* path, const char* guid) {
  FuiPadStore* st = ensure_init(spec, path);
  FuiPadProfile* p = st ? alloc_map(st, guid_key(guid)) : nullptr;
  if (!p) return 0;
  // Goes back to the spec's defaults, not to the store-wide mapping a new profile starts from.
  // Name and deadzone are kept.
  for (int k = 0; k < key_limit(spec); ++k) copy_cut(p->sources[k], sizeof p->sources[k], default_of(spec, k));
  return write_ini(index_of(st));
}

int fui_pad_binds_remember(const FuiPadSpec* spec, const char* path, const char* guid, const char* name,
                           int32_t deadzone) {
  FuiPadStore* st = ensure_init(spec, path);
  FuiPadProfile* p = st ? alloc_map(st, guid_key(guid)) : nullptr;
  if (!p) return 0;
  // A controller's own name does not replace the user's.
  if (name && name[0] && strcmp(name, "Gamepad") != 0 && (!p->name_custom || !p->name[0]))
    copy_cut(p->name, sizeof p->name, name);
  if (deadzone >= 0) p->deadzone = clamp_percent(deadzone);
  return write_ini(index_of(st));
}

int fui_pad_binds_save_profile(const FuiPadSpec* spec, const char* path, const char* guid, const char* name,
                               int32_t name_custom, int32_t deadzone) {
  FuiPadStore* st = ensure_init(spec, path);
  FuiPadProfile* p = st ? alloc_map(st, guid_key(guid)) : nullptr;
  if (!p) return 0;
  // A null or empty name keeps the old one, but the custom flag below is replaced in any case.
  if (name && name[0]) copy_cut(p->name, sizeof p->name, name);
  p->name_custom = name_custom != 0;
  p->deadzone = clamp_percent(deadzone < 0 ? spec->default_deadzone : deadzone);
  return write_ini(index_of(st));
}

int fui_pad_binds_rename(const FuiPadSpec* spec, const char* path, const char* guid, const char* name) {
  FuiPadStore* st = ensure_init(spec, path);
  // Checked before alloc_map, so an empty name does not create a profile.
  if (!st || !name || !name[0]) return 0;
  FuiPadProfile* p = alloc_map(st, guid_key(guid));
  if (!p) return 0;
  copy_cut(p->name, sizeof p->name, name);
  p->name_custom = 1;
  return write_ini(index_of(st));
}

int fui_pad_binds_delete(const FuiPadSpec* spec, const char* path, const char* guid) {
  FuiPadStore* st = ensure_init(spec, path);
  FuiPadProfile* p = st ? find_profile(st, guid_key(guid)) : nullptr;
  if (!p) return 0;
  // Clearing in_use frees the slot, and the next new controller takes the first free one. It can
  // therefore appear in the middle of the list fui_pad_binds_known_at walks.
  memset(p, 0, sizeof *p);
  return write_ini(index_of(st));
}

void fui_pad_binds_label(const FuiPadSpec* spec, const char* path, const char* guid, int key, char* buffer,
                         int capacity) {
  if (!buffer || capacity <= 0) return;
  FuiPadStore* st = ensure_init(spec, path);
  const char* text = kUnbound;
  if (st && key >= 0 && key < key_limit(spec)) {
    // Uses find_profile, so asking for a label never adds a controller to the store. text points
    // into the store or at a constant and is copied before the return.
    const FuiPadProfile* p = find_profile(st, guid_key(guid));
    if (p && p->sources[key][0])
      text = p->sources[key];
    else if (st->mapping[key][0])
      text = st->mapping[key];
    else if (default_of(spec, key)[0])
      text = default_of(spec, key);
  }
  copy_out(buffer, capacity, text);
}

int fui_pad_binds_known_count(const FuiPadSpec* spec, const char* path) {
  FuiPadStore* st = ensure_init(spec, path);
  int count = 0;
  if (st)
    for (const FuiPadProfile& p : st->profiles) count += p.in_use != 0;
  return count;
}

int fui_pad_binds_known_at(const FuiPadSpec* spec, const char* path, int n, char* guid_buffer, int guid_capacity,
                           char* name_buffer, int name_capacity) {
  copy_out(guid_buffer, guid_capacity, "");
  copy_out(name_buffer, name_capacity, "");
  FuiPadStore* st = ensure_init(spec, path);
  if (!st || n < 0) return 0;
  for (const FuiPadProfile& p : st->profiles) {
    // Free slots are skipped before n is touched. With slots 0 and 2 in use and n = 1, slot 0
    // lowers n to 0, slot 1 leaves it alone, and slot 2 is the one returned.
    if (!p.in_use || n-- > 0) continue;
    copy_out(guid_buffer, guid_capacity, p.guid);
    const size_t length = strlen(p.guid);
    std::string shown;
    if (p.name[0] && strcmp(p.name, "Gamepad") != 0)
      shown = p.name;
    else if (length >= 8)
      shown = std::string("Controller \xE2\x80\xA6") + (p.guid + length - 8);
    else
      shown = "Controller";
    copy_out(name_buffer, name_capacity, shown.c_str());
    return 1;
  }
  return 0;
}

void fui_pad_binds_name(const FuiPadSpec* spec, const char* path, const char* guid, char* buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  FuiPadStore* st = ensure_init(spec, path);
  const FuiPadProfile* p = st ? find_profile(st, guid_key(guid)) : nullptr;
  copy_out(buffer, capacity, p ? p->name : "");
}

int fui_pad_binds_name_is_custom(const FuiPadSpec* spec, const char* path, const char* guid) {
  FuiPadStore* st = ensure_init(spec, path);
  const FuiPadProfile* p = st ? find_profile(st, guid_key(guid)) : nullptr;
  return p && p->name_custom ? 1 : 0;
}

int fui_pad_binds_deadzone(const FuiPadSpec* spec, const char* path, const char* guid) {
  // Checked here because the fallback below reads the spec even when there is no store.
  if (!spec) return 0;
  FuiPadStore* st = ensure_init(spec, path);
  const FuiPadProfile* p = st ? find_profile(st, guid_key(guid)) : nullptr;
  return p ? clamp_percent(p->deadzone) : spec->default_deadzone;
}

void fui_pad_binds_sibling_path(const char* base, const char* file_name, char* buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  if (!file_name || !file_name[0]) {
    buffer[0] = 0;
    return;
  }
  std::string path = file_name;
  if (base) {
    // The separator itself is kept: for "roms/a.bin" last is 4, the first 5 characters "roms/" are
    // taken and file_name follows.
    const size_t last = std::string(base).find_last_of("/\\");
    if (last != std::string::npos) path = std::string(base, last + 1) + file_name;
  }
  copy_out(buffer, capacity, path.c_str());
}
