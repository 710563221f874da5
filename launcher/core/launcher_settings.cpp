// The "SUPER NINTENDO" host's settings file. Sections: the rows; the value
// words; the ini reader; load and save.
#include "launcher/core/launcher_settings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "launcher/binds/launcher_ini.h"
#include "platform/files.h"

// ---- The rows -------------------------------------------------------------------

namespace {

// Expands to two initialisers, the field's offset and its size, which fill two neighbouring
// columns of a row.
#define LS_INT(name) offsetof(FerroxLauncherCSettings, name), sizeof(int32_t)
// The size is that of the whole character array, terminator included; loading and saving use it as
// the limit of the text.
#define LS_TEXT(name) offsetof(FerroxLauncherCSettings, name), sizeof(FerroxLauncherCSettings::name)
// Gives the offset of the host's flag, not its value, so that one constant table serves whatever
// record is passed in later.
#define LS_OFFER(name) offsetof(FerroxLauncherCIntegration, name)

// SourceP1, Deadzone and GuidP1 are arrays indexed by player. These offsets point at element 1,
// the second player's value, by adding the size of one element.
constexpr size_t kSourceP2 = offsetof(FerroxLauncherCSettings, SourceP1) + sizeof(int32_t);
constexpr size_t kDeadzoneP2 = offsetof(FerroxLauncherCSettings, Deadzone) + sizeof(int32_t);
constexpr size_t kGuidP2 = offsetof(FerroxLauncherCSettings, GuidP1) + sizeof(FerroxLauncherCSettings::GuidP1[0]);
constexpr size_t kGuidSize = sizeof(FerroxLauncherCSettings::GuidP1[0]);

}  // namespace

