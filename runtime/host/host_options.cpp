// Command line and environment of a game program.
//
// Sections: helpers; the option table (tested in this order); the run kind
// and launcher suppression; memory write log and yield log; the environment
// snapshot.
#include "runtime/host/host_options.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/process.h"
#include "runtime/sound/audio.h"
#include "runtime/state/runtime_evidence.h"

namespace {

// --- helpers ---

const char* system_lookup(const char* name) { return getenv(name); }

// Neither text may be null, as strcmp reads both; callers test a lookup's result before they pass
// it here.
bool is(const char* arg, const char* name) { return strcmp(arg, name) == 0; }

// Signed decimal up to the first non-digit, kept as 32 bits.
int32_t dec32(const char* s) { return int32_t(strtol(s, nullptr, 10)); }

// Returns false so that a parser can refuse in one statement. The message pointer is stored, not
// the text, so it must outlive the parse: a literal or a static buffer.
bool fail(HostExit* exit, const char* message, int code) {
  exit->message = message;
  exit->code = code;
  return false;
}

const char kWindowBounds[] = "Window size outside 320x224..8192x8192\n";
const char kWidescreen[] = "--widescreen requires off, fit, stage, or W:H and a custom renderer\n";
const char kBenchmark[] = "--benchmark requires a positive frame count\n";
const char kMeasureRange[] = "--measure-runtime requires 1..1000000 frames\n";

// Keeps out what strtoul would otherwise accept in front of a number: blanks, a sign, a leading
// zero. The terminator of an empty text fails as well.
bool digit_led(const char* s) { return *s >= '1' && *s <= '9'; }

// "WxH", each number led by 1-9; H runs to the end of the text.
bool parse_window_size(const char* v, HostOptions* o, HostExit* exit) {
  if (!digit_led(v)) return fail(exit, "Invalid window size\n", 2);
  char* end;
  unsigned long w = strtoul(v, &end, 10);
  // The 'x' is tested first, so end + 1 is at worst the terminator. For "1280x720" w is 1280, end
  // stands on the 'x' and the height starts at the 7.
  if (*end != 'x' || !digit_led(end + 1)) return fail(exit, "Invalid window size\n", 2);
  unsigned long h = strtoul(end + 1, &end, 10);
  // A number too large for strtoul comes back as ULONG_MAX and fails the range test. Text after
  // the height, as in "640x480p", gets the bounds message too.
  if (*end || w < 320 || w > 8192 || h < 224 || h > 8192) return fail(exit, kWindowBounds, 2);
  o->window_w = int32_t(w);
  o->window_h = int32_t(h);
  return true;
}

bool parse_measure_runtime(const char* v, HostOptions* o, HostExit* exit) {
  // strtoul takes a minus sign and negates in unsigned arithmetic, so a signed text is turned away
  // before it is converted.
  if (!v[0] || v[0] == '-') return fail(exit, kMeasureRange, 2);
  char* end;
  unsigned long n = strtoul(v, &end, 10);
  if (*end || n < 1 || n > 1000000) return fail(exit, kMeasureRange, 2);
  o->measure_runtime = uint32_t(n);
  return true;
}

// A whole decimal number, sign allowed; one outside 1..65535 is kept and
// keeps the server off. Anything else names the text: it is no port at all.
bool parse_port(const char* v, HostOptions* o, HostExit* exit) {
  // Static because HostExit keeps just the pointer after this function returns; the next refused
  // port overwrites the text.
  static char message[160];
  // Steps over one sign so that the test below sees a digit. strtol alone would skip leading
  // blanks and read an empty text as 0.
  const char* first = (v[0] == '-' || v[0] == '+') ? v + 1 : v;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would refuse
  // a good number.
  errno = 0;
  const long n = strtol(v, &end, 10);
  // The INT32 limits matter where long has 64 bits, ERANGE where it has 32. "70000" and "-1" pass
  // and are kept, while "80a" and "+" are refused.
  if (*first < '0' || *first > '9' || *end || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) {
    // The fixed text takes 47 characters, so at most 100 quoted ones still leave room for the
    // terminator in 160 bytes.
    snprintf(message, sizeof message, "--port requires a port number 1..65535, not '%.100s'\n", v);
    return fail(exit, message, 2);
  }
  o->port = int32_t(n);
  return true;
}

}  // namespace

