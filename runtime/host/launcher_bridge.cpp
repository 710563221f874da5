// The runner's side of the launcher library.
//
// Sections: the descriptor in use; filling the launcher's records; running
// the launcher and handing back; the runtime-setting hooks (get, set, action,
// save); the menu controls. The binding snapshot is input_map.cpp's.
#include "runtime/host/launcher_bridge.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "platform/process.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/gamepad.h"
#include "runtime/host/host_loop.h"
#include "runtime/host/host_main_internal.h"
#include "runtime/host/host_run_internal.h"
#include "runtime/host/host_services.h"
#include "runtime/host/input_map.h"
#include "runtime/host/launcher_bridge_internal.h"
#include "runtime/host/runner_notice.h"
#include "runtime/host/runner_overlay.h"
#include "runtime/host/runner_present.h"
#include "runtime/host/runner_state_file.h"
#include "runtime/host/video_mods.h"
#include "runtime/sound/audio.h"
#include "runtime/sound/mixer.h"
#include "runtime/state/local_states.h"

int32_t s_quickstate_slot = 1;
int32_t s_window_resize_request[2];

// ---- The descriptor in use --------------------------------------------------------

namespace {

const GameSpec* s_spec;
const GameLayout* s_layout;

const GameSpec& spec(void) { return s_spec ? *s_spec : g_game_spec; }
const GameLayout& layout(void) { return s_layout ? *s_layout : g_game_layout; }

}  // namespace

void launcher_bridge_use(const GameSpec* spec, const GameLayout* layout) {
  s_spec = spec;
  s_layout = layout;
}

// ---- Filling the launcher's records ---------------------------------------------

