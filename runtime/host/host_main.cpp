// The runner's main: start-up, the frame loop (host_loop.cpp), shutdown.
//
// Sections: run state; start-up (options and settings, the launcher and the
// ROM, SDL and the window, the machine, diagnostics and the cold snapshot);
// shutdown and the exit code.
#include "runtime/host/host_main.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/core/ferrox_runtime_ui.h"
#include "platform/dialog.h"
#include "platform/process.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/app_config.h"
#include "runtime/host/host_atomic_file.h"
#include "runtime/host/crash_report.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/gamepad.h"
#include "runtime/host/host_frame_utils.h"
#include "runtime/host/host_loop.h"
#include "runtime/host/host_main_internal.h"
#include "runtime/host/host_options.h"
#include "runtime/host/host_pacing.h"
#include "runtime/host/host_run_internal.h"
#include "runtime/host/host_services.h"
#include "runtime/host/host_startup.h"
#include "runtime/host/host_stream.h"
#include "runtime/host/host_timing.h"
#include "runtime/host/host_wait.h"
#include "runtime/host/input_map.h"
#include "runtime/host/launcher_bridge.h"
#include "runtime/host/rom_identity.h"
#include "runtime/host/run_diagnostics.h"
#include "runtime/host/runner_notice.h"
#include "runtime/host/runner_overlay.h"
#include "runtime/host/runner_present.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/host/runner_sram.h"
#include "runtime/host/runner_state_file.h"
#include "runtime/host/sim_step.h"
#include "runtime/host/video_mods.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/genesis_hd.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/vdp_hd.h"
#include "runtime/machine/vdp_render.h"
#include "runtime/sound/audio.h"
#include "runtime/sound/fm_shadow.h"
#include "runtime/sound/mixer.h"
#include "runtime/sound/observability.h"
#include "runtime/state/cmd_server.h"
#include "runtime/state/cosim_state.h"
#include "runtime/state/diagnostic_replay.h"
#include "runtime/state/input_script.h"
#include "runtime/state/rb_probe.h"
#include "runtime/state/rb_state.h"
#include "runtime/state/runtime_evidence.h"
#include "runtime/state/local_states.h"

// Runner state shared with the frame loop and the runtime-setting hooks.
RuntimeUiContext s_runtime_ui;
uint8_t* s_cold_blob;
uint64_t s_cold_len;
int32_t s_debug_enabled;
int s_digest_every_frame;
int32_t s_session_action;
int32_t s_quit_to_desktop;
int32_t s_open_full_settings;

