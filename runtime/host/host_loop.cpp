// The host frame loop: one guest frame a pass, in forty phases.
//
// Sections: loop state and helpers; events and hotkeys (phases 5-8); menus,
// the in-game launcher and the game's modal (9-12); session actions and the
// cold reset (13-14); quick saves, holds and turbo (15-17); simulation and
// layout (18-23); diagnostics and extra frames (24-27); audio, the boundary
// save, the input script and its short shutdown (28-33); SRAM, presentation
// and the frame's end (34-40).
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/core/ferrox_runtime_ui.h"
#include "platform/process.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/m68k_cpu.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/gamepad.h"
#include "runtime/host/host_frame_utils.h"
#include "runtime/host/host_loop.h"
#include "runtime/host/host_pacing.h"
#include "runtime/host/host_run_internal.h"
#include "runtime/host/host_stream.h"
#include "runtime/host/host_timing.h"
#include "runtime/host/input_map.h"
#include "runtime/host/launcher_bridge.h"
#include "runtime/host/run_diagnostics.h"
#include "runtime/host/runner_notice.h"
#include "runtime/host/runner_overlay.h"
#include "runtime/host/runner_present.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/host/runner_sram.h"
#include "runtime/host/runner_state_file.h"
#include "runtime/host/sim_step.h"
#include "runtime/host/video_mods.h"
#include "runtime/host/window_pump.h"
#include "runtime/machine/genesis_hd.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/vdp_render.h"
#include "runtime/sound/audio.h"
#include "runtime/state/chip_trace.h"
#include "runtime/state/cmd_server.h"
#include "runtime/state/diagnostic_replay.h"
#include "runtime/state/input_script.h"
#include "runtime/state/rb_probe.h"
#include "runtime/state/rb_state.h"
#include "runtime/state/local_states.h"