// --- the option table ---

// Kept in step with scripts/run's value_options (a test compares the two).
const char* const k_host_value_options[] = {
    "--max-frames", "--measure-runtime", "--benchmark", "--framelog", "--replay-diagnostic", "--window-size",
    "--port", "--target-fps", "--snd-dump-frame", "--snd-dump-vint", "--psg-vol-div", "--script-start",
    "--script-right", "--mem-write-log", "--wav", "--pacing", "--interlace-display", "--hash-frames",
    "--input-script", "--exec-coverage-out", "--widescreen"};
const size_t k_host_value_option_count = sizeof k_host_value_options / sizeof k_host_value_options[0];

int host_option_takes_value(const char* arg) {
  // The loop condition also covers a null arg, which ends the loop at once and gives 0.
  for (size_t i = 0; arg && i < k_host_value_option_count; ++i)
    if (is(arg, k_host_value_options[i])) return 1;
  return 0;
}

namespace {

// One argument at argv[*i]; *i advances past a value taken. false to exit.
bool parse_argument(int argc, char* const* argv, int* i, const HostVideoEntries* video, HostOptions* o,
                    HostExit* exit) {
  const char* a = argv[*i];
  const char* v = *i + 1 < argc ? argv[*i + 1] : nullptr;
  // An option with a value takes it only when one follows; a trailing one is
  // ignored like any unknown "-" argument, except the four that must fail.
  const bool took = v != nullptr && host_option_takes_value(a);
  if (is(a, "--max-frames")) {
    if (v) o->max_frames = dec32(v);
  } else if (is(a, "--runtime-uncapped")) {
    o->runtime_uncapped = 1;
  } else if (is(a, "--measure-runtime")) {
    if (!v) return fail(exit, "--measure-runtime requires a positive frame count\n", 2);
    if (!parse_measure_runtime(v, o, exit)) return false;
  } else if (is(a, "--benchmark")) {
    if (!v) return fail(exit, kBenchmark, 2);
    // A count that is 0 or negative as kept (32 bits) would run headless
    // without end: refused alike.
    o->benchmark = dec32(v);
    if (o->benchmark <= 0) return fail(exit, kBenchmark, 2);
  } else if (is(a, "--framelog")) {
    if (v) o->framelog = v;
  } else if (is(a, "--turbo")) {
    o->turbo = 1;
  } else if (is(a, "--launcher")) {
    o->launcher = 1;
  } else if (is(a, "--replay-diagnostic")) {
    if (v) {
      o->replay_path = v;
      // A replay never shows the launcher, and no option clears this again. The user folder it
      // needs is checked after the whole command line is read.
      o->no_launcher = 1;
    }
  } else if (is(a, "--window-size")) {
    if (!v) return fail(exit, "--window-size requires WIDTHxHEIGHT\n", 2);
    if (!parse_window_size(v, o, exit)) return false;
  } else if (is(a, "--fullscreen")) {
    o->fullscreen = 1;
  } else if (is(a, "--no-launcher")) {
    o->no_launcher = 1;
  } else if (is(a, "--port")) {
    if (v) {
      if (!parse_port(v, o, exit)) return false;
      // Tells "--port 0" from no --port at all: port is 0 in both cases, and host_server_port
      // falls back to debug.ini or its default just for the second.
      o->port_given = 1;
    }
  } else if (is(a, "--target-fps")) {
    if (v) {
      o->target_fps = strtod(v, nullptr);
      o->target_fps_given = 1;
      // The typed text is kept beside the number because strtod reads "abc" as 0; with the text, a
      // later message can quote what was typed.
      o->target_fps_text = v;
    }
  } else if (is(a, "--snd-dump-frame")) {
    if (v) o->snd_dump_frame = dec32(v);
  } else if (is(a, "--snd-dump-vint")) {
    if (v) o->snd_dump_vint = dec32(v);
  } else if (is(a, "--psg-vol-div")) {
    if (v) {
      int div = dec32(v);
      // Takes effect during the parse, so it stands even when a later argument ends the program
      // with an error.
      audio_set_psg_vol_div(div);
      fprintf(stderr, "[audio] PSG vol div = %d\n", div);
    }
  } else if (is(a, "--script-start")) {
    if (v) o->script_start_frame = uint32_t(strtol(v, nullptr, 10));
  } else if (is(a, "--script-right")) {
    if (v) o->script_right_frame = uint32_t(strtol(v, nullptr, 10));
  } else if (is(a, "--mem-write-log")) {
    if (v) o->mem_write_log = v;
  } else if (is(a, "--wav")) {
    if (v) o->wav = v;
  } else if (is(a, "--pacing")) {
    if (v) o->pacing = v;
  } else if (strncmp(a, "--pacing=", 9) == 0) {
    // 9 is the length of "--pacing=". With nothing after it the result is an empty text, not null,
    // and host_pacing_mode_choose treats that as an unknown name instead of turning to debug.ini.
    o->pacing = a + 9;
  } else if (is(a, "--interlace-display")) {
    if (v) o->interlace_display = v;
  } else if (strncmp(a, "--interlace-display=", 20) == 0) {
    // 20 is the length of the prefix. An empty text here makes host_interlace_mode_choose keep the
    // current mode.
    o->interlace_display = a + 20;
  } else if (is(a, "--hash-frames")) {
    if (v) o->hash_frames = dec32(v);
  } else if (is(a, "--hash-on-mode")) {
    o->hash_on_mode = 1;
  } else if (is(a, "--input-script")) {
    if (v) o->input_script = v;
  } else if (is(a, "--exec-coverage-out")) {
    if (v) o->exec_coverage_out = v;
  } else if (is(a, "--yield-log")) {
    o->yield_log = 1;
  } else if (is(a, "--fresh-evidence")) {
    runtime_evidence_request_fresh();
  } else if (strncmp(a, "--audio-backend=", 16) == 0) {
    fputs("[audio] --audio-backend is obsolete (one backend)\n", stderr);
  } else if (is(a, "--widescreen")) {
    // The order matters: configure is called last, once a value and all three entries are known to
    // exist. When it accepts, the mode is already applied, whatever later arguments do.
    if (!v || !video || !video->configure || !video->enabled || !video->width || !video->configure(v))
      return fail(exit, kWidescreen, 2);
    o->widescreen = v;
  } else {
    // An unknown "-" argument is skipped alone, so a word after it is read as the ROM path:
    // "--other game.bin" sets rom_path to game.bin.
    if (a[0] != '-') o->rom_path = a;  // a later path replaces an earlier one
  }
  // The value is passed over whatever it looks like: "--wav --turbo" sets wav to "--turbo" and
  // leaves turbo off.
  if (took) ++*i;
  return true;
}

// --- the run kind and launcher suppression ---

bool normalise_run_kind(HostOptions* o, HostExit* exit) {
  if (o->measure_runtime) {
    // These fields are tested before max_frames is overwritten below. "--max-frames 0" passes,
    // since it equals the default.
    if (o->turbo || o->max_frames != 0 || o->benchmark != 0)
      return fail(exit, "--measure-runtime cannot combine with --benchmark, --turbo or --max-frames\n", 2);
    // The cast cannot overflow, as parse_measure_runtime limits the count to 1000000.
    o->max_frames = int32_t(o->measure_runtime);
    o->no_launcher = 1;
    o->turbo = 0;
  } else {
    if (o->runtime_uncapped) return fail(exit, "--runtime-uncapped requires --measure-runtime\n", 2);
    if (o->benchmark) {
      // The benchmark count wins over --max-frames: "--max-frames 100 --benchmark 600" runs 600
      // frames.
      o->max_frames = o->benchmark;
      o->no_launcher = 1;
      o->turbo = 1;
    }
  }
  return true;
}

bool non_empty(const char* s) { return s && s[0]; }

// Tests values, not the given flags, so "--port 0" or "--target-fps 0" does not suppress the
// launcher. GENESIS_NO_LAUNCHER counts by being present, even when empty.
uint32_t launcher_suppressed(const HostOptions& o, HostEnvLookup env) {
  return non_empty(o.mem_write_log) || non_empty(o.wav) || non_empty(o.input_script) || o.hash_on_mode ||
         o.target_fps != 0.0 || o.script_start_frame || o.script_right_frame || o.max_frames || o.hash_frames ||
         o.snd_dump_vint || o.snd_dump_frame || o.port || o.no_launcher || o.turbo ||
         env("GENESIS_NO_LAUNCHER") != nullptr || o.rom_path != nullptr;
}

}  // namespace

