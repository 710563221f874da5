// Command line, environment and the run kind of a game program: a pure parse
// of (arguments, environment, the game's wide-video entries) into options or
// a message and exit code, and a snapshot of the environment switches main
// reads. The messages go to stderr by the caller; nothing here opens a file.
#pragma once

#include <cstddef>
#include <cstdint>

// Looks a variable up (null: absent). Null lookup means getenv.
typedef const char* (*HostEnvLookup)(const char* name);

// The three entries of the game's video table that --widescreen needs; a
// null table or a null entry refuses the option.
struct HostVideoEntries {
  int (*configure)(const char* mode);  // 1 accepted, 0 refused
  int (*enabled)(void);
  int (*width)(int window_w, int window_h, int native_w, int native_h);
};

// One --mem-write-log specification: inclusive 24-bit ranges and a frame count.
enum : int { HOST_MEM_WRITE_RANGES = 32 };
struct HostMemWriteLog {
  uint32_t lo[HOST_MEM_WRITE_RANGES];
  uint32_t hi[HOST_MEM_WRITE_RANGES];
  int32_t count;   // ranges used
  int32_t frames;  // count after "@" (0 when none)
};

// The parsed command line after the run-kind normalisation. Texts point into
// the argument vector.
struct HostOptions {
  int32_t max_frames;            // 0 no limit
  uint32_t runtime_uncapped;
  uint32_t measure_runtime;      // frames of a measured run, 0 none
  int32_t benchmark;             // frames of a headless benchmark, 0 none
  const char* framelog;
  uint32_t turbo;
  uint32_t launcher;             // --launcher: show it despite skip_launcher
  const char* replay_path;       // --replay-diagnostic
  int32_t window_w, window_h;    // 0 x 0: not given
  uint32_t fullscreen;
  uint32_t no_launcher;          // --no-launcher, a replay, a measured run or benchmark
  int32_t port;
  int32_t port_given;            // --port had a value (0 among them)
  double target_fps;
  int32_t target_fps_given;      // --target-fps had a value (0 among them)
  const char* target_fps_text;   // that value as typed (argv's), null none
  int32_t snd_dump_frame;
  int32_t snd_dump_vint;
  uint32_t script_start_frame;   // for s_script_start_frame
  uint32_t script_right_frame;   // for s_script_right_frame
  const char* mem_write_log;
  const char* wav;
  const char* pacing;
  const char* interlace_display;
  int32_t hash_frames;
  uint32_t hash_on_mode;
  const char* input_script;
  const char* exec_coverage_out;
  uint32_t yield_log;            // GENESIS_YIELD_LOG truthy or --yield-log
  const char* widescreen;        // mode already applied through configure
  const char* rom_path;          // the last argument not starting with "-"
  uint32_t launcher_suppressed;  // a diagnostic option, no-launcher, turbo, GENESIS_NO_LAUNCHER or a ROM
  char user_dir[512];            // GENESIS_USER_DIR with "/" appended; empty when unset
};

// How the program ends instead of running: message (for stderr) and code.
struct HostExit {
  const char* message;
  int code;
};

// The options that take the next argument as their value (when one follows;
// the prefix forms "--pacing=" and the like carry theirs inside): that
// argument is never a ROM path. scripts/run keeps the same list.
extern const char* const k_host_value_options[];
extern const size_t k_host_value_option_count;
int host_option_takes_value(const char* arg);

// 1 when the command line is exactly one argument, "--build-info".
int host_options_build_info_only(int argc, char* const* argv);
// Parses argv[1..argc-1] (--psg-vol-div and --fresh-evidence act at once).
// 1 and out filled to run; 0 and *exit filled to end the process.
int host_options_parse(int argc, char* const* argv, HostEnvLookup env, const HostVideoEntries* video,
                       HostOptions* out, HostExit* exit);

// The --mem-write-log grammar: "A[-B],...[@frames]" (at most 255 characters
// used, 32 ranges, numbers in C notation).
void host_mem_write_log_parse(const char* spec, HostMemWriteLog* out);
// The yield log's path: GENESIS_YIELD_LOG's value when it is truthy and not
// "1", else "yield_log_native.log" in the user folder. 0 when it does not fit.
int host_yield_log_path(const char* env_value, const char* user_folder, char* out, size_t capacity);

// The environment switches main reads, taken once.
struct HostEnv {
  const char* owner_review;       // GENESIS_OWNER_REVIEW, for the command server
  uint32_t no_launcher;           // GENESIS_NO_LAUNCHER present at all
  uint32_t widescreen_on;         // GENESIS_WIDESCREEN 1/T/Y/on (never turns it off)
  int32_t widescreen_columns;     // GENESIS_WIDESCREEN_COLUMNS when positive, else 0
  uint32_t ws_bgdiag;             // GENESIS_WS_BGDIAG
  uint32_t ws_bar_black;          // GENESIS_WS_BARS: 1 black (default), 0 backdrop
  const char* ws_bars_unknown;    // a non-empty GENESIS_WS_BARS that is neither, else null
  uint32_t window_hidden;         // REZ_SCRIPT and REZ_TEST_HIDDEN both present
  uint32_t internal_scale;        // GENESIS_INTERNAL_SCALE present
  uint32_t engine_workers_off;    // GENESIS_ENGINE_WORKERS "off" or "0"
  const char* screen;             // GENESIS_SCREEN colour model name, or null
  uint32_t rb_digest_every;       // GENESIS_RB_DIGEST_EVERY
  const char* present_trace;      // GENESIS_PRESENT_TRACE when non-empty
  const char* present_snap;       // GENESIS_PRESENT_SNAP when non-empty
  int32_t present_snap_frame;     // GENESIS_PRESENT_SNAP_FRAME, decimal
  uint32_t host_settings_test;    // GENESIS_HOST_SETTINGS_TEST non-empty
  uint32_t auto_ramdump;          // GENESIS_AUTO_RAMDUMP
  uint32_t host_timing_dump;      // GENESIS_HOST_TIMING_DUMP
  uint32_t run_done;              // GENESIS_RUN_DONE
  const char* screenshot_at_exit; // GENESIS_SCREENSHOT_AT_EXIT when non-empty
};
void host_env_read(HostEnvLookup env, HostEnv* out);