namespace {

const char* const kRomPatterns[] = {"*.bin", "*.md", "*.gen", "*.smd", "*.68k"};
const int32_t kInternalScales[7] = {1, 2, 4, 8, 16, 32, 64};

int32_t player_count(const GameSpec& s) { return s.players <= 0 ? 2 : s.players > 6 ? 6 : s.players; }

// The input source of a device field: 0 and 3 as they are, other odd values
// the keyboard, other even values the game controller.
int32_t input_source(int32_t device) {
  if (device == 0 || device == 3) return device;
  return (device & 1) ? 1 : 2;
}

void fill_settings(FerroxLauncherCSettings* out) {
  const AppConfig& c = g_app_config;
  *out = FerroxLauncherCSettings{};
  out->OutputMethod = 2;
  out->EnableAudio = 1;
  out->WindowScale = c.window_scale;
  out->Fullscreen = c.fullscreen;
  out->LinearFiltering = c.linear_filter;
  out->widescreen = c.widescreen;
  out->widescreen_cells = c.widescreen_cells;
  out->AudioFreq = c.frequency;
  out->Volume = c.volume;
  out->SkipLauncher = c.skip_launcher;
  out->RewindEnabled = c.rewind_enabled;
  out->RewindDepth = c.rewind_depth;
  out->RewindInterval = c.rewind_interval;
  for (int p = 0; p < INPUT_PLAYERS; ++p) {
    out->SourceP1[p] = input_source(g_input_map[p].device);
    out->Deadzone[p] = g_input_map[p].deadzone;
    out->pad_mode[p] = g_input_map[p].pad_type == 1 ? 1 : 0;
  }
}

void copy_back(const FerroxLauncherCSettings& in, int32_t players) {
  AppConfig& c = g_app_config;
  c.window_scale = in.WindowScale;
  c.fullscreen = in.Fullscreen;
  c.linear_filter = in.LinearFiltering;
  c.widescreen = in.widescreen;
  c.widescreen_cells = in.widescreen_cells;
  c.volume = in.Volume;
  c.frequency = in.AudioFreq;
  c.skip_launcher = in.SkipLauncher;
  c.rewind_enabled = in.RewindEnabled != 0 ? 1 : 0;
  c.rewind_depth = in.RewindDepth;
  c.rewind_interval = in.RewindInterval;
  for (int32_t p = 0; p < players; ++p) {
    InputBinding& b = g_input_map[p];
    b.device = in.SourceP1[p] >= 1 && in.SourceP1[p] <= 3 ? in.SourceP1[p] : 0;
    b.pad_type = in.pad_mode[p] == 1 ? 1 : 0;
    b.deadzone = in.Deadzone[p];
  }
}

// The known dumps: the game's own identity, then its aliases; the CRC-32s as
// "%08X" in a second block. Both freed by known_dumps_free.
struct KnownDumps {
  FerroxLauncherCKnownDump* rows;
  char (*crc)[9];
  int32_t count;
};

// 1 with *out filled or empty (no aliases); 0 when an allocation failed.
int known_dumps_build(const GameSpec& s, KnownDumps* out) {
  *out = KnownDumps{};
  if (!s.rom_aliases || s.rom_alias_count == 0) return 1;
  // A count that cannot be a table is an allocation that cannot succeed.
  if (s.rom_alias_count >= uint64_t(INT32_MAX)) return 0;
  const size_t n = size_t(s.rom_alias_count) + 1;
  out->rows = static_cast<FerroxLauncherCKnownDump*>(calloc(n, sizeof(FerroxLauncherCKnownDump)));
  out->crc = static_cast<char(*)[9]>(calloc(n, sizeof(char[9])));
  if (!out->rows || !out->crc) {
    free(out->rows);
    free(out->crc);
    *out = KnownDumps{};
    return 0;
  }
  out->count = int32_t(n);
  for (size_t i = 0; i < n; ++i) {
    const char* label = i == 0 ? s.title : s.rom_aliases[i - 1].label;
    const uint32_t crc = i == 0 ? s.rom_crc32 : s.rom_aliases[i - 1].crc32;
    snprintf(out->crc[i], sizeof out->crc[i], "%08X", unsigned(crc));
    FerroxLauncherCKnownDump& row = out->rows[i];
    row.name = label ? label : "";
    row.sha256 = "";
    row.sha1 = "";
    row.crc32 = out->crc[i];
    row.accepted = 1;
    row.note = "";
  }
  return 1;
}

void known_dumps_free(KnownDumps* dumps) {
  free(dumps->rows);
  free(dumps->crc);
  *dumps = KnownDumps{};
}

// The folder of settings_path followed by the ROM's base name with ".srm" in
// place of its extension; "" when it does not fit.
void sram_path(const char* settings_path, const char* rom_path, char* out, size_t size) {
  const char* folder_end = settings_path;
  for (const char* p = settings_path; *p; ++p)
    if (*p == '/' || *p == '\\') folder_end = p + 1;
  const char* base = rom_path;
  for (const char* p = rom_path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  const char* dot = strrchr(base, '.');
  const int stem = int(dot ? size_t(dot - base) : strlen(base));
  const int n = snprintf(out, size, "%.*s%.*s.srm", int(folder_end - settings_path), settings_path, stem, base);
  if (n < 0 || size_t(n) >= size) out[0] = 0;
}

// Texts the integration record points at for the length of one call.
struct IntegrationTexts {
  char sram[1100];
  char boxart[300];
  char logo[1100];
};

void fill_integration(FerroxLauncherCIntegration* out, IntegrationTexts* texts, const KnownDumps& dumps,
                      const char* default_rom_path, const char* settings_path, const char* rom_cfg_path, int in_game) {
  const GameSpec& s = spec();
  *out = FerroxLauncherCIntegration{};
  out->title = s.title;
  out->region = s.region ? s.region : "NTSC-U (USA)";
  out->expected_crc32 = s.rom_crc32;
  out->has_expected_crc32 = s.rom_crc32 != 0;
  out->known_dumps = dumps.rows;
  out->known_dump_count = dumps.count;
  out->players = player_count(s);
  out->system_name = "SEGA GENESIS";
  out->theme = in_game ? "vask-ember" : "vask";
  out->widescreen_offered = s.video ? 0 : layout().ws_enable != 0;
  const FerroxLauncherCModProvider* mods = app_config_video_mods(s.video, settings_path);
  out->mods = s.game_mods ? s.game_mods(mods) : mods;
  out->settings_path = settings_path;
  out->binds_path = settings_path;
  out->rom_cache_path = rom_cfg_path;
  out->rewind_offered = 1;
  out->pad_modes_offered = 1;
  out->per_player_pad_modes = 1;
  out->media_label = "ROM";
  out->rom_patterns = kRomPatterns;
  out->rom_pattern_count = int32_t(sizeof kRomPatterns / sizeof kRomPatterns[0]);
  out->rom_filter_text = "Sega Genesis ROM (.bin/.md/.gen/.smd/.68k)";
  if (s.sram_start != 0 && default_rom_path && default_rom_path[0] && !s.sram_name) {
    sram_path(settings_path ? settings_path : "", default_rom_path, texts->sram, sizeof texts->sram);
    out->save_path = texts->sram;
  }
  if (s.boxart && s.boxart[0]) {
    snprintf(texts->boxart, sizeof texts->boxart, "assets/img/%s", s.boxart);
    out->boxart_path = texts->boxart;
  }
  char* base = SDL_GetBasePath();
  snprintf(texts->logo, sizeof texts->logo, "%sassets/img/vask-logo-1plus2-v1.png", base ? base : "");
  SDL_free(base);
  out->logo_path = texts->logo;
  out->binding_snapshot = runtime_binding_snapshot;
  if (in_game) {
    out->sdl_renderer = s_runtime_ui.renderer;
    out->sdl_window = s_runtime_ui.renderer ? SDL_RenderGetWindow(s_runtime_ui.renderer) : s_runtime_ui.window;
    out->in_game = 1;
    out->title_return = s.title_active ? 1 : 0;
  }
}

}  // namespace

// ---- The window's scale ------------------------------------------------------------

namespace {

// The window set-up's range: any other value would size the window beyond
// reason (or to nothing).
int32_t window_scale_in_range(int32_t v) { return v < 1 ? 1 : v > 8 ? 8 : v; }

// A window that is not fullscreen takes the size the window start-up opens
// at this scale, so that the picture fills it at a whole scale: 320 x 224
// against a 4:3 picture would show it squeezed to 299 columns, dropping some
// of every font's. Never larger than the display's usable bounds.
void resize_to_scale(SDL_Window* window, int32_t scale) {
  if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) return;
  const GameSpec& s = spec();
  const int wide = game_video_full(s.video) && s.video->enabled() != 0;
  const HostWindowPlan plan = host_window_plan(scale, wide, s.aspect_w, s.aspect_h, s_ws_user_on,
                                               layout().ws_enable != 0, s_ws_user_cells, 0, 0);
  int32_t w = plan.width, h = plan.height;
  int x = 0, y = 0;
  const int fitted = runner_window_fit(window, &w, &h, &x, &y);
  s_window_resize_request[0] = w;
  s_window_resize_request[1] = h;
  SDL_SetWindowSize(window, w, h);
  if (fitted) SDL_SetWindowPosition(window, x, y);
}

}  // namespace