int host_options_build_info_only(int argc, char* const* argv) {
  return argc == 2 && argv && argv[1] && is(argv[1], "--build-info");
}

// The environment is read first, then the arguments, then the run kind is settled and the derived
// fields follow. After a 0 return *out may be partly filled, so just *exit is meant to be used.
int host_options_parse(int argc, char* const* argv, HostEnvLookup env, const HostVideoEntries* video,
                       HostOptions* out, HostExit* exit) {
  if (!env) env = system_lookup;
  *out = HostOptions{};
  *exit = HostExit{nullptr, 0};
  const char* user = env("GENESIS_USER_DIR");
  if (non_empty(user)) {
    static char refusal[80];
    // One byte less than the buffer is offered, which leaves room for the newline that strcat
    // adds.
    if (!platform_user_dir_value_usable(user, refusal, sizeof refusal - 1)) {
      fail(exit, strcat(refusal, "\n"), 1);
      return 0;
    }
    // The added "/" lets a file name be appended directly, as host_yield_log_path does with its
    // folder.
    snprintf(out->user_dir, sizeof out->user_dir, "%s/", user);
  }
  // Set before the arguments are read, so --yield-log can turn the log on but nothing on the
  // command line turns it off.
  out->yield_log = platform_flag_value(env("GENESIS_YIELD_LOG"));
  for (int i = 1; i < argc; ++i)
    if (!parse_argument(argc, argv, &i, video, out, exit)) return 0;
  if (!normalise_run_kind(out, exit)) return 0;
  if (out->replay_path && !non_empty(user)) {
    fail(exit, "Replay requires an isolated GENESIS_USER_DIR; use tools/replay_diagnostic.py\n", 1);
    return 0;
  }
  // Has to follow normalise_run_kind, which fills in the no_launcher, turbo and max_frames read
  // here.
  out->launcher_suppressed = launcher_suppressed(*out, env);
  return 1;
}

