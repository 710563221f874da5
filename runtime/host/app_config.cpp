// Runtime settings file: defaults, the line reader, the writer and the
// remembered-ROM file. Layout and clamps: settings_ini.md.
//
// Sections: records and defaults; conversions; reading; writing; the
// remembered-ROM file.
#include "runtime/host/app_config.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "runtime/host/host_atomic_file.h"

// Keeps one process-wide settings record in step with an INI-style text file. Loading overwrites
// just the keys it finds, so app_config_defaults has to run before app_config_load, and
// app_config_set_video_default before both. The reader cuts the file into lines, tracks the
// current section and routes each key to g_app_config or, for the input sections, to g_input_map.
// Saving formats both into one string and replaces the file in a single store. The remembered-ROM
// functions handle a separate one-line file and share just trim and the atomic store with the
// rest.
AppConfig g_app_config;

namespace {

// --- records and defaults ---

// Set by app_config_set_video_default from the game's wide-mode text.
int32_t s_default_custom_widescreen;
// Index into custom_aspects; zero-initialised, so without a call to the setter the default is off
// with "fit".
int32_t s_default_custom_aspect;

// The position is what mod_widescreen_aspect holds and the text is what the file holds, so
// reordering changes the meaning of indices already in memory.
const char* const custom_aspects[4] = {"fit", "16:9", "21:9", "32:9"};
// Slot 0 doubles as the answer for an unlisted rate.
const int32_t rates[4] = {0, 120, 144, -1};

}  // namespace

// Leaves g_input_map alone; key and pad bindings need their defaults from elsewhere.
void app_config_defaults(void) {
  AppConfig& c = g_app_config;
  c.window_scale = 2;
  c.fullscreen = 1;
  c.linear_filter = 0;
  c.internal_scale = 1;
  c.integer_scale = 0;
  c.widescreen = 0;
  c.widescreen_cells = 8;
  c.mod_widescreen_enabled = s_default_custom_widescreen;
  c.mod_widescreen_aspect = s_default_custom_aspect;
  c.presentation_rate = 0;
  c.volume = 100;
  c.frequency = 48000;
  c.bypass_filter = 0;
  c.skip_launcher = 0;
  c.rewind_enabled = 1;
  c.rewind_depth = 60;
  c.rewind_interval = 6;
  c.diagnostics_enabled = 1;
}

// Changes the two statics and not g_app_config, so the choice shows after the next
// app_config_defaults. Unknown text returns 0 and keeps the earlier default.
int app_config_set_video_default(const char* text) {
  if (!text || strcmp(text, "off") == 0) {
    s_default_custom_widescreen = 0;
    s_default_custom_aspect = 0;
    return 1;
  }
  int aspect = app_config_aspect_index(text);
  if (aspect < 0) return 0;
  s_default_custom_widescreen = 1;
  s_default_custom_aspect = aspect;
  return 1;
}

// --- conversions ---

const char* app_config_aspect_mode(int index) { return unsigned(index) < 4u ? custom_aspects[index] : "fit"; }

// "adaptive" is read as an alias of "fit", so a file that uses it is saved back as "fit". Null or
// unknown text gives -1.
int app_config_aspect_index(const char* text) {
  if (!text) return -1;
  if (strcmp(text, "adaptive") == 0) return 0;
  for (int i = 0; i < 4; ++i)
    if (strcmp(text, custom_aspects[i]) == 0) return i;
  return -1;
}

// The search starts at 1 because 0 means both rate 0 and no match: 144 gives 2, -1 gives 3, 60
// gives 0.
int app_config_presentation_index(int rate) {
  for (int i = 1; i < 4; ++i)
    if (rate == rates[i]) return i;
  return 0;
}

// The unsigned cast turns a negative index into a huge one, so a single comparison rejects both
// ends.
int app_config_presentation_rate(int index) { return unsigned(index) < 4u ? rates[index] : 0; }