namespace {

// ---- Loop state and helpers -------------------------------------------------

enum : uint32_t {
  FM_FRAMES = 4096,
  PSG_SAMPLES = 16384,
  PAD_START = 0x080,
  TITLE_PULSE_LAST = 1799,  // the pulse gives up after 1,800 frames
  CURSOR_IDLE_MS = 999,
};

int16_t s_fm_accum[FM_FRAMES * 2];
int16_t s_psg_accum[PSG_SAMPLES];
uint64_t s_fm_count;
uint64_t s_psg_count;
int s_cursor_hidden;
uint64_t s_cursor_idle_since;

SimAudioOut s_audio = {s_fm_accum, FM_FRAMES, &s_fm_count, s_psg_accum, PSG_SAMPLES, &s_psg_count};
// The post-drain hook reads the frame's blocks through the user slot.
const SimStepHooks s_live_hooks = {live_pre_raster,  genesis_indexed_sink_adapter, &s_direct_pixels,
                                   live_post_drain,  &s_audio,                     &s_custom_producer};
const SimStepHooks s_extra_hooks = {widescreen_pre_raster, genesis_indexed_sink_adapter, &s_direct_pixels,
                                    rdb_post_drain,        nullptr,                      &s_custom_producer};

// What one pass carries from phase to phase, and from pass to pass.
struct Loop {
  HostRun* run;
  const HostOptions* options;
  uint64_t frequency;        // performance-counter ticks a second
  uint64_t pass_start;
  uint64_t mark;             // start of the span being timed
  HostFrameTiming timing;
  uint32_t previous_overlay;
  uint32_t overlay;
  uint32_t pulse;            // title pulse counter; 0 idle
  uint32_t pulse_next;
  int turbo;
  int settings_test_started;
  int open_rewind_key;       // F8 in this pass
  int open_menu_key;         // F7 in this pass
  int32_t extra_frames;
};

const char* spec_title(const char* fallback) { return g_game_spec.title ? g_game_spec.title : fallback; }
int has_state_backend(void) { return g_game_spec.state_collect != nullptr; }
int game_ui_hooks(void) {
  return g_game_spec.game_ui_open && g_game_spec.game_ui_input && g_game_spec.game_ui_render;
}
FerroxRuntimeUi* menu(void) { return s_runtime_ui.menu; }
int menu_open(void) { return ferrox_runtime_ui_is_open(s_runtime_ui.menu); }
int window_focused(const HostRun* run) {
  return run->window && (SDL_GetWindowFlags(run->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}
uint64_t now_ms(void) { return SDL_GetTicks64(); }

// Microseconds since the last mark; the mark moves to now.
uint32_t take_span(Loop* L) {
  const uint64_t now = SDL_GetPerformanceCounter();
  const uint64_t ticks = now - L->mark;
  L->mark = now;
  return L->frequency ? uint32_t(ticks * 1000000ull / L->frequency) : 0;
}

int key_held(SDL_Scancode code) {
  int count = 0;
  const uint8_t* keys = input_keyboard_state(&count);
  return keys && int(code) < count && keys[code] != 0;
}

// Playback as the frame's state wants it: off in turbo, else on unless the
// command server holds the game.
void restore_playback(const Loop* L) { audio_set_playback_enabled(!L->turbo && !cmd_server_is_paused()); }

void end_loop(HostRun* run, HostLoopEnd end) {
  run->running = 0;
  run->end = end;
}

// A stop request (SIGTERM, SIGINT, SIGHUP) ends the run through the close
// path even where a launcher run or a dialog took its quit event. 1 when it
// did.
int stop_requested(HostRun* run) {
  if (!platform_stop_requested()) return 0;
  end_loop(run, LOOP_END_CLOSE);
  return 1;
}

void state_file_name(char* out, size_t size, int slot) { snprintf(out, size, "native_save_%d.bin", slot); }

// A game that refuses save states: the player is told on the screen, and
// 1; else 0.
int states_refused_notice(void) {
  if (!g_game_spec.snapshot_reason || !g_game_spec.snapshot_reason()) return 0;
  runner_notice_show(RUNNER_STATES_UNAVAILABLE, 1);
  return 1;
}

// The rewind view, or a notice that says why it does not open: the game's own
// refusal of snapshots, rewind switched off (and where it is switched on),
// or no snapshots yet.
int open_rewind_or_say(void) {
  if (genesis_local_states_open_rewind()) return 1;
  if (g_game_spec.snapshot_reason && g_game_spec.snapshot_reason()) {
    runner_notice_show("Rewind is not available in this game", 1);
    return 0;
  }
  switch (genesis_local_states_rewind_refusal()) {
    case 1: {
      // The launcher's row first, the file's key second; the notice has room
      // for 56 characters, the line says it whole.
      const char* env = getenv("VUREZUDOVAZED_REWIND");
      if (env && env[0] == '0') {
        runner_notice_show("Rewind is off: VUREZUDOVAZED_REWIND turns it off", 1);
        fprintf(stderr, "[rewind] off: VUREZUDOVAZED_REWIND=%s turns it off\n", env);
      } else if (g_app_config.rewind_enabled) {
        // Switched on in the launcher during this run: the history is set
        // up once, at start-up.
        runner_notice_show("Rewind is off until the game starts again", 1);
        fprintf(stderr, "[rewind] off in this run: it was turned on after the start and begins at the next one\n");
      } else {
        runner_notice_show("Rewind is off: Settings > Rewind, or ini rewind enabled", 1);
        fprintf(stderr,
                "[rewind] off: tick Rewind under Display in the launcher's Settings, or set enabled = 1 under "
                "[rewind] in settings.ini\n");
      }
      break;
    }
    case 2:
      runner_notice_show("Rewind has no snapshots yet", 1);
      break;
    default:
      break;
  }
  return 0;
}

// A save to slot 1..9 by key or controller; a thumbnail when no backend.
void quick_save(int slot) {
  char name[32];
  genesis_load_hold_cancel(&s_load_hold);
  state_file_name(name, sizeof name, slot);
  if (has_state_backend())
    runner_save_state_file(name);
  else
    genesis_local_states_quick_save(slot);
}

void toggle_fullscreen(const HostRun* run) {
  if (SDL_GetWindowFlags(run->window) & SDL_WINDOW_FULLSCREEN) {  // either fullscreen mode
    SDL_SetWindowFullscreen(run->window, 0);
  } else {
    SDL_SetWindowFullscreen(run->window,
                            g_app_config.fullscreen == 2 ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP);
    host_fullscreen_requested();
  }
  update_render_logical_size(run->renderer);
  // The toggle is kept as the menu's Fullscreen row keeps its choice: what
  // the window became, in settings.ini at once.
  const int32_t mode = runner_window_fullscreen_mode(run->window);
  if (mode != g_app_config.fullscreen) {
    g_app_config.fullscreen = mode;
    runtime_ui_save(nullptr, nullptr, 0);
  }
}

// Enter and Space accept, Escape backs, arrows move: the keys of the menus.
int menu_key_action(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_SPACE: return FERROX_UI_ACCEPT;
    case SDLK_ESCAPE: return FERROX_UI_BACK;
    case SDLK_RIGHT: return FERROX_UI_RIGHT;
    case SDLK_LEFT: return FERROX_UI_LEFT;
    case SDLK_DOWN: return FERROX_UI_DOWN;
    case SDLK_UP: return FERROX_UI_UP;
    default: return -1;
  }
}

// Controller buttons of the menus; start_backs: Start backs too (the game modal).
int menu_button_action(uint8_t button, int start_backs) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return FERROX_UI_ACCEPT;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK: return FERROX_UI_BACK;
    case SDL_CONTROLLER_BUTTON_START: return start_backs ? FERROX_UI_BACK : -1;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return FERROX_UI_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return FERROX_UI_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return FERROX_UI_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return FERROX_UI_RIGHT;
    default: return -1;
  }
}