// --- memory write log and yield log ---

void host_mem_write_log_parse(const char* spec, HostMemWriteLog* out) {
  *out = HostMemWriteLog{};
  if (!spec) return;
  char text[256];
  snprintf(text, sizeof text, "%s", spec);  // the first 255 characters
  // The frame count is cut off first so that it does not end up in the last range. It is decimal,
  // unlike the addresses.
  char* at = strchr(text, '@');
  if (at) {
    *at = 0;
    out->frames = dec32(at + 1);
  }
  // Splits the local copy in place. "0xFF0000-0xFF00FF,0xFFFE00@600" gives two ranges, the second
  // with lo and hi both 0xFFFE00, and frames 600. Empty pieces use no slot, and pieces after the
  // 32nd range are dropped.
  for (char* piece = text; piece && out->count < HOST_MEM_WRITE_RANGES;) {
    char* comma = strchr(piece, ',');
    if (comma) *comma = 0;
    if (piece[0]) {
      char* end;
      // Base 0 picks the base from the prefix: "0x10" is 16, "010" is 8 and "10" is 10.
      uint32_t lo = uint32_t(strtoul(piece, &end, 0));
      out->lo[out->count] = lo;
      out->hi[out->count] = *end == '-' ? uint32_t(strtoul(end + 1, nullptr, 0)) : lo;
      out->count++;
    }
    piece = comma ? comma + 1 : nullptr;
  }
}