// ---- Writes that did not reach the disk ----------------------------------------------

namespace {

// settings.ini without the values g_app_config holds (a full disk, a folder
// made read-only): written again by the next change and at the end, told in
// the game window once it is up. The same for a ROM choice the remembered-ROM
// file did not take.
struct Unsaved {
  int pending;
  int untold;  // the game window has not said it yet
  char reason[64];
  char path[1024];
};
Unsaved s_settings;
Unsaved s_rom_choice;
char s_rom_choice_text[1024];

// text into out, unless it is out itself (a retry passes the kept copy).
void keep_text(char* out, size_t size, const char* text) {
  if (text != out) snprintf(out, size, "%s", text ? text : "");
}

void unsaved(Unsaved* u, const char* path, int error) {
  u->pending = 1;
  snprintf(u->reason, sizeof u->reason, "%s", path && path[0] ? strerror(error) : "path too long");
  keep_text(u->path, sizeof u->path, path);
}

void saved(Unsaved* u) {
  u->pending = 0;
  u->untold = 0;
}

// Writes g_app_config to path; a failure is kept for the retry.
int store_settings(const char* path) {
  if (path && path[0] && app_config_save(path)) {
    saved(&s_settings);
    return 1;
  }
  unsaved(&s_settings, path, errno);
  fprintf(stderr, "[NOTE] Could not save runtime settings.ini\n");
  return 0;
}

int store_rom_choice(const char* path, const char* rom) {
  if (rom_cfg_write(path, rom)) {
    saved(&s_rom_choice);
    return 1;
  }
  unsaved(&s_rom_choice, path, errno);
  keep_text(s_rom_choice_text, sizeof s_rom_choice_text, rom);
  s_rom_choice.untold = 1;
  return 0;
}

}  // namespace