// ---- Events and hotkeys (phases 5-8) ------------------------------------------

// Phase 5: the command server holds the game. 0 when a quit request ended
// the loop.
int paused_pass(Loop* L) {
  HostRun* run = L->run;
  audio_set_playback_enabled(0);
  s_guest_pacer.started = 0;
  genesis_load_hold_cancel(&s_load_hold);
  SDL_Event e;
  while (window_poll_event(&e)) {
    load_hold_event(&e, run->window);
    gamepad_consume_quickload();
    if (e.type == SDL_QUIT) {
      end_loop(run, LOOP_END_CLOSE);
      return 0;
    }
  }
  if (stop_requested(run)) return 0;
  SDL_Delay(5);
  return 1;
}

// Hotkeys of the key table (menu closed, key down).
void hotkey(Loop* L, const SDL_KeyboardEvent& key) {
  HostRun* run = L->run;
  const SDL_Keycode sym = key.keysym.sym;
  const uint16_t mod = key.keysym.mod;
  const int shift = (mod & KMOD_SHIFT) != 0, ctrl = (mod & KMOD_CTRL) != 0;
  const int repeat = key.repeat != 0;
  if ((sym == SDLK_RETURN && (mod & KMOD_ALT)) || (sym == SDLK_f && (ctrl || (mod & KMOD_GUI))) ||
      sym == SDLK_F11) {
    toggle_fullscreen(run);
    return;
  }
  if (sym == SDLK_F12) {
    chip_trace_dump("chip_ring.txt");
    snd_trace_dump("snd_ring.txt");
    runner_notice_show("The chip trace is not in this build", 1);
    return;
  }
  if (sym < SDLK_F1 || sym > SDLK_F9) return;
  const int slot = int(sym - SDLK_F1) + 1;
  const int menu_key = sym == SDLK_F7 || sym == SDLK_F8;
  if (menu_key && !shift && !ctrl) {
    if (repeat) return;
    if (sym == SDLK_F7) L->open_menu_key = 1;
    if (sym == SDLK_F8) L->open_rewind_key = 1;
    return;
  }
  if (shift) {
    // F7 and F8 are the menu keys: with Shift they do nothing.
    if (!menu_key) quick_save(slot);
    return;
  }
  if (!repeat && s_load_hold.source == 0 && s_load_hold_focused && !input_gameplay_blocked() &&
      window_focused(run) && (!menu_key || ctrl)) {
    if (states_refused_notice()) return;
    genesis_load_hold_begin(&s_load_hold, 2, slot, now_ms());
    s_load_key = sym;
  }
}

// Phase 6, one event through every rule that applies. 0 when a quit request
// ended the loop.
int handle_event(Loop* L, const SDL_Event& e) {
  HostRun* run = L->run;
  if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
    runner_present_render_reset();
    genesis_load_hold_destroy_texture();
    runner_notice_destroy_texture();
  }
  if (e.type == SDL_MOUSEMOTION) {
    if (s_cursor_hidden) {
      SDL_ShowCursor(SDL_ENABLE);
      s_cursor_hidden = 0;
    }
    s_cursor_idle_since = now_ms();
  }
  load_hold_event(&e, run->window);
  if (menu_open()) gamepad_consume_quickload();
  if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE && !menu_open()) {
    genesis_load_hold_cancel(&s_load_hold);
    ferrox_runtime_ui_open(menu());
    return 1;
  }
  if (!g_game_spec.menu_tick && (e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP)) {
    const int down = e.type == SDL_CONTROLLERBUTTONDOWN;
    if (!menu_open()) {
      if (down && e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) {
        genesis_load_hold_cancel(&s_load_hold);
        ferrox_runtime_ui_open(menu());
      }
    } else {
      const int action = menu_button_action(e.cbutton.button, 0);
      if (action >= 0) ferrox_runtime_ui_handle_input(menu(), action, down, 0);
    }
  }
  if (e.type == SDL_QUIT) {
    end_loop(run, LOOP_END_CLOSE);
    return 0;
  }
  if (menu_open()) {
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
      const int action = menu_key_action(e.key.keysym.sym);
      if (action >= 0) ferrox_runtime_ui_handle_input(menu(), action, e.type == SDL_KEYDOWN, e.key.repeat ? 1 : 0);
    }
  } else if (e.type == SDL_KEYDOWN) {
    hotkey(L, e.key);
  }
  return 1;
}