// One table drives both directions: load_line looks up a row by section and key, and
// launcher_settings_save walks the rows in this order. The last two numbers are inclusive limits,
// checked on loading and on saving; text rows leave them 0 and unused. A new setting needs a row
// here and a matching row count.
const LauncherSettingRow kSettings[LAUNCHER_SETTINGS_ROWS] = {
    {"Graphics", "WindowScale", LS_INT(WindowScale), LAUNCHER_SETTING_ALWAYS, LAUNCHER_SETTING_NUMBER, 1, 8},
    {"Graphics", "Fullscreen", LS_INT(Fullscreen), LAUNCHER_SETTING_ALWAYS, LAUNCHER_SETTING_NUMBER, 0, 2},
    {"Graphics", "IgnoreAspectRatio", LS_INT(IgnoreAspectRatio), LAUNCHER_SETTING_ALWAYS, LAUNCHER_SETTING_FLAG, 0,
     1},
    {"Graphics", "LinearFiltering", LS_INT(LinearFiltering), LAUNCHER_SETTING_ALWAYS, LAUNCHER_SETTING_FLAG, 0, 1},
    {"Graphics", "OutputMethod", LS_INT(OutputMethod), LAUNCHER_SETTING_ALWAYS, LAUNCHER_SETTING_OUTPUT_METHOD, 0,
     2},
    {"Graphics", "Shader", LS_TEXT(Shader), LS_OFFER(shader_offered), LAUNCHER_SETTING_TEXT, 0, 0},
    {"Graphics", "DisplayAspect", LS_INT(DisplayAspect), LS_OFFER(display_aspect_offered), LAUNCHER_SETTING_ASPECT,
     0, 2},
    {"Graphics", "FrameBlend", LS_INT(FrameBlend), LS_OFFER(frame_blend_offered), LAUNCHER_SETTING_FLAG, 0, 1},
    {"Graphics", "VSync", LS_INT(VSync), LS_OFFER(vsync_offered), LAUNCHER_SETTING_VSYNC, 1, 3},
    {"Graphics", "Renderer", LS_TEXT(Renderer), LS_OFFER(renderer_offered), LAUNCHER_SETTING_TEXT, 0, 0},
    {"Sound", "EnableAudio", LS_INT(EnableAudio), LAUNCHER_SETTING_ALWAYS, LAUNCHER_SETTING_FLAG, 0, 1},
    {"Sound", "AudioFreq", LS_INT(AudioFreq), LAUNCHER_SETTING_ALWAYS, LAUNCHER_SETTING_NUMBER, 8000, 96000},
    {"Sound", "Volume", LS_INT(Volume), LAUNCHER_SETTING_ALWAYS, LAUNCHER_SETTING_NUMBER, 0, 100},
    {"Sound", "Msu1Enabled", LS_INT(Msu1Enabled), LS_OFFER(msu1_offered), LAUNCHER_SETTING_FLAG, 0, 1},
    {"Sound", "Msu1Dir", LS_TEXT(Msu1Dir), LS_OFFER(msu1_offered), LAUNCHER_SETTING_TEXT, 0, 0},
    {"General", "SkipLauncher", LS_INT(SkipLauncher), LAUNCHER_SETTING_ALWAYS, LAUNCHER_SETTING_FLAG, 0, 1},
    {"General", "RunAhead", LS_INT(RunAhead), LS_OFFER(run_ahead_offered), LAUNCHER_SETTING_NUMBER, 0, 4},
    {"Rewind", "Enabled", LS_INT(RewindEnabled), LS_OFFER(rewind_offered), LAUNCHER_SETTING_FLAG, 0, 1},
    {"Rewind", "Depth", LS_INT(RewindDepth), LS_OFFER(rewind_offered), LAUNCHER_SETTING_NUMBER, 1, 600},
    {"Rewind", "Interval", LS_INT(RewindInterval), LS_OFFER(rewind_offered), LAUNCHER_SETTING_NUMBER, 1, 60},
    {"Controller", "SourceP1", LS_INT(SourceP1), LAUNCHER_SETTING_ALWAYS, LAUNCHER_SETTING_NUMBER, 0, 2},
    {"Controller", "SourceP2", kSourceP2, sizeof(int32_t), LAUNCHER_SETTING_ALWAYS, LAUNCHER_SETTING_NUMBER, 0, 2},
    {"GamepadMap", "Deadzone", LS_INT(Deadzone), LAUNCHER_SETTING_ALWAYS, LAUNCHER_SETTING_NUMBER, 0, 100},
    {"GamepadMap", "DeadzoneP2", kDeadzoneP2, sizeof(int32_t), LAUNCHER_SETTING_ALWAYS, LAUNCHER_SETTING_NUMBER, 0,
     100},
    {"Controller", "GuidP1", offsetof(FerroxLauncherCSettings, GuidP1), kGuidSize, LAUNCHER_SETTING_ALWAYS,
     LAUNCHER_SETTING_TEXT, 0, 0},
    {"Controller", "GuidP2", kGuidP2, kGuidSize, LAUNCHER_SETTING_ALWAYS, LAUNCHER_SETTING_TEXT, 0, 0},
};

#undef LS_INT
#undef LS_TEXT
#undef LS_OFFER

// Compares without regard to the case of A..Z; other bytes must match exactly. Different lengths
// end the loop at the shorter text's terminator.
int equal(const char* text, const char* word) {
  if (!text || !word) return 0;
  for (;; ++text, ++word) {
    unsigned char a = static_cast<unsigned char>(*text), b = static_cast<unsigned char>(*word);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return 0;
    if (!a) return 1;
  }
}

// Gates both load and save: for another system name or a null record they return before touching
// settings or file.
int launcher_settings_supported(const FerroxLauncherCIntegration* integration) {
  return integration && equal(integration->system_name, "SUPER NINTENDO");
}

// ---- The value words ------------------------------------------------------------