namespace {

// ---- Run state -------------------------------------------------------------

enum : uint32_t {
  FRAME_ROWS = 480,
  SCREENSHOT_PATH_MAX = 600,  // GENESIS_SCREENSHOT_AT_EXIT: at most 599 characters
};

// A fatal stop of the game (glue_fatal) ends the process from inside a frame:
// SRAM written, captures flushed, the replay closed as far as it got.
int s_fatal_benchmark;
void fatal_shutdown(void) {
  runner_sram_shutdown(s_fatal_benchmark);
  audio_wav_stop();
  if (!genesis_host_stream_flush_all()) fprintf(stderr, "[capture] final write failed\n");
  genesis_replay_shutdown();
}

char s_remembered_rom[600];
// The remembered ROM's bytes, read and identified by the launcher decision.
uint8_t* s_remembered_bytes;
size_t s_remembered_length;
char s_launcher_rom[600];
char s_dialog_rom[512];
FerroxRuntimeUiItem s_catalogue[FERROX_UI_MAX_ROWS];

// ---- Start-up ----------------------------------------------------------------

// The descriptor's title for messages, or fallback.
const char* spec_title(const char* fallback) { return g_game_spec.title ? g_game_spec.title : fallback; }

// Ends start-up with code after SDL started: SDL goes down first.
int fail_after_sdl(HostRun* run, int code) {
  if (run->texture) SDL_DestroyTexture(run->texture);
  if (run->renderer) SDL_DestroyRenderer(run->renderer);
  if (run->window) SDL_DestroyWindow(run->window);
  run->texture = nullptr;
  run->renderer = nullptr;
  run->window = nullptr;
  SDL_Quit();
  return code;
}

HostVideoEntries video_entries(void) {
  HostVideoEntries e = {};
  if (const GameVideo* v = g_game_spec.video) {
    e.configure = v->configure;
    e.enabled = v->enabled;
    e.width = v->width;
  }
  return e;
}

// Step 8: the launcher, unless suppressed or skipped. 1 to go on, else 0 with
// *code.
int launcher_decision(HostRun* run, int* code) {
  const HostOptions& o = run->startup.options;
  if (o.launcher_suppressed) return 1;
  const char* settings_path = run->startup.settings_path;
  const char* rom_cfg_path = run->startup.rom_cfg_path;
  int forget = 0;
  if (g_app_config.skip_launcher && !o.launcher &&
      rom_cfg_read(rom_cfg_path, s_remembered_rom, sizeof s_remembered_rom)) {
    // Read and identified here: a ROM that is gone or refused (the line
    // before says why) leaves the choice to the player, as if none were
    // remembered.
    size_t length = 0;
    uint8_t* bytes = host_rom_read(s_remembered_rom, &length);
    if (bytes && rom_identity_check(&g_game_spec, bytes, length)) {
      s_remembered_bytes = bytes;
      s_remembered_length = length;
      run->rom_path = s_remembered_rom;
      return 1;
    }
    free(bytes);
    fprintf(stderr, "[launcher] remembered ROM '%s' not used; choose one\n", s_remembered_rom);
    forget = 1;
  }
  memset(s_remembered_rom, 0, sizeof s_remembered_rom);
  if (!forget) rom_cfg_read(rom_cfg_path, s_remembered_rom, sizeof s_remembered_rom);
  char title[200];
  snprintf(title, sizeof title, "%s", spec_title("Genesis"));
  const int result = run_ferrox_launcher(title, s_remembered_rom, s_launcher_rom, sizeof s_launcher_rom,
                                         &run->rom_path, settings_path, rom_cfg_path, 0);
  if (result == 1) {
    *code = 0;
    return 0;
  }
  return 1;
}

// Step 9: the system dialog when no ROM path is known yet. 0 with *code.
int choose_rom(HostRun* run, const char* program, int* code) {
  if (run->rom_path && run->rom_path[0]) return 1;
  char title[256];
  snprintf(title, sizeof title, "Select %s ROM", spec_title("Genesis/Mega Drive"));
  const PlatformFileFilter filters[] = {{"Genesis/Mega Drive ROM", "*.bin;*.md;*.gen;*.smd"},
                                        {"All Files", "*.*"}};
  // A stop request ends the dialog and the program; SDL, still to start,
  // gets its own handlers afterwards.
  platform_stop_requests_catch();
  const int chosen = platform_open_file_dialog(title, filters, 2, s_dialog_rom, sizeof s_dialog_rom);
  platform_stop_requests_release();
  if (platform_stop_requested()) {
    *code = 0;
    return 0;
  }
  if (!chosen) {
    crash_report_refusal("Usage: %s <rom.bin>  (or install zenity/kdialog for a file picker)\n", program);
    *code = 1;
    return 0;
  }
  run->rom_path = s_dialog_rom;
  return 1;
}

const FerroxLauncherCModProvider* run_mods_provider(const char* settings_path) {
  const FerroxLauncherCModProvider* provider = app_config_video_mods(g_game_spec.video, settings_path);
  return g_game_spec.game_mods ? g_game_spec.game_mods(provider) : provider;
}

// Step 18: the legacy widescreen request. 1 when on; *cells per side.
int legacy_widescreen(const HostEnv& env, int32_t* cells) {
  const int on = g_app_config.widescreen != 0 || env.widescreen_on;
  *cells = g_app_config.widescreen_cells > 0 ? g_app_config.widescreen_cells
           : env.widescreen_columns > 0      ? env.widescreen_columns
                                             : 8;
  if (env.ws_bars_unknown)
    fprintf(stderr, "[VIDEO-WIDESCREEN] unknown GENESIS_WS_BARS=%s (use black|backdrop); using black\n",
            env.ws_bars_unknown);
  gvdp_set_ws_bar_black(env.ws_bar_black ? 1 : 0);
  if (env.ws_bgdiag) {
    gvdp_set_bgdiag(1);
    fprintf(stderr, "[VIDEO-WIDESCREEN] Plane B diagnostic ON (constant hscroll + wrap marker)\n");
  }
  if (on)
    fprintf(stderr,
            "[VIDEO-WIDESCREEN] requested ON (%d cells/side, %s bars); 16:9 window always (gameplay widened, other "
            "screens pillarboxed); content widening active only for widescreen-capable games in gameplay modes\n",
            *cells, env.ws_bar_black ? "black" : "backdrop");
  return on;
}

// Step 19: the game's video table from the settings or --widescreen. 1 when
// the table took over (the legacy request goes off).
// The wide mode in force, for the window line: --widescreen's when the
// table took it, else the settings' aspect.
const char* s_wide_mode = nullptr;

int game_video_setup(const HostOptions& o) {
  const GameVideo* video = g_game_spec.video;
  if (!video) return 0;
  if (video->set_interpolation) video->set_interpolation(g_app_config.presentation_rate != 0 ? 1 : 0);
  if (!game_video_full(video)) return 0;
  s_wide_mode = app_config_aspect_mode(g_app_config.mod_widescreen_aspect);
  if (o.widescreen) {
    if (strcmp(o.widescreen, "off") != 0) g_app_config.mod_widescreen_enabled = 1;
    const int aspect = app_config_aspect_index(o.widescreen);
    if (aspect >= 0) g_app_config.mod_widescreen_aspect = aspect;
    if (video->configure(o.widescreen)) s_wide_mode = o.widescreen;
  } else {
    app_config_apply_video(video);
  }
  return 1;
}

// Steps 20-25: window, renderer and the frame texture. 0 with *code.
int open_window(HostRun* run, int legacy, int32_t cells, int* code) {
  const HostOptions& o = run->startup.options;
  const GameVideo* video = g_game_spec.video;
  const int video_enabled = game_video_full(video) && video->enabled() != 0;
  const HostWindowPlan plan =
      host_window_plan(g_app_config.window_scale, video_enabled, g_game_spec.aspect_w, g_game_spec.aspect_h, legacy,
                       g_game_layout.ws_enable != 0, cells, o.window_w, o.window_h);
  const int sized = o.window_w > 0 && o.window_h > 0;
  if (sized) g_app_config.fullscreen = 0;
  // A scale too large for the display is shrunk to its usable bounds, as
  // the launcher's window is; a size given with --window-size is kept.
  int32_t width = plan.width, height = plan.height;
  if (!sized) runner_window_fit(nullptr, &width, &height, nullptr, nullptr);

  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= (run->env.window_hidden || o.benchmark) ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (!o.benchmark && g_app_config.fullscreen == 2) flags |= SDL_WINDOW_FULLSCREEN;
  if (!o.benchmark && g_app_config.fullscreen == 1) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  run->window = SDL_CreateWindow(spec_title("Sega Genesis"), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                 height, flags);
  if (!run->window) {
    fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
    *code = fail_after_sdl(run, 1);
    return 0;
  }
  if (!sized && !(SDL_GetWindowFlags(run->window) & SDL_WINDOW_FULLSCREEN)) {
    // Now with the window's borders known.
    int x = 0, y = 0;
    if (runner_window_fit(run->window, &width, &height, &x, &y)) {
      SDL_SetWindowSize(run->window, width, height);
      SDL_SetWindowPosition(run->window, x, y);
    }
    runner_window_fit_arm(SDL_GetTicks64());
  }
  host_state_set_window(run->window);
  if (flags & SDL_WINDOW_FULLSCREEN) host_fullscreen_requested();
  genesis_load_hold_cancel(&s_load_hold);
  s_load_key = 0;
  s_load_hold_focused = (SDL_GetWindowFlags(run->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
  char wide_label[48];
  if (video_enabled && s_wide_mode) snprintf(wide_label, sizeof wide_label, "%.32s widescreen", s_wide_mode);
  fprintf(stderr, "[VIDEO] window %dx%d (%s)\n", plan.width, plan.height,
          video_enabled && s_wide_mode ? wide_label : plan.label);
  if (width != plan.width || height != plan.height)
    fprintf(stderr, "[VIDEO] window fitted to the display: %dx%d\n", int(width), int(height));

  // No "direct3d11" driver hint on this platform: SDL picks its default.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, g_app_config.linear_filter ? "1" : "0");
  const int hd_scale = genesis_hd_scale(g_app_config.internal_scale);
  s_hd_scale = hd_scale;
  s_hd_requested = hd_scale >= 2 || run->env.internal_scale;

  const int unpaced = o.runtime_uncapped || o.benchmark || o.replay_path != nullptr;
  const Uint32 renderer_flags = SDL_RENDERER_ACCELERATED | (unpaced ? 0 : SDL_RENDERER_PRESENTVSYNC);
  run->renderer = genesis_hd_create_renderer(run->window, renderer_flags, hd_scale);
  if (!run->renderer) run->renderer = SDL_CreateRenderer(run->window, -1, SDL_RENDERER_ACCELERATED);
  // Without a GPU (or on SDL's dummy display) SDL's software renderer.
  if (!run->renderer) run->renderer = SDL_CreateRenderer(run->window, -1, 0);
  if (!run->renderer) {
    fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
    *code = fail_after_sdl(run, 1);
    return 0;
  }
  if (unpaced) SDL_RenderSetVSync(run->renderer, 0);
  SDL_RendererInfo info = {};
  const int have_info = SDL_GetRendererInfo(run->renderer, &info) == 0;
  fprintf(stderr, "%s name=%s vsync=%d\n", o.benchmark ? "VUREZUDOVAZED_BENCHMARK_RENDERER" : "[VIDEO] renderer",
          have_info && info.name ? info.name : "(unknown)",
          have_info && (info.flags & SDL_RENDERER_PRESENTVSYNC) ? 1 : 0);
  // No scale whose picture the renderer's textures cannot hold.
  if (have_info && s_hd_scale > 1) {
    const int fitted = host_hd_scale_fit(s_hd_scale, info.max_texture_width, info.max_texture_height);
    if (fitted != s_hd_scale)
      fprintf(stderr, "[HD_GPU] internal scale %dx lowered to %dx: the renderer's textures hold %dx%d\n",
              int(s_hd_scale), fitted, info.max_texture_width, info.max_texture_height);
    s_hd_scale = fitted;
  }
  update_render_logical_size(run->renderer);

  run->texture = SDL_CreateTexture(run->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   s_frame_stride, FRAME_ROWS);
  if (!run->texture) {
    fprintf(stderr, "SDL_CreateTexture: %s\n", SDL_GetError());
    *code = fail_after_sdl(run, 1);
    return 0;
  }
  runner_present_attach(run->renderer, run->texture);
  return 1;
}

// Step 27: the in-game menu over the runner's and the game's rows.
int create_menu(HostRun* run) {
  const char* reason = g_game_spec.snapshot_reason ? g_game_spec.snapshot_reason() : nullptr;
  size_t count = 0;
  if (!host_catalogue_build(&g_game_spec, reason == nullptr, s_catalogue, &count)) {
    fprintf(stderr, "Invalid game runtime settings catalog\n");
    return 0;
  }
  s_runtime_ui.window = run->window;
  s_runtime_ui.renderer = run->renderer;
  s_runtime_ui.texture = &run->texture;
  const GameVideo* video = g_game_spec.video;
  s_runtime_ui.view_mode = (game_video_full(video) && video->enabled()) ? 2 : g_app_config.widescreen ? 1 : 0;
  FerroxRuntimeUiStandard standard = {};
  standard.title = g_game_spec.title;
  standard.subtitle = "Genesis runtime settings";
  standard.theme = "vask-ember";
  standard.user = &s_runtime_ui;
  standard.get_value = runtime_ui_get;
  standard.set_value = runtime_ui_set;
  standard.action = runtime_ui_action;
  standard.save = runtime_ui_save;
  standard.capture_changed = input_gameplay_capture_changed;
  standard.features = host_catalogue_features(&g_game_spec, g_game_layout.ws_enable != 0);
  standard.view_modes = 7;
  standard.extra_items = s_catalogue;
  standard.extra_count = count;
  s_runtime_ui.menu = ferrox_runtime_ui_create_standard(&standard);
  return 1;
}

// Step 31: the present-time colour model from GENESIS_SCREEN.
void colour_model(const HostEnv& env) {
  ScreenKind kind = SCREEN_KIND_RAW;
  if (env.screen && env.screen[0] && screen_kind_from_name(env.screen, &kind) && kind != SCREEN_KIND_RAW) {
    color_lut_build(&s_color_lut, kind, -1.0);
    s_color_lut_on = 1;
    fprintf(stderr,
            "[VIDEO-SCREEN] present-time color model '%s' ENABLED (present-only; raw VDP output unchanged + still the "
            "oracle)\n",
            env.screen);
    return;
  }
  color_lut_build(&s_color_lut, SCREEN_KIND_RAW, -1.0);
  s_color_lut_on = 0;
}

// Step 33: debug.ini, which also switches the command server on.
void read_debug_ini(HostRun* run, HostDebugIni* ini) {
  char path[640];
  snprintf(path, sizeof path, "%sdebug.ini", host_startup_user_folder(&run->startup));
  s_debug_enabled = cmd_server_is_paused() ? 1 : 0;
  if (host_debug_ini_read(path, ini)) s_debug_enabled = 1;
}

// Step 34: the interlace display mode, the target rate and the guest pacer;
// the presentation trace is opened before the loop starts.
void pacing(const HostRun* run, const HostDebugIni& ini) {
  const HostOptions& o = run->startup.options;
  HostPacingStart start = {};
  start.option_fps = o.target_fps;
  start.option_fps_given = o.target_fps_given;
  start.option_fps_text = o.target_fps_text;
  start.ini_fps = ini.target_fps;
  start.option_interlace = o.interlace_display;
  start.ini_interlace = ini.interlace_display;
  host_pacing_start(&start);
  genesis_present_trace_open(run->env.present_trace, run->env.present_snap, run->env.present_snap_frame);
}

// Step 35: the command server.
void command_server(const HostRun* run, const HostDebugIni& ini) {
  const HostOptions& o = run->startup.options;
  const int32_t port = host_server_port(o.port, o.port_given, ini.port, ini.port_given);
  if (s_debug_enabled) {
    s_debug_enabled = cmd_server_init(port) ? 1 : 0;
    if (s_debug_enabled && g_game_spec.diagnostic_session) g_game_spec.diagnostic_session();
  }
}

// Steps 37-38: write log, WAV capture, frame log, yield log.
void diagnostics(HostRun* run) {
  const HostOptions& o = run->startup.options;
  if (o.mem_write_log && o.mem_write_log[0]) {
    HostMemWriteLog spec;
    host_mem_write_log_parse(o.mem_write_log, &spec);
    char log_path[640];
    snprintf(log_path, sizeof log_path, "%smem_write_log_native.log", host_startup_user_folder(&run->startup));
    if (!cmd_server_mem_write_log_start_ranges(spec.lo, spec.hi, spec.count, spec.frames, log_path))
      fprintf(stderr, "[MEM-WRITE-LOG] failed to arm (spec=%s)\n", o.mem_write_log);
  }
  if (o.wav && audio_wav_start(o.wav) != 0) fprintf(stderr, "[WAV] failed to open %s\n", o.wav);
  if (o.framelog) run->framelog = fopen(o.framelog, "w");
  RunnerDiagnosticsConfig config;
  config.framelog = run->framelog;
  config.snd_dump_frame = o.snd_dump_frame;
  config.snd_dump_vint = o.snd_dump_vint;
  config.hash_frames = o.hash_frames;
  config.hash_on_mode = o.hash_on_mode;
  config.auto_ramdump = run->env.auto_ramdump;
  runner_diagnostics_configure(&config);
  if (o.yield_log) {
    const char* path = run->startup.yield_log_path;
    g_yield_log_file = path[0] ? fopen(path, "w") : nullptr;
    if (g_yield_log_file) {
      fprintf(g_yield_log_file, "# frame cycle_acc v_vblank_count vbla_routine\n");
      fprintf(stderr, "[yield-log] writing %s\n", path);
    } else {
      fprintf(stderr, "[yield-log] cannot open %s\n", path);
    }
  }
}

// Step 41: the machine before its first instruction, for "Return to Title".
void cold_snapshot(void) {
  if (s_cold_blob) return;
  const size_t bound = genesis_rb_bound();
  s_cold_blob = bound ? static_cast<uint8_t*>(malloc(bound)) : nullptr;
  s_cold_len = s_cold_blob ? genesis_rb_save(s_cold_blob, bound) : 0;
  if (s_cold_len == 0) {
    free(s_cold_blob);
    s_cold_blob = nullptr;
    fprintf(stderr, "[session] could not capture the cold machine; rematch will be refused\n");
  }
}

// Start-up steps 1-44. 1 to run the loop; 0 with *code.
int start_up(HostRun* run, int argc, char** argv, int* code) {
  // 1-2
  if (host_options_build_info_only(argc, argv)) {
    printf("%s\n", genesis_build_info_string());
    *code = 0;
    return 0;
  }
  cmd_server_owner_review_init(getenv("GENESIS_OWNER_REVIEW"));

  // 3-7: folders, input defaults, options, settings.ini and the game's settings.
  const HostVideoEntries video = video_entries();
  HostExit exit = {nullptr, 0};
  if (!host_startup_settings(argc, argv, &g_game_spec, g_game_spec.video ? &video : nullptr, nullptr,
                             &run->startup, &exit)) {
    // Not to the crash log: these refusals are about the user folder it lies in.
    if (exit.message) fputs(exit.message, stderr);
    *code = exit.code;
    return 0;
  }
  host_env_read(nullptr, &run->env);
  const HostOptions& o = run->startup.options;
  // Temporaries of stores that a killed run of this or another program left.
  const char* const user = host_startup_user_folder(&run->startup);
  genesis_atomic_sweep_folders(&user, 1, "files");
  run->rom_path = o.rom_path;
  s_script_start_frame = o.script_start_frame;
  s_script_right_frame = o.script_right_frame;

  // 8-9
  if (!launcher_decision(run, code)) return 0;
  if (!choose_rom(run, argv[0], code)) return 0;

  // 10-15: read, identity, replay mods, symbols.
  size_t rom_length = s_remembered_length;
  uint8_t* rom = s_remembered_bytes;  // the remembered ROM, identified already
  const int identified = rom != nullptr;
  s_remembered_bytes = nullptr;
  if (!identified) rom = host_rom_read(run->rom_path, &rom_length);
  if (!rom || (!identified && !rom_identity_check(&g_game_spec, rom, rom_length))) {
    free(rom);
    *code = 1;
    return 0;
  }
  run->rom_crc32 = rom_identity_crc32(rom, rom_length);
  run->rom_size = uint32_t(rom_length);
  // Another build's or ROM's replay is refused before anything of it is used.
  if (o.replay_path && !genesis_replay_identity(o.replay_path, run->rom_crc32, run->rom_size)) {
    free(rom);
    *code = 1;
    return 0;
  }
  if (o.replay_path && !genesis_replay_mods(run_mods_provider(run->startup.settings_path), o.replay_path)) {
    fprintf(stderr, "[feedback-replay] cannot restore recorded mods\n");
    free(rom);
    *code = 1;
    return 0;
  }
  // A script that does not load ends the run here: without it the run
  // would pass for the script's.
  if (o.input_script && !input_script_load(o.input_script)) {
    free(rom);
    *code = 1;
    return 0;
  }
  char symbols[1024];
  host_rom_sibling(run->rom_path, "annotations_from_disasm.csv", symbols, sizeof symbols);
  const int symbol_count = crash_report_load_symbols(symbols);
  if (symbol_count > 0) fprintf(stderr, "[crash_report] loaded %d symbols from %s\n", symbol_count, symbols);

  // 16-17
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    crash_report_refusal("SDL_Init: %s\n", SDL_GetError());
    free(rom);
    *code = 1;
    return 0;
  }
  run->sdl_started = 1;
  // SIGTERM, SIGINT and SIGHUP end the run through the shutdown below.
  platform_stop_requests_catch();
  gamepad_init_players(g_game_spec.players);

  // 18-25: widescreen request, the game's video table, window, renderer, texture.
  int32_t cells = 8;
  int legacy = legacy_widescreen(run->env, &cells);
  if (game_video_setup(o)) legacy = 0;
  s_ws_user_on = legacy;
  s_ws_user_cells = cells;
  s_ws_bar_black = run->env.ws_bar_black ? 1 : 0;
  s_ws_bgdiag_on = run->env.ws_bgdiag ? 1 : 0;
  if (!open_window(run, legacy, cells, code)) {
    free(rom);
    return 0;
  }

  // 26-27: audio and the in-game menu; a replay's check plays no sound.
  if (!o.benchmark && !o.replay_path) {
    audio_set_output_rate(g_app_config.frequency);
    const int audio = audio_init(223721);
    audio_set_master_volume(g_app_config.volume);
    if (audio != 0 && o.measure_runtime) {
      fprintf(stderr, "--measure-runtime requires a working audio device/mixer\n");
      free(rom);
      *code = fail_after_sdl(run, 2);
      return 0;
    }
  }
  if (!create_menu(run)) {
    free(rom);
    *code = fail_after_sdl(run, 2);
    return 0;
  }

  // 28-32: machine, enhanced-FM worker, click detector, colour model, SRAM.
  GenesisBus* bus = machine_init();
  if (!glue_init(rom, rom_length)) {  // refuses an image above its 4 MiB
    free(rom);
    *code = fail_after_sdl(run, 1);
    return 0;
  }
  gvdp_hd_enable(s_hd_requested);
  audio_mixer_init();
  audio_mixer_set_filter_bypass(g_app_config.bypass_filter);
  if (!o.benchmark) host_shadow_executor_setup(run->env.engine_workers_off);
  audio_obs_init();
  colour_model(run->env);
  gbus_sram_setup(bus, run->rom_size);
  gbus_sram_set_geometry(bus, g_game_spec.sram_start, g_game_spec.sram_end, run->rom_size);
  if (gbus_sram_size(bus)) {
    runner_sram_set_replay(o.replay_path);
    const int sram_exit = runner_sram_init_and_load(run->rom_path);
    if (sram_exit) {
      free(rom);
      *code = fail_after_sdl(run, sram_exit);
      return 0;
    }
  }
  free(rom);

  // 33-39: debug.ini, pacing, command server, diagnostics, probe hooks.
  HostDebugIni ini;
  read_debug_ini(run, &ini);
  pacing(run, ini);
  command_server(run, ini);
  host_pacing_mode_start(o.pacing, ini.pacing);
  diagnostics(run);
  rb_probe_set_resim_hooks(genesis_main_resim_hooks());
  s_digest_every_frame = run->env.rb_digest_every ? 1 : 0;

  // 40: the feedback replay module.
  const FerroxLauncherCModProvider* provider = run_mods_provider(run->startup.settings_path);
  if (!o.replay_path && !genesis_replay_mods(provider, nullptr)) {
    fprintf(stderr, "[feedback-replay] cannot capture effective mod settings; capture disabled\n");
    g_app_config.diagnostics_enabled = 0;
  }
  // A replay gets the SRAM it supplied; a recording the SRAM start-up read.
  const uint8_t* sram = o.replay_path ? gbus_sram_buffer(bus) : runner_sram_boot_image();
  const int replay_started =
      genesis_replay_init(host_startup_user_folder(&run->startup), o.replay_path, run->rom_crc32, run->rom_size, sram,
                          sram ? gbus_sram_size(bus) : 0, runner_sram_loaded_at_boot(), replay_view);
  runner_sram_free_boot_image();
  if (!replay_started) {
    genesis_replay_shutdown();
    *code = fail_after_sdl(run, 1);
    return 0;
  }
  s_fatal_benchmark = o.benchmark;
  glue_set_fatal_shutdown(fatal_shutdown);

  // 41-44: cold snapshot, (no window pump here), save slots and rewind, playback.
  cold_snapshot();
  const char* reason = g_game_spec.snapshot_reason ? g_game_spec.snapshot_reason() : nullptr;
  genesis_local_states_configure(host_startup_user_folder(&run->startup),
                                 g_app_config.rewind_enabled && reason == nullptr, g_app_config.rewind_depth,
                                 g_app_config.rewind_interval);
  audio_set_playback_enabled(!o.turbo && !cmd_server_is_paused());
  return 1;
}

// ---- Shutdown and the exit code ------------------------------------------------

int shut_down(HostRun* run) {
  const HostOptions& o = run->startup.options;
  const int closed = run->end == LOOP_END_CLOSE;
  // 1
  if (closed) {
    SDL_HideWindow(run->window);
    audio_close();
  }
  // 2: end-of-run reports.
  genesis_present_trace_close();
  if (g_app_config.presentation_rate != 0) runner_presentation_report(run->frames);
  genesis_interp_buffer_free();
  runner_sram_complete();
  if (run->env.host_timing_dump) host_timing_dump(&s_host_timing_log, stderr);
  const int counted_end = run->end == LOOP_END_LIMIT || run->end == LOOP_END_SERVER_QUIT ||
                          run->end == LOOP_END_BATCH_FAILED;
  if (counted_end || run->env.host_timing_dump)
    fprintf(stderr, "[session] loop ended: running=%d frame=%u\n", run->running, run->frames);
  if (run->env.run_done)
    fprintf(stderr, "RUN_DONE frames=%u state=%016llx\n", run->frames, (unsigned long long)cosim_state_hash(nullptr));
  const char* shot = run->env.screenshot_at_exit;
  if (shot && strlen(shot) < SCREENSHOT_PATH_MAX) runner_write_screenshot_file(shot);
  rb_probe_summary();
  RunnerRunEnd end;
  end.frames = run->frames;
  end.max_frames = o.max_frames;
  end.measure_runtime = o.measure_runtime;
  end.runtime_uncapped = o.runtime_uncapped;
  end.benchmark = o.benchmark;
  end.counted_end = counted_end || run->env.host_timing_dump;
  end.exec_coverage_out = o.exec_coverage_out;
  runner_run_end_reports(&end);
  // A script that did not reach its EXIT fails the run.
  const int script_failed = run->end == LOOP_END_SCRIPT_FAILED || input_script_unfinished(run->frames);
  // 3
  if (host_state_writer_exists()) audio_set_playback_enabled(0);
  host_state_collect(1);
  genesis_host_wait_shutdown();
  // 4: a benchmark's end writes no SRAM.
  const int save_lost = runner_sram_shutdown(o.benchmark);
  runtime_settings_flush();
  // 5
  if (s_debug_enabled) cmd_server_shutdown();
  if (run->framelog) fclose(run->framelog);
  run->framelog = nullptr;
  if (audio_wav_active()) audio_wav_stop();
  if (!genesis_host_stream_flush_all()) fprintf(stderr, "[capture] final write failed\n");
  genesis_local_states_shutdown();
  // 6: no window pump on this platform.
  // 7
  glue_shutdown();
  audio_close();
  shadow_worker_cleanup();
  runner_present_render_reset();
  genesis_load_hold_cancel(&s_load_hold);
  genesis_load_hold_destroy_texture();
  runner_notice_destroy_texture();
  SDL_DestroyTexture(run->texture);
  runner_present_shutdown();
  gamepad_shutdown();
  SDL_DestroyRenderer(run->renderer);
  SDL_DestroyWindow(run->window);
  run->texture = nullptr;
  run->renderer = nullptr;
  run->window = nullptr;
  genesis_replay_shutdown();
  SDL_Quit();
  // 8
  if (o.replay_path) return (genesis_replay_failed() || !genesis_replay_finished()) ? 2 : 0;
  if (script_failed) return 3;
  // Before 42: the hub stays to tell the player rather than closing with the game.
  if (save_lost) return RUNNER_EXIT_SAVE_UNWRITTEN;
  if (s_quit_to_desktop) return 42;
  if (o.measure_runtime && run->frames != o.measure_runtime) return 2;
  return 0;
}

}  // namespace

int genesis_runner_main(int argc, char** argv) {
  static HostRun run;
  memset(&run, 0, sizeof run);
  int code = 0;
  if (!start_up(&run, argc, argv, &code)) return code;
  host_frame_loop(&run);
  if (run.end == LOOP_END_SCRIPT_EXIT) return run.exit_code;
  return shut_down(&run);
}