// Phase 7: the cursor hides after a second without motion in fullscreen.
void cursor(const HostRun* run) {
  const uint64_t now = now_ms();
  if (SDL_GetWindowFlags(run->window) & SDL_WINDOW_FULLSCREEN) {
    if (!s_cursor_hidden && now - s_cursor_idle_since > CURSOR_IDLE_MS) {
      SDL_ShowCursor(SDL_DISABLE);
      s_cursor_hidden = 1;
    }
    return;
  }
  if (s_cursor_hidden) {
    SDL_ShowCursor(SDL_ENABLE);
    s_cursor_hidden = 0;
  }
  s_cursor_idle_since = now;
}

// Phase 8: a controller chord held now but not in the previous frame, else
// F8 or F7, opens the rewind view or the slot menu. 0 when the modal ended
// the loop.
int overlays(Loop* L) {
  HostRun* run = L->run;
  const uint32_t mask = gamepad_overlay_mask();
  L->overlay = mask;
  const uint32_t prev = L->previous_overlay;
  const auto chord = [&](uint32_t bits) { return (mask & bits) == bits && (prev & bits) != bits; };
  int opened = 0;
  if (chord(0x3))
    opened = open_rewind_or_say();
  else if (chord(0x5))
    opened = !states_refused_notice() && genesis_local_states_open_menu();
  else if (L->open_rewind_key)
    opened = open_rewind_or_say();
  else if (L->open_menu_key)
    opened = !states_refused_notice() && genesis_local_states_open_menu();
  if (!opened) return 1;
  local_states_modal(run->renderer, run->texture, &run->running, L->turbo);
  if (!run->running) {
    run->end = LOOP_END_CLOSE;
    return 0;
  }
  L->overlay = gamepad_overlay_mask();
  return 1;
}

// ---- Menus, the in-game launcher and the game's modal (phases 9-12) ----------

// The guest state the settings self-test compares around the launcher.
struct SettingsSnapshot {
  uint8_t ram[GLUE_RAM_SIZE];
  M68kCpu cpu;
  GenesisVdp vdp;
  uint32_t window_id;
  SDL_Renderer* renderer;
};
SettingsSnapshot s_settings_before;

void settings_snapshot(const HostRun* run, SettingsSnapshot* out) {
  memcpy(out->ram, g_ram, sizeof out->ram);
  out->cpu = g_cpu;
  memcpy(&out->vdp, &g_machine.vdp, sizeof out->vdp);
  out->window_id = SDL_GetWindowID(run->window);
  out->renderer = run->renderer;
}

// The same game, in the same window (looked up again by its id) and renderer.
int settings_unchanged(const HostRun* run, const SettingsSnapshot& before) {
  SDL_Window* window = SDL_GetWindowFromID(before.window_id);
  return memcmp(before.ram, g_ram, sizeof before.ram) == 0 && memcmp(&before.cpu, &g_cpu, sizeof g_cpu) == 0 &&
         memcmp(&before.vdp, &g_machine.vdp, sizeof before.vdp) == 0 && window == run->window &&
         SDL_GetRenderer(window) == before.renderer && run->renderer == before.renderer;
}

// Phase 10: the full launcher inside the game window.
void in_game_launcher(Loop* L) {
  HostRun* run = L->run;
  s_open_full_settings = 0;
  input_set_gameplay_blocked(1);
  genesis_load_hold_cancel(&s_load_hold);
  audio_set_playback_enabled(0);
  if (g_game_spec.menu_tick) {
    int32_t scratch = 0;
    g_game_spec.menu_tick(gamepad_menu_mask(), 1, now_ms(), &scratch);
  }
  const int self_test = L->settings_test_started;
  if (self_test) settings_snapshot(run, &s_settings_before);
  static char s_result[1024];
  // A ROM chosen here is the next start's: the launcher shows it from then on.
  static char s_next_rom[1024];
  s_result[0] = 0;
  char title[200];
  snprintf(title, sizeof title, "%s", spec_title("Genesis"));
  const char* shown_rom = s_next_rom[0] ? s_next_rom : run->rom_path;
  const int result = run_ferrox_launcher(title, shown_rom, s_result, sizeof s_result, nullptr,
                                         run->startup.settings_path, run->startup.rom_cfg_path, 2);
  if (result == 0 && s_result[0])
    snprintf(s_next_rom, sizeof s_next_rom, "%s",
             run->rom_path && strcmp(s_result, run->rom_path) == 0 ? "" : s_result);
  gamepad_init_players(g_game_spec.players);
  if (self_test) {
    if (!settings_unchanged(run, s_settings_before)) {
      fprintf(stderr, "[host-settings-test] FAIL guest state or host surface changed\n");
      abort();
    }
    fprintf(stderr, "[host-settings-test] PASS same game window/renderer; CPU/RAM/VDP unchanged\n");
  }
  if (result == 1) s_session_action = SESSION_QUIT;
  if (result == 5) s_session_action = SESSION_COLD_RESET;
  app_config_apply_video(g_game_spec.video);
  if (!g_game_spec.menu_tick) input_set_gameplay_blocked(0);
  restore_playback(L);
  s_guest_pacer.started = 0;
}