namespace {

// One spelling accepted in the file and the number it stands for; several spellings may share a
// number.
struct Word {
  const char* text;
  int32_t value;
};

constexpr Word kOutputWords[] = {{"SDL", 0}, {"SDL-Software", 1}, {"OpenGL", 2}};
// The setting counts from 1, so the file's "0" means 2, not 0. A "2" in the file matches no word
// and is ignored.
constexpr Word kVsyncWords[] = {{"1", 1}, {"true", 1}, {"0", 2}, {"false", 2}, {"adaptive", 3}};
// Three spellings per aspect are read, while to_word writes just one of them: "CRT" is read as 0
// and a changed setting of 0 is saved as "4:3".
constexpr Word kAspectWords[] = {{"4:3", 0}, {"CRT", 0},          {"0", 0}, {"8:7", 1},         {"SquarePixels", 1},
                                 {"1", 1},   {"1:1", 2},          {"SquareFrame", 2}, {"2", 2}};

// On failure out keeps its old content, so callers must test the result.
template <size_t N>
bool from_words(const Word (&words)[N], const char* text, int32_t* out) {
  for (const Word& w : words) {
    if (equal(text, w.text)) {
      *out = w.value;
      return true;
    }
  }
  return false;
}

// A whole decimal number with an optional sign that fits 32 bits.
bool from_number(const char* text, int32_t* out) {
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // Refuses an empty text and a lone sign.
  if (!*p) return false;
  int64_t v = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    // One more than INT32_MAX is let through so that "-2147483648" can still be negated into
    // range. Leaving the loop here also keeps v far from overflowing 64 bits, however many digits
    // follow.
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  // Catches what the looser bound in the loop admitted: "2147483648" without a minus fails here.
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *out = int32_t(v);
  return true;
}

// Turns a word into a number but does not know the row's limits; load_line checks those
// afterwards.
bool convert(LauncherSettingKind kind, const char* text, int32_t* out) {
  switch (kind) {
    case LAUNCHER_SETTING_FLAG:
      if (equal(text, "true")) {
        *out = 1;
        return true;
      }
      if (equal(text, "false")) {
        *out = 0;
        return true;
      }
      // A flag may also be a number. "1" and "0" pass, and "2" converts here but is then refused
      // by the row's limits of 0 and 1.
      return from_number(text, out);
    case LAUNCHER_SETTING_OUTPUT_METHOD:
      return from_words(kOutputWords, text, out);
    case LAUNCHER_SETTING_VSYNC:
      return from_words(kVsyncWords, text, out);
    case LAUNCHER_SETTING_ASPECT:
      return from_words(kAspectWords, text, out);
    case LAUNCHER_SETTING_NUMBER:
      return from_number(text, out);
    // Text rows are copied by load_line before it would get here, so this case has no conversion.
    case LAUNCHER_SETTING_TEXT:
      break;
  }
  return false;
}

// The word a value is saved as.
void to_word(LauncherSettingKind kind, int32_t value, char* out, size_t size) {
  // Both tables are indexed directly by the value, which must therefore be 0..2. The save loop
  // tests the row's limits before calling.
  static const char* const kOutput[] = {"SDL", "SDL-Software", "OpenGL"};
  static const char* const kAspect[] = {"4:3", "8:7", "1:1"};
  switch (kind) {
    case LAUNCHER_SETTING_OUTPUT_METHOD:
      std::snprintf(out, size, "%s", kOutput[value]);
      return;
    case LAUNCHER_SETTING_ASPECT:
      std::snprintf(out, size, "%s", kAspect[value]);
      return;
    case LAUNCHER_SETTING_VSYNC:
      // Reverses kVsyncWords: 2 becomes "0", 3 "adaptive" and the remaining value 1 "1".
      std::snprintf(out, size, "%s", value == 2 ? "0" : value == 3 ? "adaptive" : "1");
      return;
    // Flags are saved as "0" or "1", which convert reads back through from_number.
    default:
      std::snprintf(out, size, "%d", int(value));
      return;
  }
}

// ---- The ini reader -------------------------------------------------------------

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A range of blanks gives an empty string; the pointer comparison keeps end[-1] from reading
// before the start.
std::string trimmed(const char* begin, const char* end) {
  while (begin < end && blank(*begin)) ++begin;
  while (end > begin && blank(end[-1])) --end;
  return std::string(begin, end);
}

// Reads the record without a null test, so callers must have passed launcher_settings_supported
// first.
const char* file_of(const FerroxLauncherCIntegration* integration) {
  const char* path = integration->settings_path;
  return path && path[0] ? path : "config.ini";
}

bool offered(const LauncherSettingRow& row, const FerroxLauncherCIntegration* integration) {
  // This must come before the read below, because the marker is not an offset into the record.
  if (row.offer == LAUNCHER_SETTING_ALWAYS) return true;
  int32_t flag = 0;
  // Takes the host's flag as 32 bits at the row's offset; a flag of another width would be
  // misread.
  std::memcpy(&flag, reinterpret_cast<const char*>(integration) + row.offer, sizeof flag);
  return flag != 0;
}

// Meant for number rows. On a text row it would point into the characters.
int32_t* int_field(FerroxLauncherCSettings* settings, const LauncherSettingRow& row) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(settings) + row.field);
}