void runtime_settings_notice(uint64_t now_ms) {
  const int settings = s_settings.pending && s_settings.untold;
  if (!settings && !(s_rom_choice.pending && s_rom_choice.untold)) return;
  if (runner_notice_text(now_ms)) return;  // one at a time: the next frames show the rest
  if (settings) {
    s_settings.untold = 0;
    runner_notice_showf(1, "Settings not saved: %s", s_settings.reason);
  } else if (s_rom_choice.pending && s_rom_choice.untold) {
    s_rom_choice.untold = 0;
    runner_notice_showf(1, "ROM choice not saved: %s", s_rom_choice.reason);
  }
}

int runtime_settings_flush(void) {
  if (s_settings.pending && !store_settings(s_settings.path))
    fprintf(stderr, "[NOTE] settings.ini could not be written; this session's setting changes are lost\n");
  if (s_rom_choice.pending && !store_rom_choice(s_rom_choice.path, s_rom_choice_text))
    fprintf(stderr, "[config] the chosen ROM is not remembered for the next start: %s\n", s_rom_choice_text);
  return !s_settings.pending && !s_rom_choice.pending;
}

void runtime_settings_reset(void) {
  s_settings = Unsaved{};
  s_rom_choice = Unsaved{};
  s_rom_choice_text[0] = 0;
}

// ---- Running the launcher and handing back ----------------------------------------

int run_ferrox_launcher(const char* title, const char* default_rom_path, char* out, size_t out_size,
                        const char** rom_path_slot, const char* settings_path, const char* rom_cfg_path, int mode) {
  const int in_game = mode == 2;
  const GameSpec& s = spec();
  KnownDumps dumps;
  if (!known_dumps_build(s, &dumps)) {
    // Failed to start: at start-up the runner goes on to its ROM dialog.
    fprintf(stderr, "[launcher] could not allocate the known-dump table\n");
    return FERROX_LAUNCHER_FAILED;
  }
  FerroxLauncherCSettings settings;
  fill_settings(&settings);
  static IntegrationTexts s_texts;
  FerroxLauncherCIntegration integration;
  fill_integration(&integration, &s_texts, dumps, default_rom_path, settings_path, rom_cfg_path, in_game);

  char folder[1024];
  char assets[1100];
  size_t n = platform_program_folder(folder, sizeof folder) ? strlen(folder) : 0;
  snprintf(assets, sizeof assets, "%s%sassets", folder, n && folder[n - 1] != '/' ? "/" : "");
  const int result =
      ferrox_launcher_run_window(title, &settings, &integration, assets, default_rom_path, out, out_size);
  known_dumps_free(&dumps);

  const int chosen = result == FERROX_LAUNCHER_PLAY && out && out_size && out[0];
  if (chosen && rom_path_slot) *rom_path_slot = out;
  if (result != FERROX_LAUNCHER_PLAY && result != FERROX_LAUNCHER_CLOSED && result != FERROX_LAUNCHER_RETURN_TO_TITLE)
    return result;
  // The launcher wrote bindings and mods into the file: keep those.
  const int32_t scale_before = g_app_config.window_scale;
  app_config_reload_preserving_mods(settings_path);
  copy_back(settings, player_count(s));
  // A scale chosen over the running game applies as the menu's own row does.
  if (in_game && g_app_config.window_scale != scale_before) {
    SDL_Window* window = s_runtime_ui.renderer ? SDL_RenderGetWindow(s_runtime_ui.renderer) : s_runtime_ui.window;
    resize_to_scale(window, window_scale_in_range(g_app_config.window_scale));
  }
  if (!store_settings(settings_path)) s_settings.untold = 1;
  // Inside a game the running ROM stays; another one chosen there is the
  // next start's.
  const int remember =
      chosen && (rom_path_slot || (in_game && (!default_rom_path || strcmp(out, default_rom_path) != 0)));
  if (remember) store_rom_choice(rom_cfg_path, out);
  return result;
}

// ---- The runtime-setting hooks -------------------------------------------------------