// Phases 11 and the modal's end: the menu's controls, or without a menu-tick
// hook gameplay input blocked exactly while the menu is open.
void menu_controls(void) {
  if (g_game_spec.menu_tick)
    poll_host_menu_controls();
  else
    input_set_gameplay_blocked(menu_open());
}

// Phase 12: the game's own modal (Extras, achievement list) until it closes.
// 0 when a quit request ended the loop.
int game_modal(Loop* L) {
  HostRun* run = L->run;
  if (!game_ui_hooks() || !g_game_spec.game_ui_open()) return 1;
  input_set_gameplay_blocked(1);
  genesis_load_hold_cancel(&s_load_hold);
  audio_set_playback_enabled(0);
  while (run->running && g_game_spec.game_ui_open()) {
    SDL_Event e;
    while (window_poll_event(&e)) {
      load_hold_event(&e, run->window);
      gamepad_consume_quicksave();
      gamepad_consume_quickload();
      if (e.type == SDL_QUIT) run->running = 0;
      if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
        const int action = menu_key_action(e.key.keysym.sym);
        if (action >= 0) g_game_spec.game_ui_input(action, e.type == SDL_KEYDOWN, e.key.repeat ? 1 : 0);
      }
      if (!g_game_spec.menu_tick && (e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP)) {
        const int action = menu_button_action(e.cbutton.button, 1);
        if (action >= 0) g_game_spec.game_ui_input(action, e.type == SDL_CONTROLLERBUTTONDOWN, 0);
      }
    }
    poll_host_menu_controls();
    if (run->running && g_game_spec.game_ui_open()) {
      runner_present_game_modal(run->renderer, run->texture);
      SDL_Delay(16);
    }
  }
  menu_controls();
  restore_playback(L);
  s_guest_pacer.started = 0;
  if (!run->running) {
    run->end = LOOP_END_CLOSE;
    return 0;
  }
  return 1;
}

// ---- Session actions and the cold reset (phases 13-14) ------------------------

// "Return to Title": the machine as it was before its first instruction.
// Dirty SRAM is stored first; when it cannot be, the reset is refused, since
// reloading the file would lose those bytes. A refusal is told in the window:
// the menu that asked for it has closed.
void cold_reset(Loop* L) {
  const HostRun* run = L->run;
  if (!runner_sram_cold_reset_prepare()) {
    fprintf(stderr, "[session] cold reset FAILED\n");
    runner_notice_show("Return to Title refused: cartridge save not written", 1);
    return;
  }
  if (!s_cold_len || !genesis_rb_load(s_cold_blob, size_t(s_cold_len))) {
    fprintf(stderr, "[session] cold reset FAILED\n");
    runner_notice_show(s_cold_len ? "Return to Title failed: start-up state not restored"
                                  : "Return to Title failed: no start-up state kept",
                       1);
    return;
  }
  // The file again, as start-up read it (SRAM is then clean).
  if (run->rom_path && run->rom_path[0] && gbus_sram_size(&g_machine.bus_io))
    runner_sram_init_and_load(run->rom_path);
  audio_discard_playback();
  fprintf(stderr, "[session] cold reset: machine restored to its pre-boot state\n");
  s_guest_pacer.started = 0;
  s_present_pacer.started = 0;
  // Without title detection nothing would stop the pulse: the game boots alone.
  L->pulse = g_game_spec.title_active ? 1 : 0;
}

// ---- Quick saves, holds and turbo (phases 15-17) -------------------------------

void quick_save_and_load(Loop* L) {
  const int save = gamepad_consume_quicksave();
  const int load = gamepad_consume_quickload();
  if ((!save && !load) || input_gameplay_blocked()) return;
  if (save) {
    quick_save(save);
  } else if (s_load_hold_focused && window_focused(L->run) && !states_refused_notice()) {
    genesis_load_hold_begin(&s_load_hold, 1, load, now_ms());
  }
}

