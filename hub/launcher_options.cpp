// The hub's command line: parsing, the help and integration texts, and the
// game command line in its quoted and its argument-vector forms.
#include "hub/launcher_options.h"

#include <cstring>

namespace {

// Copies at most cap - 1 bytes and then the terminator: with cap 8, "Choose one ROM per launch."
// becomes "Choose ". The zero-cap return comes first because cap - 1 would otherwise wrap to a
// huge size.
void set_error(char* error, size_t cap, const char* message) {
  if (!error || cap == 0) return;
  size_t n = std::strlen(message);
  if (n > cap - 1) n = cap - 1;
  std::memcpy(error, message, n);
  error[n] = 0;
}

// A value may not be missing, empty or look like the next option.
bool usable_value(const char* v) { return v && v[0] && !(v[0] == '-' && v[1] == '-'); }

// The option names and modes are written out again here and in kIntegration; nothing derives them
// from the parser, so a change to its comparisons has to be made in all three places.
const char kHelp[] =
    "Vaskorin\n"
    "\n"
    "--game kd1|kd2          Start the selected game\n"
    "--rom PATH             Use your game ROM (quote paths containing spaces)\n"
    "--no-launcher          Start playing without opening setup\n"
    "--setup                Open game setup before playing\n"
    "--fullscreen           Start in fullscreen\n"
    "--widescreen off|16:9|fit\n"
    "--integration-info     Print supported launch options as JSON\n"
    "--help                 Show this help\n"
    "\n"
    "Example: VaskorinLauncher --game kd2 --rom \"$HOME/Games/KD2.bin\" --no-launcher\n";

const char kIntegration[] =
    "{\"schema_version\":1,\"application\":\"Vaskorin\","
    "\"games\":[{\"id\":\"kd1\",\"executable\":\"Vaskorin1AOT\"},{\"id\":\"kd2\",\"executable\":\"Vaskorin2AOT\"}],"
    "\"options\":{\"--game\":[\"kd1\",\"kd2\"],\"--rom\":\"path\",\"--no-launcher\":true,\"--setup\":true,"
    "\"--fullscreen\":true,\"--widescreen\":[\"off\",\"16:9\",\"fit\"]},"
    "\"rom_required\":\"user_supplied\",\"writes_rom\":false,\"paths_relative_to\":\"launcher_directory\","
    "\"launch_template\":[\"--game\",\"{game}\",\"--rom\",\"{rom}\",\"--no-launcher\"]}\n";

// The arguments of a game command line after the program, in their order.
int game_arguments(const HubLaunchOptions* o, const char* args[VASK_LAUNCH_ARGV_MAX - 2]) {
  // Writes at most six entries (three flags, the widescreen pair and the ROM), exactly
  // VASK_LAUNCH_ARGV_MAX - 2. Nothing checks n, so another argument needs a larger constant first.
  int n = 0;
  if (o->no_launcher) args[n++] = "--no-launcher";
  if (o->setup) args[n++] = "--launcher";
  if (o->fullscreen) args[n++] = "--fullscreen";
  if (o->widescreen) {
    args[n++] = "--widescreen";
    args[n++] = o->widescreen;
  }
  // The ROM goes last and without an option name, unlike the "--rom" pair the hub itself parses.
  if (o->rom) args[n++] = o->rom;
  return n;
}

// The quoted command line under construction. With a null out only the
// length is counted (the argument-vector form measures itself this way).
struct CommandText {
  char* out;
  size_t cap;
  // Bytes accepted so far, without the terminator; counted the same way whether or not out is
  // null.
  size_t len;
  // Turns false at the first byte that does not fit and is never set back, so one test after the
  // last append covers the whole text.
  bool ok;

  void put(char c) {
    // Keeps one byte for the terminator: a cap of 8192 takes 8191 bytes. Once a byte is refused
    // len stops growing, so every later byte is refused too.
    if (len + 1 < cap) {
      if (out) {
        out[len] = c;
        out[len + 1] = 0;
      }
      len++;
    } else {
      ok = false;
    }
  }
  void put_run(char c, size_t count) {
    for (size_t i = 0; i < count; i++) put(c);
  }

  // Always quoted; a run of backslashes doubles before a quote (which is
  // then escaped) and at the end, where the closing quote follows.
  void append(const char* arg) {
    if (len > 0) put(' ');
    put('"');
    const char* p = arg;
    while (*p) {
      size_t slashes = 0;
      while (p[slashes] == '\\') slashes++;
      const char next = p[slashes];
      if (next == '"') {
        // One backslash before a quote comes out as three and the quote: two stand for the
        // backslash, the third escapes the quote.
        put_run('\\', 2 * slashes + 1);
        put('"');
        p += slashes + 1;
      } else if (next == 0) {
        put_run('\\', 2 * slashes);
        // Stops on the terminator so that the loop ends; the + 1 of the other branches would step
        // past it.
        p += slashes;
      } else {
        put_run('\\', slashes);
        put(next);
        p += slashes + 1;
      }
    }
    put('"');
  }
};

int build_command(const HubLaunchOptions* options, const char* program, char* out, size_t cap) {
  CommandText text{out, cap, 0, true};
  if (out) out[0] = 0;
  text.append(program);
  const char* args[VASK_LAUNCH_ARGV_MAX - 2];
  const int n = game_arguments(options, args);
  for (int i = 0; i < n; i++) text.append(args[i]);
  // Drops a partly written command, which could otherwise pass for a complete one with a shortened
  // ROM path.
  if (!text.ok && out) out[0] = 0;
  return text.ok ? 1 : 0;
}

}  // namespace