namespace {

int is(const FerroxRuntimeUiItem* item, const char* key) { return strcmp(item->key, key) == 0; }

FerroxRuntimeUi* menu_of(void* user) { return user ? static_cast<RuntimeUiContext*>(user)->menu : nullptr; }

// Wide-mod rows need the full table.
int set_widescreen_mod(const FerroxRuntimeUiItem* item, int32_t v) {
  const GameVideo* video = spec().video;
  if (!game_video_full(video)) return 0;
  if (is(item, "mods.widescreen.enabled")) {
    g_app_config.mod_widescreen_enabled = v != 0;
  } else if (is(item, "mods.widescreen.aspect")) {
    if (v < 0 || v > 3) return 0;
    g_app_config.mod_widescreen_aspect = v;
  } else {
    return 0;
  }
  app_config_apply_video(video);
  runner_ws_set_user(0);
  return 1;
}

// A confirmed session action: the first press shows text, the second ends.
int confirmed(void* user, const FerroxRuntimeUiItem* item, const char* text, int32_t action) {
  FerroxRuntimeUi* menu = menu_of(user);
  const int go = ferrox_runtime_ui_confirm(menu, item, text);
  if (go) {
    ferrox_runtime_ui_close(menu);
    s_session_action = action;
  }
  return go;
}

// The runner saves and loads states itself: with a state backend, or while
// the game does not refuse them (the menu's state rows are there).
int runner_states(const GameSpec& s) {
  return s.state_collect || !s.snapshot_reason || !s.snapshot_reason();
}

}  // namespace

int runtime_ui_get(void* user, const FerroxRuntimeUiItem* item, int32_t* value) {
  if (!item || !item->key || !value) return 0;
  const AppConfig& c = g_app_config;
  const GameSpec& s = spec();
  if (is(item, "display.fullscreen")) {
    // What the window is: a hotkey may have toggled it since the setting.
    SDL_Window* window = user ? static_cast<RuntimeUiContext*>(user)->window : nullptr;
    *value = window ? runner_window_fullscreen_mode(window) : c.fullscreen;
  } else if (is(item, "display.window_scale")) {
    *value = c.window_scale;
  } else if (is(item, "display.view_mode")) {
    if (!user) return 0;
    *value = static_cast<RuntimeUiContext*>(user)->view_mode;
  } else if (is(item, "graphics.linear_filter")) {
    *value = c.linear_filter;
  } else if (is(item, "audio.volume")) {
    *value = c.volume;
  } else if (is(item, "mods.widescreen.enabled")) {
    *value = s.video && s.video->enabled && s.video->enabled() != 0;
  } else if (is(item, "mods.widescreen.aspect")) {
    *value = c.mod_widescreen_aspect;
  } else if (is(item, "video.presentation_rate")) {
    *value = app_config_presentation_index(c.presentation_rate);
  } else if (is(item, "audio.bypass_filter")) {
    *value = c.bypass_filter;
  } else if (is(item, "states.slot")) {
    *value = s_quickstate_slot;
  } else if (is(item, "video.internal_resolution")) {
    *value = 0;
    for (int i = 0; i < 7; ++i)
      if (kInternalScales[i] == c.internal_scale) *value = i;
  } else {
    return s.game_runtime_get ? s.game_runtime_get(item->key, value) : 0;
  }
  return 1;
}