void hold_update(const Loop* L) {
  if (s_load_hold.source == 0) return;
  const int held = s_load_hold.source == 1
                       ? gamepad_quickload_held()
                       : !(key_held(SDL_SCANCODE_LSHIFT) || key_held(SDL_SCANCODE_RSHIFT));
  const int focused = s_load_hold_focused && !input_gameplay_blocked() && window_focused(L->run);
  const int32_t slot = genesis_load_hold_update(&s_load_hold, now_ms(), held, focused);
  if (!slot) return;
  char name[32];
  state_file_name(name, sizeof name, slot);
  runner_load_state_file(name);
}

void turbo(Loop* L) {
  const HostOptions& o = *L->options;
  const int held = !input_gameplay_blocked() && (key_held(SDL_SCANCODE_TAB) || gamepad_turbo_held());
  L->turbo = (held || o.turbo) && !o.measure_runtime;
  runner_notice_fast_forward(L->turbo);
  restore_playback(L);
}

// ---- Simulation and layout (phases 18-23) -------------------------------------

// The picture's size: a game canvas's width when one is active, else the
// VDP's; the VDP's output height, or the canvas height of a canvas with its
// own geometry.
void picture_size(int32_t* width, int32_t* height) {
  const HostVideoFrame& f = s_video_frame;
  const int active = gvdp_active_width(&g_machine.vdp);
  *width = f.video && f.wide_width > 0 ? f.wide_width : active;
  *height = gvdp_output_height(&g_machine.vdp);
  if (f.video && f.integer_canvas && f.canvas_height[0] > 0) *height = f.canvas_height[0];
}

// Phase 23's layout with the video table's frame entries.
void layout(void) {
  const HostVideoFrame& f = s_video_frame;
  int32_t width = 0, height = 0;
  picture_size(&width, &height);
  const GameVideo* video = f.video;
  if (video) {
    const int out_h = gvdp_output_height(&g_machine.vdp);
    const int top = f.integer_canvas ? f.top : 0;
    if (f.integer_canvas && video->canvas_complete) {
      const int cw = f.wide_width > 0 ? f.wide_width : gvdp_screen_width(&g_machine.vdp);
      const int ch = f.canvas_height[0] > 0 ? f.canvas_height[0] : out_h;
      if (s_framebuf && s_frame_stride >= cw && ch <= 480 && out_h > 0 && out_h + f.top <= ch)
        video->canvas_complete(&g_machine.vdp, s_framebuf, s_frame_stride, cw, ch, f.top, out_h);
    }
    if (video->frame_complete)
      video->frame_complete(&g_machine.vdp, s_framebuf, s_frame_stride, width, height, top, out_h);
  }
  s_screen_width = width;
  s_screen_height = height;
  // Screenshots before the first present take this frame.
  runner_screenshot_source(s_framebuf, width, height, s_frame_stride);
}

void clear_audio_used(void) {
  memset(s_fm_accum, 0, size_t(s_fm_count) * 2 * sizeof s_fm_accum[0]);
  memset(s_psg_accum, 0, size_t(s_psg_count) * sizeof s_psg_accum[0]);
  s_fm_count = 0;
  s_psg_count = 0;
}

// Phases 18-22. 0 when the step stopped and the loop ended.
int simulate(Loop* L) {
  HostRun* run = L->run;
  clear_audio_used();
  s_current_frame_for_input = run->frames;
  SimInput input;
  collect_sim_input(&input);
  L->pulse_next = L->pulse;
  if (L->pulse) {
    // After a cold reset: Start four frames in twenty until the title shows.
    if ((g_game_spec.title_active && g_game_spec.title_active()) || L->pulse > TITLE_PULSE_LAST) {
      L->pulse_next = 0;
    } else {
      input.pad_words[0] = L->pulse % 20 < 4 ? uint16_t(PAD_START) : 0;
      input.pad_words[1] = 0;
      L->pulse_next = L->pulse + 1;
    }
  }
  const int probe = rb_probe_armed();
  if (probe) rb_probe_pre_tick();
  const uint32_t ok = genesis_sim_step(&input, &s_audio, &s_live_hooks);
  if (ok && probe) rb_probe_post_tick();
  if (ok) return 1;
  picture_size(&s_screen_width, &s_screen_height);
  if (genesis_replay_finished())
    fprintf(stderr, "[session] diagnostic replay completed\n");
  else
    fprintf(stderr, "[session] tick stopped by the post-drain hook (reverse-debug quit)\n");
  end_loop(run, LOOP_END_STEP_STOPPED);
  return 0;
}

// ---- Diagnostics and extra frames (phases 24-27) ------------------------------