int32_t int_value(const FerroxLauncherCSettings* settings, const LauncherSettingRow& row) {
  int32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const char*>(settings) + row.field, sizeof v);
  return v;
}

// Applies one key-value line of the section to the settings.
void load_line(FerroxLauncherCSettings* settings, const FerroxLauncherCIntegration* integration,
               const LauncherIniHeader& section, const std::string& key, const std::string& value) {
  for (const LauncherSettingRow& row : kSettings) {
    // A row the host does not offer is passed over, so its line in the file leaves the setting as
    // it was.
    if (!launcher_ini_header_is(section, row.section, LAUNCHER_INI_SNES_SETTINGS) || !equal(key.c_str(), row.key) ||
        !offered(row, integration))
      continue;
    if (row.kind == LAUNCHER_SETTING_TEXT) {
      // The text must fit with its terminator; one that is too long is dropped, not shortened, and
      // the earlier value stays.
      if (value.size() < row.size) std::memcpy(reinterpret_cast<char*>(settings) + row.field, value.c_str(), value.size() + 1);
      return;
    }
    // Number-like values may carry a comment; text values keep theirs.
    const size_t cut = value.find_first_of("#;");
    const std::string word = cut == std::string::npos ? value : trimmed(value.data(), value.data() + cut);
    int32_t v = 0;
    // A bad or out-of-range value keeps what was there: WindowScale = 9 is ignored. As lines are
    // applied in file order, the last valid one of a repeated key wins.
    if (convert(row.kind, word.c_str(), &v) && v >= row.min && v <= row.max) *int_field(settings, row) = v;
    return;
  }
}

// Walks the file's lines: sections, comments and key-value lines.
class IniReader {
 public:
  // Keeps both pointers without copying, so the settings and the record must outlive the reader.
  IniReader(FerroxLauncherCSettings* settings, const FerroxLauncherCIntegration* integration)
      : settings_(settings), integration_(integration) {}

  // May be called with pieces cut anywhere. An unfinished line waits in line_ for the next piece,
  // so a key split between two reads is still seen whole.
  void feed(const char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      const char c = bytes[i];
      if (c == '\n') {
        end_line();
        continue;
      }
      line_ += c;
    }
  }

  // Handles a last line without a newline. Without this call after the final piece, that setting
  // would be lost.
  void finish() {
    if (!line_.empty()) end_line();
  }

 private:
  // Lines are taken whole however long, as the key writer takes them: a
  // header the writer writes under is one this reader reads.
  void end_line() {
    take(line_);
    line_.clear();
  }

  void take(const std::string& raw) {
    const std::string line = trimmed(raw.data(), raw.data() + raw.size());
    if (line.empty() || line[0] == '#' || line[0] == ';') return;
    LauncherIniHeader header = launcher_ini_header(line, LAUNCHER_INI_SNES_SETTINGS);
    if (header.header) {
      // A header replaces the section even when it does not open one, so the keys below it are not
      // credited to the section before.
      section_ = std::move(header);
      return;
    }
    // Skips keys that stand before the first header as well, since section_ starts out closed.
    if (!section_.opens) return;
    // Splits at the first '=', so a text value may itself contain one.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    load_line(settings_, integration_, section_, trimmed(line.data(), line.data() + eq),
              trimmed(line.data() + eq + 1, line.data() + line.size()));
  }

  FerroxLauncherCSettings* settings_;
  const FerroxLauncherCIntegration* integration_;
  std::string line_;
  LauncherIniHeader section_ = {false, false, std::string()};
};

}  // namespace