int runtime_ui_set(void* user, const FerroxRuntimeUiItem* item, int32_t v) {
  if (!item || !item->key) return 0;
  AppConfig& c = g_app_config;
  const GameSpec& s = spec();
  RuntimeUiContext* ctx = static_cast<RuntimeUiContext*>(user);
  SDL_Window* window = ctx ? ctx->window : nullptr;
  if (is(item, "video.internal_resolution")) {
    if (v < 0 || v > 6) return 0;
    c.internal_scale = kInternalScales[v];  // the HD renderer takes it at the next start
  } else if (is(item, "states.slot")) {
    if (v < 1 || v > 9) return 0;
    s_quickstate_slot = v;
  } else if (is(item, "audio.bypass_filter")) {
    c.bypass_filter = v != 0;
    audio_mixer_set_filter_bypass(c.bypass_filter);
  } else if (is(item, "video.presentation_rate")) {
    if (v < 0 || v > 3 || !s.video || !s.video->interp_frame) return 0;
    c.presentation_rate = app_config_presentation_rate(v);
    if (s.video->set_interpolation) s.video->set_interpolation(v != 0);
  } else if (strncmp(item->key, "mods.widescreen.", 16) == 0) {
    return set_widescreen_mod(item, v);
  } else if (is(item, "display.fullscreen")) {
    c.fullscreen = v;
    if (window)
      SDL_SetWindowFullscreen(window, v == 2 ? SDL_WINDOW_FULLSCREEN : v == 1 ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  } else if (is(item, "display.window_scale")) {
    c.window_scale = window_scale_in_range(v);
    resize_to_scale(window, c.window_scale);
  } else if (is(item, "display.view_mode")) {
    if (ctx) ctx->view_mode = v;
    runner_ws_set_user(v != 0);
    if (game_video_full(s.video)) s.video->configure(v == 2 ? "fit" : "off");
    if (v == 1) s_ws_user_cells = 8;
  } else if (is(item, "graphics.linear_filter")) {
    c.linear_filter = v;
    SDL_Texture* texture = ctx && ctx->texture ? *ctx->texture : nullptr;
    if (texture && SDL_SetTextureScaleMode(texture, v ? SDL_ScaleModeLinear : SDL_ScaleModeNearest) == 0)
      s_frame_texture_filtered = v != 0;
  } else if (is(item, "audio.volume")) {
    c.volume = v;
    audio_set_master_volume(v);
  } else {
    return s.game_runtime_set ? s.game_runtime_set(item->key, v) : 0;
  }
  return 1;
}

int runtime_ui_action(void* user, const FerroxRuntimeUiItem* item) {
  if (!item || !item->key) return 0;
  const GameSpec& s = spec();
  FerroxRuntimeUi* menu = menu_of(user);
  if (is(item, "host.settings")) {
    s_open_full_settings = 1;
    ferrox_runtime_ui_close(menu);
    return 1;
  }
  if (is(item, "system.resume")) {
    ferrox_runtime_ui_close(menu);
    return 1;
  }
  if (is(item, "vask.quit_game")) return confirmed(user, item, "Press again to quit", SESSION_QUIT);
  if (is(item, "system.quit")) return confirmed(user, item, "Press again to quit", SESSION_QUIT_TO_DESKTOP);
  if (s.title_active && is(item, "vask.return_to_title"))
    return confirmed(user, item, "Press again to return to title", SESSION_COLD_RESET);
  const int save = is(item, "states.save");
  if ((save || is(item, "states.load")) && runner_states(s)) {
    char name[32];
    snprintf(name, sizeof name, "native_save_%d.bin", int(s_quickstate_slot));
    // A refusing game gets "[SAVE] unavailable: ..." from the state files.
    int ok;
    if (save) {
      // The slot's thumbnail goes with its state, as with a save by key; a
      // state backend writes it when its deferred save completes.
      ok = s.state_collect ? runner_save_state_file(name) : genesis_local_states_quick_save(int(s_quickstate_slot));
    } else {
      genesis_load_hold_cancel(&s_load_hold);
      ok = runner_load_state_file(name);
    }
    if (ok) ferrox_runtime_ui_close(menu);
    return ok;
  }
  if (s.game_ui_action && s.game_ui_action(item->key)) {
    ferrox_runtime_ui_close(menu);
    return 1;
  }
  return 0;
}

int runtime_ui_save(void*, char* reason, size_t reason_size) {
  if (store_settings(exe_relative("settings.ini"))) return 1;
  if (reason && reason_size)
    snprintf(reason, reason_size, "%s", s_settings.reason);
  else
    s_settings.untold = 1;  // no menu to say it: the game window does
  return 0;
}

// ---- The menu controls -------------------------------------------------------------

void poll_host_menu_controls(void) {
  const GameSpec& s = spec();
  if (!s.menu_tick) return;
  FerroxRuntimeUi* menu = s_runtime_ui.menu;
  const uint32_t mask = gamepad_menu_mask();
  const uint64_t ms = SDL_GetTicks64();
  int32_t blocked = 0;
  if (s.game_ui_open && s.game_ui_open()) {
    const int32_t action = s.menu_tick(mask, 1, ms, &blocked);
    if (action >= 0 && s.game_ui_input) s.game_ui_input(action, 1, 0);
  } else {
    const int32_t action = s.menu_tick(mask, ferrox_runtime_ui_is_open(menu), ms, &blocked);
    if (action >= 0) ferrox_runtime_ui_handle_input(menu, action, 1, 0);
  }
  if ((s.game_ui_open && s.game_ui_open()) || ferrox_runtime_ui_is_open(menu)) {
    input_set_gameplay_blocked(1);
    return;
  }
  blocked = 0;
  s.menu_tick(mask, 0, ms, &blocked);
  input_set_gameplay_blocked(blocked != 0);
}