void extra_frames(Loop* L) {
  HostRun* run = L->run;
  const int32_t n = L->extra_frames;
  if (n <= 0) return;
  for (int32_t i = 0; i < n; ++i) {
    run->frames += 1;
    s_current_frame_for_input = run->frames;
    memset(s_fm_accum, 0, sizeof s_fm_accum);
    memset(s_psg_accum, 0, sizeof s_psg_accum);
    SimInput input;
    collect_sim_input(&input);
    if (!genesis_sim_step(&input, &s_audio, &s_extra_hooks)) {
      end_loop(run, LOOP_END_BATCH_FAILED);
      break;
    }
    if (s_debug_enabled) cmd_server_record_frame(run->frames);
  }
  cmd_server_send_frame_result(n);
}

// ---- Audio, the boundary save, the input script (phases 28-33) ---------------

void audio_out(const Loop* L) {
  const uint32_t frame = L->run->frames;
  if (L->turbo) {
    // Fast-forward is captured, not played.
    if (audio_wav_active()) audio_flush(frame, 0, s_fm_accum, size_t(s_fm_count), s_psg_accum, size_t(s_psg_count));
  } else {
    audio_flush(frame, 1, s_fm_accum, size_t(s_fm_count), s_psg_accum, size_t(s_psg_count));
  }
}

// Phase 31: the script's tick and its requests, in their order. 0 when a
// request could not be carried out (the run then ends with exit code 3).
int input_script(uint32_t next) {
  if (!input_script_active()) return 1;
  input_script_tick(next, glue_peek8, glue_peek16, glue_poke8, glue_poke16, glue_poke32);
  char path[260];
  int ok = 1;
  if (ok && input_script_take_save_state(path, sizeof path)) ok = runner_save_state_file(path);
  if (ok && input_script_take_load_state(path, sizeof path)) ok = runner_load_state_file(path);
  uint32_t pc = 0;
  if (ok && input_script_take_restart_game(&pc)) {
    glue_restart_game_fiber(pc);
    genesis_replay_game_restarted(pc);
  }
  if (ok && input_script_take_ram_dump(path, sizeof path)) ok = runner_write_ram_dump(path);
  if (ok && input_script_take_vram_dump(path, sizeof path)) ok = runner_write_vram_dump(path);
  if (ok && input_script_take_screenshot(path, sizeof path)) ok = runner_write_screenshot_file(path);
  if (!ok) input_script_request_failed(next);
  return ok;
}

// Phase 32: the script's exit directive ends the process after a short
// shutdown; the full one of start-up's counterpart does not run.
void script_exit(HostRun* run) {
  const HostOptions& o = run->startup.options;
  if (host_state_writer_exists()) audio_set_playback_enabled(0);
  host_state_collect(1);
  genesis_present_trace_close();
  if (g_app_config.presentation_rate != 0) runner_presentation_report(run->frames);
  genesis_interp_buffer_free();
  if (run->env.host_timing_dump) host_timing_dump(&s_host_timing_log, stderr);
  int code = input_script_exit_code();
  fprintf(stderr, "[input_script] exiting per script directive (code=%d)\n", code);
  if (runner_sram_shutdown(o.benchmark) && code == 0) code = RUNNER_EXIT_SAVE_UNWRITTEN;
  runtime_settings_flush();
  audio_wav_stop();
  if (!genesis_host_stream_flush_all()) fprintf(stderr, "[capture] final write failed\n");
  genesis_replay_shutdown();
  run->exit_code = code;
  end_loop(run, LOOP_END_SCRIPT_EXIT);
}

// ---- SRAM, presentation and the frame's end (phases 34-40) -------------------