namespace {

// --- reading ---

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_trailing(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Leading spaces and tabs skipped; trailing tabs, line feeds, carriage
// returns and spaces cut.
char* trim(char* s) {
  while (is_blank(*s)) ++s;
  size_t n = strlen(s);
  while (n > 0 && is_trailing(s[n - 1])) s[--n] = 0;
  return s;
}

// The leading decimal number with an optional sign, as far as digits go
// (0 without digits), held to the i32 range.
int32_t leading_int(const char* s) {
  while (is_blank(*s)) ++s;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (*s - '0');
    // Held one above INT32_MAX at each digit, so v * 10 cannot overflow 64 bits and -2147483648
    // stays reachable. "99999999999" ends as 2147483647, and with a minus sign as -2147483648.
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// Values up to SEC_INPUT_P1 index the name table in section_of, so both lists must keep the same
// order.
enum Section : int {
  SEC_NONE = -1,
  SEC_VIDEO,
  SEC_AUDIO,
  SEC_LAUNCHER,
  SEC_MODS_WIDESCREEN,
  SEC_REWIND,
  SEC_MODS_DIAGNOSTICS,
  SEC_INPUT_P1,  // + player index, up to SEC_INPUT_P1 + 5
};

// Matching is exact, including case and any blanks inside the brackets. "input.p3" gives
// SEC_INPUT_P1 + 2, while "input.p10" fails the check that the name ends after one digit.
int section_of(const char* name) {
  static const char* const named[SEC_INPUT_P1] = {"video",  "audio",  "launcher", "mods.widescreen",
                                                  "rewind", "mods.diagnostics"};
  for (int i = 0; i < SEC_INPUT_P1; ++i)
    if (strcmp(name, named[i]) == 0) return i;
  if (strncmp(name, "input.p", 7) == 0 && name[7] >= '1' && name[7] <= '6' && name[8] == 0)
    return SEC_INPUT_P1 + (name[7] - '1');
  return SEC_NONE;
}

int button_of(const char* name) {
  for (int i = 0; i < INPUT_BUTTONS; ++i)
    if (strcmp(name, input_button_name(i)) == 0) return i;
  return -1;
}

// Starts from an unbound pad, so "none" or unrecognised text clears an earlier binding. "axis:2:-"
// becomes kind 2, index 2, sign -1; the number stops at the colon.
void read_pad(PadBinding* pad, const char* value) {
  *pad = PadBinding{0, 0, 0};
  if (strncmp(value, "button:", 7) == 0) {
    *pad = PadBinding{1, leading_int(value + 7), 0};
  } else if (strncmp(value, "axis:", 5) == 0) {
    // "axis:N" is the positive direction; "axis:N:-" the negative one.
    const char* last = strrchr(value + 5, ':');
    *pad = PadBinding{2, leading_int(value + 5), last && last[1] == '-' ? -1 : 1};
  }
}

// Unknown keys and button names are ignored, leaving the binding as it was.
void read_input(InputBinding* b, const char* key, const char* value) {
  if (strcmp(key, "device") == 0) {
    b->device = leading_int(value);
  } else if (strcmp(key, "pad_type") == 0) {
    b->pad_type = leading_int(value);
  } else if (strcmp(key, "deadzone") == 0) {
    b->deadzone = leading_int(value);
  } else if (strncmp(key, "key.", 4) == 0) {
    int i = button_of(key + 4);
    if (i >= 0) b->keys[i] = leading_int(value);
  } else if (strncmp(key, "pad.", 4) == 0) {
    int i = button_of(key + 4);
    if (i >= 0) read_pad(&b->pads[i], value);
  }
}

void read_key(int section, const char* key, const char* value) {
  AppConfig& c = g_app_config;
  auto is = [key](const char* name) { return strcmp(key, name) == 0; };
  // Parsed for every key, even a textual one such as aspect, which uses value instead.
  int32_t v = leading_int(value);
  switch (section) {
    // Out-of-range values are treated differently: fullscreen 5 is clamped to 2, but
    // internal_scale 100 falls back to 1 and an unlisted presentation_rate to 0.
    case SEC_VIDEO:
      if (is("window_scale")) c.window_scale = v;
      else if (is("fullscreen")) c.fullscreen = v < 0 ? 0 : v > 2 ? 2 : v;
      else if (is("linear_filter")) c.linear_filter = v;
      else if (is("internal_scale")) c.internal_scale = v >= 1 && v <= 64 ? v : 1;
      else if (is("integer_scale")) c.integer_scale = v;
      else if (is("widescreen")) c.widescreen = v;
      else if (is("widescreen_cells")) c.widescreen_cells = v;
      else if (is("presentation_rate")) c.presentation_rate = app_config_presentation_index(v) ? v : 0;
      break;
    case SEC_AUDIO:
      if (is("volume")) c.volume = v;
      else if (is("frequency")) c.frequency = v == 32040 || v == 32000 || v == 44100 ? v : 48000;
      else if (is("bypass_filter")) c.bypass_filter = v == 1;
      break;
    case SEC_LAUNCHER:
      if (is("skip_launcher")) c.skip_launcher = v;
      break;
    case SEC_MODS_WIDESCREEN:
      if (is("enabled")) c.mod_widescreen_enabled = v == 1;
      else if (is("aspect")) c.mod_widescreen_aspect = app_config_aspect_index(value) < 0 ? 0 : app_config_aspect_index(value);
      break;
    // Here any non-zero value means on, whereas the widescreen mod and bypass_filter need exactly
    // 1.
    case SEC_REWIND:
      if (is("enabled")) c.rewind_enabled = v != 0;
      else if (is("depth")) c.rewind_depth = v;
      else if (is("interval")) c.rewind_interval = v;
      break;
    case SEC_MODS_DIAGNOSTICS:
      if (is("enabled")) c.diagnostics_enabled = v != 0;
      break;
    default:
      // section_of limits the player index to 0-5, which g_input_map must be able to hold.
      if (section >= SEC_INPUT_P1) read_input(&g_input_map[section - SEC_INPUT_P1], key, value);
      break;
  }
}

}  // namespace

// Returns 1 once the file was read, even if no line held a setting, and 0 for a null path or a
// failed read, with the settings untouched.
int app_config_load(const char* path) {
  std::vector<uint8_t> bytes;
  // Regular files only (platform_file_read_all): a FIFO in the user folder
  // would stall the start.
  if (!path) return 0;
  if (!platform_file_read_all(path, &bytes)) {
    // Copied at once, before a later call can change errno. A missing file stays silent; any other
    // failure is reported once per process.
    const int error = errno;
    static int s_refusal_said = 0;
    if (error != ENOENT && !s_refusal_said) {
      s_refusal_said = 1;
      fprintf(stderr, "[config] %s: %s; the settings are the defaults\n", path, platform_file_open_error(error));
    }
    return 0;
  }
  int section = SEC_NONE;
  // Lines are taken whole however long, as the launcher reads and writes
  // them: the tail of a long comment is never read as a setting. Each is cut
  // at a NUL, as a C string.
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = at;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    // A private copy of the line, because trim and the cuts at ']' and '=' write terminators into
    // it.
    std::string whole(reinterpret_cast<const char*>(bytes.data()) + at, end - at);
    at = end + 1;
    char* line = trim(whole.data());
    // Comments are recognised only at the start of a line; later on, a ';' stays part of the
    // value.
    if (!line[0] || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      char* close = strchr(line, ']');
      // A header without ']' leaves the previous section in force, while an unknown name selects
      // SEC_NONE and its keys are skipped.
      if (close) {
        *close = 0;
        section = section_of(line + 1);
      }
      continue;
    }
    // The first '=' splits the line, so a value may contain further ones.
    char* eq = strchr(line, '=');
    if (!eq || section == SEC_NONE) continue;
    *eq = 0;
    read_key(section, trim(line), trim(eq + 1));
  }
  return 1;
}

// Restores five fields from the copy after loading, among them presentation_rate and
// bypass_filter. The input bindings are not preserved and take the file's values.
int app_config_reload_preserving_mods(const char* path) {
  AppConfig keep = g_app_config;
  int loaded = app_config_load(path);
  g_app_config.mod_widescreen_enabled = keep.mod_widescreen_enabled;
  g_app_config.mod_widescreen_aspect = keep.mod_widescreen_aspect;
  g_app_config.diagnostics_enabled = keep.diagnostics_enabled;
  g_app_config.presentation_rate = keep.presentation_rate;
  g_app_config.bypass_filter = keep.bypass_filter;
  return loaded;
}

namespace {

// --- writing ---

void line(std::string& out, const char* format, ...) {
  char text[160];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, so a 200-character result appends
  // just the 159 that fit. An error yields an empty line.
  if (n > 0) out.append(text, size_t(n) < sizeof text ? size_t(n) : sizeof text - 1);
  out += '\n';
}

// Writes the forms read_pad understands; an unknown kind becomes "none" and reads back as unbound.
void write_pad(std::string& out, int button, const PadBinding& pad) {
  const char* name = input_button_name(button);
  if (pad.kind == 1) line(out, "pad.%s = button:%d", name, pad.index);
  else if (pad.kind == 2) line(out, "pad.%s = axis:%d:%c", name, pad.index, pad.sign < 0 ? '-' : '+');
  else line(out, "pad.%s = none", name);
}

}  // namespace

// The text is rebuilt from memory, so hand-written comments and unknown keys in the old file are
// lost.
int app_config_save(const char* path) {
  if (!path) return 0;
  const AppConfig& c = g_app_config;
  std::string out;
  out.reserve(8192);
  line(out, "# segagenesisferrox launcher settings. Edited by the launcher;");
  line(out, "# hand-editable. SDL scancodes are numeric (see SDL_scancode.h).");
  line(out, "");
  line(out, "[video]");
  line(out, "window_scale = %d", c.window_scale);
  line(out, "fullscreen = %d", c.fullscreen);
  line(out, "linear_filter = %d", c.linear_filter);
  line(out, "internal_scale = %d", c.internal_scale);
  line(out, "integer_scale = %d", c.integer_scale);
  line(out, "widescreen = %d", c.widescreen);
  line(out, "widescreen_cells = %d", c.widescreen_cells);
  line(out, "presentation_rate = %d", c.presentation_rate);
  line(out, "");
  line(out, "[audio]");
  line(out, "volume = %d", c.volume);
  line(out, "frequency = %d", c.frequency);
  line(out, "bypass_filter = %d", c.bypass_filter);
  line(out, "");
  line(out, "[launcher]");
  line(out, "skip_launcher = %d", c.skip_launcher);
  line(out, "");
  line(out, "[rewind]");
  line(out, "enabled = %d", c.rewind_enabled);
  line(out, "depth = %d", c.rewind_depth);
  line(out, "interval = %d", c.rewind_interval);
  line(out, "");
  line(out, "[mods.widescreen]");
  line(out, "enabled = %d", c.mod_widescreen_enabled);
  line(out, "aspect = %s", app_config_aspect_mode(c.mod_widescreen_aspect));
  line(out, "");
  line(out, "[mods.diagnostics]");
  line(out, "enabled = %d", c.diagnostics_enabled);
  line(out, "");
  for (int p = 0; p < INPUT_PLAYERS; ++p) {
    const InputBinding& b = g_input_map[p];
    line(out, "[input.p%d]", p + 1);
    // The trailing note does no harm on reading, since leading_int stops at the first non-digit.
    line(out, "device = %d        ; 0 none, 1 keyboard, 2 gamepad, 3 both", b.device);
    line(out, "pad_type = %d      ; 0 = 3-button, 1 = 6-button", b.pad_type);
    line(out, "deadzone = %d", b.deadzone);
    for (int i = 0; i < INPUT_BUTTONS; ++i) line(out, "key.%s = %d", input_button_name(i), b.keys[i]);
    for (int i = 0; i < INPUT_BUTTONS; ++i) write_pad(out, i, b.pads[i]);
    line(out, "");
  }
  // Replaced whole: a crash or a full disk keeps the previous file.
  return platform_atomic_store_in_place(genesis_atomic_file_store(path, out.data(), out.size()), path, "config");
}

// --- the remembered-ROM file ---

int rom_cfg_read(const char* path, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  // Emptied first, so a failed open leaves the caller an empty string.
  buffer[0] = 0;
  FILE* f = path ? platform_file_read_stream(path, 1) : nullptr;
  if (!f) return 0;
  // Takes the first line only, cut to size - 1 characters; the size is capped because fgets takes
  // an int.
  if (!fgets(buffer, int(size < INT_MAX ? size : INT_MAX), f)) buffer[0] = 0;
  fclose(f);
  char* text = trim(buffer);
  // Source and destination overlap when leading blanks were skipped, hence memmove; the extra byte
  // is the terminator.
  memmove(buffer, text, strlen(text) + 1);
  return buffer[0] != 0;
}

int rom_cfg_write(const char* path, const char* text) {
  // Nothing to remember counts as success and leaves an existing file as it is.
  if (!text || !text[0]) return 1;
  std::string bytes = std::string(text) + "\n";
  if (path &&
      platform_atomic_store_in_place(genesis_atomic_file_store(path, bytes.data(), bytes.size()), path, "config"))
    return 1;
  // Saved because fprintf may change errno, then put back for the caller; a null path reports
  // EINVAL.
  const int error = path ? errno : EINVAL;
  fprintf(stderr, "[config] could not write %s\n", path ? path : "(no path)");
  errno = error;
  return 0;
}