// ---- Load and save ---------------------------------------------------------------

namespace {

// Passes the same dialect that the reader uses, so both sides agree on which header a key belongs
// under.
void write_line(const char* path, const char* section, const char* key, const char* value) {
  launcher_ini_kv_write_for(path, section, key, value, LAUNCHER_INI_SNES_SETTINGS);
}

}  // namespace

void launcher_settings_load(FerroxLauncherCSettings* settings, const FerroxLauncherCIntegration* integration) {
  if (!settings || !launcher_settings_supported(integration)) return;
  const int fd = platform_file_open_regular(file_of(integration), nullptr);
  // With no readable file the settings keep the values the caller filled in beforehand, which
  // serve as the defaults.
  if (fd < 0) return;
  IniReader reader(settings, integration);
  char chunk[16384];
  for (;;) {
    const long long n = platform_file_read(fd, chunk, sizeof chunk);
    // The end of the file and a read error both stop the loop; lines applied up to then stay
    // applied.
    if (n <= 0) break;
    reader.feed(chunk, size_t(n));
  }
  reader.finish();
  platform_file_close(fd);
}

// Writes just the settings that differ from start, the state to compare with. Keys the user did
// not change keep their lines in the file.
void launcher_settings_save(const FerroxLauncherCSettings* current, const FerroxLauncherCSettings* start,
                            const FerroxLauncherCIntegration* integration) {
  if (!current || !start || !launcher_settings_supported(integration)) return;
  const char* path = file_of(integration);
  for (const LauncherSettingRow& row : kSettings) {
    if (!offered(row, integration)) continue;
    if (row.kind == LAUNCHER_SETTING_TEXT) {
      const char* now = reinterpret_cast<const char*>(current) + row.field;
      const char* was = reinterpret_cast<const char*>(start) + row.field;
      // strcmp and strpbrk need a terminator inside the field, so a text without one in either
      // record is skipped.
      if (!std::memchr(now, 0, row.size) || !std::memchr(was, 0, row.size)) continue;
      // A line break in the value would end the ini line early and turn the rest into a line of
      // its own.
      if (std::strcmp(now, was) == 0 || std::strpbrk(now, "\r\n")) continue;
      write_line(path, row.section, row.key, now);
      continue;
    }
    const int32_t now = int_value(current, row);
    // The limits test also protects to_word, which indexes its tables with this value.
    if (now == int_value(start, row) || now < row.min || now > row.max) continue;
    // Large enough for the longest results: "SDL-Software" takes 13 bytes and a full negative
    // 32-bit number 12, terminators included.
    char word[16];
    to_word(row.kind, now, word, sizeof word);
    write_line(path, row.section, row.key, word);
  }
  // A changed controller source is also written as an on/off key that kSettings does not list, so
  // loading does not read it. Going from 0 to 2 for the first player writes EnableGamepad1 as
  // "true"; going from 2 to 1 writes "false".
  for (int player = 0; player < 2; ++player) {
    if (current->SourceP1[player] == start->SourceP1[player]) continue;
    const char* key = player == 0 ? "EnableGamepad1" : "EnableGamepad2";
    write_line(path, "GamepadMap", key, current->SourceP1[player] == 2 ? "true" : "false");
  }
}