// One pass. 0 when the loop ended.
int pass(Loop* L) {
  HostRun* run = L->run;
  const HostOptions& o = *L->options;
  // 1
  if (!run->running) return 0;
  if (o.max_frames && run->frames >= uint32_t(o.max_frames)) {
    end_loop(run, LOOP_END_LIMIT);
    return 0;
  }
  // 2-4
  L->pass_start = L->mark = SDL_GetPerformanceCounter();
  L->timing = HostFrameTiming{};
  runner_sram_complete();
  L->extra_frames = 0;
  if (s_debug_enabled) {
    const CmdPollResult r = cmd_server_poll();
    if (r.quit) {
      end_loop(run, LOOP_END_SERVER_QUIT);
      return 0;
    }
    if (r.set_input) {
      s_tcp_input_active = 1;
      s_tcp_input_keys = r.keys;
    }
    if (r.release) {
      s_tcp_input_active = 0;
      s_tcp_input_keys = 0;
    }
    L->extra_frames = r.run_frames;
  }
  // 5
  if (cmd_server_is_paused() && !cmd_server_owner_review_can_advance()) return paused_pass(L);
  // 6-8
  L->open_menu_key = L->open_rewind_key = 0;
  SDL_Event e;
  while (window_poll_event(&e))
    if (!handle_event(L, e)) return 0;
  if (stop_requested(run)) return 0;
  runner_window_fit_settle(run->window, now_ms());
  cursor(run);
  if (!overlays(L)) return 0;
  // 9-12
  if (run->env.host_settings_test && !L->settings_test_started && g_frame_count > 29) {
    L->settings_test_started = 1;
    s_open_full_settings = 1;
    if (g_game_spec.diagnostic_session) g_game_spec.diagnostic_session();
  }
  if (s_open_full_settings) {
    in_game_launcher(L);
    // The launcher ends on a stop request as on a closed window, which
    // resumes the game: a stop request ends it.
    if (stop_requested(run)) return 0;
  }
  menu_controls();
  if (!game_modal(L)) return 0;
  // 13-14
  if (s_session_action == SESSION_COLD_RESET) {
    s_session_action = SESSION_NONE;
    cold_reset(L);
  }
  if (s_session_action == SESSION_QUIT || s_session_action == SESSION_QUIT_TO_DESKTOP) {
    if (s_session_action == SESSION_QUIT_TO_DESKTOP) s_quit_to_desktop = 1;
    s_session_action = SESSION_NONE;
    end_loop(run, LOOP_END_CLOSE);
    return 0;
  }
  // 15-17
  quick_save_and_load(L);
  hold_update(L);
  turbo(L);
  L->timing.input = take_span(L);
  // 18-22
  if (!simulate(L)) return 0;
  // 23
  if (s_digest_every_frame) {
    RbDigest digest;
    genesis_rb_digest(&digest);
  }
  L->timing.simulation = take_span(L);
  layout();
  L->timing.layout = take_span(L);
  // 24-27
  runner_frame_diagnostics(run->frames);
  if (s_debug_enabled) {
    cmd_server_record_frame(run->frames);
    cmd_server_fm_trace_tick();
  }
  cmd_server_mem_write_log_tick();
  extra_frames(L);
  L->timing.post = take_span(L);
  // 28-29
  audio_out(L);
  L->timing.audio = take_span(L);
  runner_audio_queue_report(run->frames, L->turbo, size_t(s_psg_count), size_t(s_fm_count));
  const uint32_t next = run->frames + 1;
  // 30-33
  host_state_frame();
  if (!input_script(next)) {
    end_loop(run, LOOP_END_SCRIPT_FAILED);
    return 0;
  }
  if (input_script_should_exit()) {
    script_exit(run);
    return 0;
  }
  runner_hash_lines(next);
  if (o.benchmark) {
    // 34: no presentation in a benchmark.
    L->timing.persistence = take_span(L);
    L->timing.present = take_span(L);
  } else {
    // 35-38: SRAM goes to its file once it has stayed unchanged for 30 frames.
    runner_sram_frame(next);
    runtime_settings_notice(SDL_GetTicks64());
    L->timing.persistence = take_span(L);
    host_fullscreen_check(run->window, run->renderer, SDL_GetTicks64());
    const uint32_t* shown = runner_present_frame(run->renderer, run->texture, menu());
    // A replay's check runs as fast as the machine allows.
    runner_pace_present(run->renderer, L->turbo || o.runtime_uncapped || o.replay_path != nullptr, next);
    L->timing.pacer = take_span(L);
    if (!menu_open())
      genesis_local_states_note_frame(shown ? shown : s_present_buf, s_frame_stride, s_screen_width,
                                      s_screen_height);
    L->timing.present = take_span(L);
  }
  // 39-40
  if (s_debug_enabled) {
    const HostFrameTiming& t = L->timing;
    const uint32_t durations[8] = {t.input, t.simulation, t.reserved, t.post,
                                   t.audio, t.persistence, t.present, t.layout};
    cmd_server_record_timing(run->frames, durations);
  }
  if (!o.benchmark && !L->turbo) {
    const uint64_t total = SDL_GetPerformanceCounter() - L->pass_start;
    host_hitch_update(run->frames, L->frequency ? uint32_t(total * 1000000ull / L->frequency) : 0, &L->timing);
  }
  run->frames = next;
  cmd_server_owner_review_frame_done(run->frames);
  L->pulse = L->pulse_next;
  L->previous_overlay = L->overlay;
  return 1;
}

}  // namespace

void host_frame_loop(HostRun* run) {
  static Loop loop;
  loop = Loop{};
  loop.run = run;
  loop.options = &run->startup.options;
  loop.frequency = SDL_GetPerformanceFrequency();
  s_cursor_idle_since = now_ms();
  run->running = 1;
  run->end = LOOP_END_LIMIT;
  // The run measurement starts just before the first frame.
  if (loop.options->measure_runtime || loop.options->benchmark) runner_measure_start();
  while (pass(&loop)) {
  }
}