int host_yield_log_path(const char* env_value, const char* user_folder, char* out, size_t capacity) {
  int n = platform_flag_value(env_value) && strcmp(env_value, "1") != 0
              ? snprintf(out, capacity, "%s", env_value)
              : snprintf(out, capacity, "%syield_log_native.log", user_folder ? user_folder : "");
  // snprintf returns the length it needed without the terminator, so n equal to capacity is
  // already a cut path. The bare default name has 20 characters and needs 21 bytes.
  return n >= 0 && size_t(n) < capacity;
}

// --- the environment snapshot ---

void host_env_read(HostEnvLookup env, HostEnv* out) {
  if (!env) env = system_lookup;
  *out = HostEnv{};
  // Makes an empty variable count as absent. The snapshot keeps the lookup's own pointers, so
  // those texts must stay valid as long as it is used.
  auto text = [env](const char* name) -> const char* {
    const char* v = env(name);
    return non_empty(v) ? v : nullptr;
  };
  out->owner_review = env("GENESIS_OWNER_REVIEW");
  out->no_launcher = env("GENESIS_NO_LAUNCHER") != nullptr;
  if (const char* w = env("GENESIS_WIDESCREEN")) {
    // strchr also finds the terminator, so without the second test an empty value would turn
    // widescreen on.
    out->widescreen_on = strchr("1TtYy", w[0]) != nullptr && w[0] != 0;
    // "on" needs its own test because "o" alone also begins "off". w[1] may be read, since w[0] is
    // not the terminator here.
    if ((w[0] == 'o' || w[0] == 'O') && (w[1] == 'n' || w[1] == 'N')) out->widescreen_on = 1;
  }
  if (const char* c = env("GENESIS_WIDESCREEN_COLUMNS")) out->widescreen_columns = dec32(c) > 0 ? dec32(c) : 0;
  out->ws_bgdiag = platform_flag_value(env("GENESIS_WS_BGDIAG"));
  // The default goes in before the variable is read; an unknown value leaves black in force and is
  // recorded in ws_bars_unknown.
  out->ws_bar_black = 1;
  if (const char* bars = text("GENESIS_WS_BARS")) {
    if (is(bars, "backdrop")) out->ws_bar_black = 0;
    else if (!is(bars, "black")) out->ws_bars_unknown = bars;
  }
  out->window_hidden = env("REZ_SCRIPT") != nullptr && env("REZ_TEST_HIDDEN") != nullptr;
  out->internal_scale = env("GENESIS_INTERNAL_SCALE") != nullptr;
  if (const char* w = env("GENESIS_ENGINE_WORKERS")) out->engine_workers_off = is(w, "off") || is(w, "0");
  out->screen = text("GENESIS_SCREEN");
  out->rb_digest_every = platform_flag_value(env("GENESIS_RB_DIGEST_EVERY"));
  out->present_trace = text("GENESIS_PRESENT_TRACE");
  out->present_snap = text("GENESIS_PRESENT_SNAP");
  if (const char* f = env("GENESIS_PRESENT_SNAP_FRAME")) out->present_snap_frame = dec32(f);
  out->host_settings_test = text("GENESIS_HOST_SETTINGS_TEST") != nullptr;
  out->auto_ramdump = platform_flag_value(env("GENESIS_AUTO_RAMDUMP"));
  out->host_timing_dump = platform_flag_value(env("GENESIS_HOST_TIMING_DUMP"));
  out->run_done = platform_flag_value(env("GENESIS_RUN_DONE"));
  out->screenshot_at_exit = text("GENESIS_SCREENSHOT_AT_EXIT");
}