int vask_launcher_options_parse(int argc, const char* const* argv, HubLaunchOptions* options, char* error,
                                size_t error_cap) {
  // Returns before the record is cleared, so on this failure *options keeps its earlier contents.
  if (!options || !argv || argc < 1) {
    set_error(error, error_cap, "Invalid launch arguments.");
    return 0;
  }
  *options = HubLaunchOptions{};
  if (error && error_cap > 0) error[0] = 0;
  const char* fail = nullptr;
  for (int i = 1; i < argc && !fail; i++) {
    const char* a = argv[i];
    if (!a) {
      fail = "Invalid launch argument.";
    } else if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      // Parsing goes on after this flag, so a later unknown option still makes the call fail.
      options->help = 1;
    } else if (!std::strcmp(a, "--integration-info")) {
      options->integration_info = 1;
    } else if (!std::strcmp(a, "--no-launcher")) {
      options->no_launcher = 1;
    } else if (!std::strcmp(a, "--setup")) {
      options->setup = 1;
    } else if (!std::strcmp(a, "--fullscreen")) {
      options->fullscreen = 1;
    } else if (!std::strcmp(a, "--game") || !std::strcmp(a, "--rom") || !std::strcmp(a, "--widescreen")) {
      const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
      if (!usable_value(v)) {
        fail = "A launch option is missing its value. Use --help for examples.";
        break;
      }
      // Steps over the value, which would otherwise be parsed as an option in the next round.
      i++;
      // The comparison above let only three names through, and their third characters g, r and w
      // differ. Another option with a value needs its own letter or a full comparison here.
      if (a[2] == 'g') {
        // Zero, like the null rom and widescreen below, means not given yet and relies on the
        // cleared record. Repeating an option fails even with the same value.
        if (options->game) {
          fail = "Choose one game per launch.";
        } else if (!std::strcmp(v, "kd1")) {
          options->game = 1;
        } else if (!std::strcmp(v, "kd2")) {
          options->game = 2;
        } else {
          fail = "Game must be kd1 or kd2.";
        }
      } else if (a[2] == 'r') {
        if (options->rom) {
          fail = "Choose one ROM per launch.";
        } else {
          options->rom = v;
        }
      } else {
        if (options->widescreen) {
          fail = "Choose one widescreen mode.";
        } else if (!std::strcmp(v, "off") || !std::strcmp(v, "16:9") || !std::strcmp(v, "fit")) {
          options->widescreen = v;
        } else {
          fail = "Widescreen must be off, 16:9, or fit.";
        }
      }
    } else {
      fail = "Unknown launch option. Use --help for supported options.";
    }
  }
  // Tested after the loop, so the two options conflict in either order.
  if (!fail && options->setup && options->no_launcher) fail = "Choose --setup or --no-launcher for this launch.";
  // The record may already hold the options read before the failure; only the return value tells
  // whether it is complete.
  if (fail) {
    set_error(error, error_cap, fail);
    return 0;
  }
  return 1;
}

const char* vask_launcher_options_help(void) { return kHelp; }

const char* vask_launcher_integration_info(void) { return kIntegration; }

int vask_launcher_options_command(const HubLaunchOptions* options, const char* program, char* out, size_t cap) {
  if (out && cap > 0) out[0] = 0;
  if (!options || !program || !program[0] || !out || cap == 0) return 0;
  return build_command(options, program, out, cap);
}

int vask_launcher_options_argv(const HubLaunchOptions* options, const char* program,
                               const char* argv[VASK_LAUNCH_ARGV_MAX], int* argc) {
  if (argc) *argc = 0;
  if (argv) argv[0] = nullptr;
  if (!options || !program || !program[0] || !argv || !argc) return 0;
  // A dry run with a null out applies the same quoting and limit as the text form, so both forms
  // accept the same records at that capacity.
  if (!build_command(options, program, nullptr, VASK_LAUNCH_COMMAND_CAPACITY)) return 0;
  const char* args[VASK_LAUNCH_ARGV_MAX - 2];
  const int n = game_arguments(options, args);
  argv[0] = program;
  for (int i = 0; i < n; i++) argv[1 + i] = args[i];
  // With all six arguments present this is argv[7], the last slot.
  argv[1 + n] = nullptr;
  *argc = 1 + n;
  return 1;
}
