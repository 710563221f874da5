// The hub's game launch, the watching of the running game and the settings
// run inside the hub's window.
#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hub/hub_box.h"
#include "hub/hub_settings_run.h"
#include "hub/hub_window.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace {

constexpr size_t kUtf8Cap = 8192;

void show_settings_controls(HubWindow* hub, bool show) {
  for (int32_t id : {kHubCard1, kHubCard2, kHubSettings1, kHubSettings2})
    if (HubControl* c = hub->home.controls.find(id)) c->visible = show;
  hub->status_visible = show;
  hub->dirty = true;
}

void enable_cards(HubWindow* hub, bool enable) {
  for (int32_t id : {kHubCard1, kHubCard2})
    if (HubControl* c = hub->home.controls.find(id)) c->enabled = enable;
  hub->dirty = true;
}

// Starts program with argv in folder (the platform's spawn: no shell, the
// standard streams only).
bool spawn(const char* program, const char* const* argv, const char* folder, pid_t* pid) {
  long child = 0;
  if (!platform_process_spawn(program, argv, folder, &child)) return false;
  *pid = pid_t(child);
  return true;
}

constexpr const char* kGameTitles[2] = {"Vaskorin", "Vaskorin 2 Special"};

// A launch that stops for want of a ROM says why, in the status line and on
// standard error.
void report_no_rom(HubWindow* hub, int game) {
  if (hub->files.selected_rom[game][0]) return;
  char reason[512], line[640];
  std::string name;
  size_t head = 0;
  hub_rom_missing_reason(&hub->files, game, reason, sizeof reason, &name, &head);
  const int lead = std::snprintf(line, sizeof line, "No usable ROM for %s: ", kGameTitles[game]);
  std::snprintf(line + lead, sizeof line - size_t(lead), "%s", reason);
  std::fprintf(stderr, "[hub] %s\n", line);
  if (hub->destroyed) return;  // the window was closed: standard error only
  hub->status = line;
  hub->status_name = name;
  // Where to choose a file is advice the narrowest window may leave out.
  hub->status_head = head ? std::string(line, std::min(std::strlen(line), size_t(lead) + head)) : std::string();
  hub->dirty = true;
}

// The home view painted before a message box, so the box never stands over
// an old picture (the launcher's last frame, a view just left).
void paint_before_box(HubWindow* hub) {
  hub->dirty = true;
  hub->canvas.dirty = true;
  hub_present(hub);
}

// The settings step of a launch: a settings run that ends with the choice
// to play and a ROM for the game clears the setup flag; false to stop.
bool settings_step(HubWindow* hub, int game) {
  const int result = configure_game(hub, game);
  if (result == 2) return false;  // configure_game said why where it could
  if (hub->destroyed) {
    // Closed with the settings: a launch that stops here still says why.
    if (result != 0 || !hub->files.selected_rom[game][0]) report_no_rom(hub, game);
    return false;
  }
  if (result != 0 || !hub->files.selected_rom[game][0]) {
    report_no_rom(hub, game);
    // A direct launch ends here with no home view to read it in.
    if (hub->direct_launch) hub_message_box(hub, hub->status.c_str(), PLATFORM_MESSAGE_ERROR);
    return false;
  }
  hub->options.setup = 0;
  return true;
}

}  // namespace

void launch(HubWindow* hub, int game) {
  if (hub->game_process || hub->destroyed || game < 0 || game > 1) return;
  hub_refresh(hub, true);
  const bool selected = hub->files.selected_rom[game][0] != 0;
  if (hub->options.rom) {
    if (!selected && !hub->options.setup) {
      std::fputs("[hub] Explicit ROM is missing, unsupported, or belongs to another game\n", stderr);
      report_no_rom(hub, game);
      if (!hub->options.no_launcher) {
        paint_before_box(hub);
        hub_message_box(hub, "The requested ROM is missing, unsupported, or belongs to another game.",
                        PLATFORM_MESSAGE_ERROR);
      }
      return;
    }
    if (hub->options.setup && !settings_step(hub, game)) return;
  } else if ((hub->options.setup || !selected) && !settings_step(hub, game)) {
    return;
  }

  HubLaunchOptions child = hub->options;
  child.no_launcher = 1;
  child.setup = 0;
  child.rom = hub->files.selected_rom[game];
  const char* dir = hub->files.exe_dir;
  char program[LD_PATH_MAX + 32];
  int n = std::snprintf(program, sizeof program, "%s/game/Vaskorin%dAOT", dir, game + 1);
  if (n < 0 || size_t(n) >= sizeof program) return;
  if (!platform_file_exists(program)) {
    n = std::snprintf(program, sizeof program, "%s/Vaskorin%dAOT", dir, game + 1);
    if (n < 0 || size_t(n) >= sizeof program) return;
  }
  const char* argv[VASK_LAUNCH_ARGV_MAX];
  int argc = 0;
  if (!vask_launcher_options_argv(&child, program, argv, &argc)) return;

  // The game's user folder, where it leaves its reason when it refuses to
  // start: the one the hub passes on, else the game program's own folder.
  const char* user = std::getenv("GENESIS_USER_DIR");
  const char* slash = std::strrchr(program, '/');
  const int folder_length = user && user[0] ? int(std::strlen(user)) : slash ? int(slash - program) : 0;
  std::snprintf(hub->game_log, sizeof hub->game_log, "%.*s/last_error.log", folder_length,
                user && user[0] ? user : program);
  hub->game_log_mark = hub_log_size(hub->game_log);

  pid_t pid = 0;
  if (!spawn(program, argv, dir[0] ? dir : "/", &pid)) {
    paint_before_box(hub);
    hub_message_box(hub, kHubGameNotStarted, PLATFORM_MESSAGE_ERROR);
    return;
  }
  hub->game_process = pid;
  hub->game_index = game;
  SDL_HideWindow(hub->window);
  enable_cards(hub, false);
  hub->status = "Game running. Close its window to return here.";
  hub->timer1 = true;
  hub->timer1_due = SDL_GetTicks64() + 250;
}

void hub_watch_game(HubWindow* hub) {
  if (!hub->game_process) {
    hub->timer1 = false;
    return;
  }
  int status = 0;
  const pid_t r = waitpid(hub->game_process, &status, WNOHANG);
  if (r == 0 || (r < 0 && errno == EINTR)) {
    if (hub->stop_signal && SDL_GetTicks64() >= hub->stop_due) {
      std::fprintf(stderr, "[hub] %s did not end within %llu s of the stop request: ended by force\n",
                   kGameTitles[hub->game_index], (unsigned long long)(kHubStopWaitMs / 1000));
      platform_process_signal(hub->game_process, SIGKILL);
      hub->stop_due = UINT64_MAX;
    }
    return;
  }
  // Ended: by an exit code, or by a signal (no code of its own).
  const bool reaped = r == hub->game_process;
  const int signal_number = reaped && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  const int code = reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  hub->game_process = 0;
  hub->timer1 = false;
  const bool failed = signal_number != 0 || (code > 0 && code != 42);
  // 4: the game ended with a cartridge save it did not write (the save off,
  // the disk full, the folder read-only) or could not sync: a failure, told
  // here too.
  const bool save_lost = code == 4;
  if (save_lost) std::fprintf(stderr, "[hub] %s\n", kHubSaveNotWritten);
  char why[2600] = {};
  if (failed) {
    // The reason the game left in its log in this run, else what the code
    // says; a log with nothing new is not named.
    char reason[2400];
    if (!hub_game_refusal(hub->game_log, hub->game_log_mark, reason, sizeof reason)) {
      if (save_lost) std::snprintf(reason, sizeof reason, "%s.", kHubSaveNotWritten);
      else if (code == 126 || code == 127)  // not executable, or its loader failed (a library missing)
        std::snprintf(reason, sizeof reason, "%s", kHubGameNotStarted);
      else reason[0] = 0;
    }
    int n = 0;
    if (signal_number) {
      const char* name = platform_signal_name(signal_number);
      n = std::snprintf(why, sizeof why, "%s stopped unexpectedly (signal %d%s%s).", kGameTitles[hub->game_index],
                        signal_number, name ? ", " : "", name ? name : "");
    } else {
      n = std::snprintf(why, sizeof why, "%s ended with exit status %d.", kGameTitles[hub->game_index], code);
    }
    if (reason[0] && n > 0 && size_t(n) < sizeof why) std::snprintf(why + n, sizeof why - size_t(n), "\n\n%s", reason);
  }
  if (hub->stop_signal || platform_stop_requested()) {
    // Stopped (also a game that ended on the request before the hub passed
    // it on): the hub ends with its game, with the status a direct launch
    // ends with, and no box waits for a click.
    if (failed) std::fprintf(stderr, "[hub] %s\n", why);
    hub->exit_code = !failed ? 0 : signal_number ? 1 : code;
    hub_destroy(hub);
    return;
  }
  if (code == 42 || (hub->direct_launch && !failed)) {
    // Quit to desktop, or a direct launch's game that ended well: the hub ends.
    if (hub->direct_launch) hub->exit_code = 0;
    hub_destroy(hub);
    return;
  }
  // Keys and clicks that reached the hidden window while the game ran start
  // nothing, also when the loop gets to them only now.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  // A direct launch that failed shows its window only for the box.
  if (!hub->direct_launch || !hub_env_flag("REZ_TEST_HIDDEN")) {
    SDL_ShowWindow(hub->window);
    SDL_RaiseWindow(hub->window);
  }
  enable_cards(hub, true);
  hub->status = save_lost ? kHubSaveNotWritten : kHubChooseGame;
  hub_set_focus(hub, kHubCard1);
  hub->dirty = true;
  if (failed) {
    paint_before_box(hub);
    hub_message_box(hub, why, PLATFORM_MESSAGE_ERROR);
  }
  if (hub->direct_launch) {
    // It ends with its game's status; a game ended by a signal has none: 1.
    hub->exit_code = signal_number ? 1 : code;
    hub_destroy(hub);
  }
}

void hub_quit(HubWindow* hub) {
  if (!hub->game_process) {
    hub_destroy(hub);
    return;
  }
  if (hub->stop_signal) return;  // passed on already; the game is ending
  const int requested = platform_stop_requested();
  hub->stop_signal = requested ? requested : SIGTERM;
  platform_process_signal(hub->game_process, hub->stop_signal);
  hub->stop_due = SDL_GetTicks64() + kHubStopWaitMs;
}

int configure_game(HubWindow* hub, int game) {
  if (game < 0 || game > 1 || hub->destroyed) return 2;
  hub->settings_visits[game]++;
  static char settings[kUtf8Cap], cache[kUtf8Cap], rom[kUtf8Cap], chosen[kUtf8Cap];
  // The launcher takes UTF-8 paths only; the player is told which one is not.
  const char* unusable = !ld_wide_to_utf8(hub->config_path, settings, sizeof settings) ? "settings.ini"
                         : !ld_wide_to_utf8(hub->files.cache_path[game], cache, sizeof cache)
                             ? "the remembered-ROM file"
                             : nullptr;
  if (unusable) {
    char line[256];
    std::snprintf(line, sizeof line, "Settings cannot open: the path of %s is not UTF-8", unusable);
    std::fprintf(stderr, "[hub] %s\n", line);
    hub->status = line;
    hub->dirty = true;
    return 2;
  }
  if (!ld_wide_to_utf8(hub->files.selected_rom[game], rom, sizeof rom)) rom[0] = 0;
  if (!hub_env_flag("REZ_TEST_HIDDEN")) {
    SDL_ShowWindow(hub->window);
    hub_present(hub);
  }
  hub->settings_open = true;
  show_settings_controls(hub, false);

  const bool self_test = hub_env_flag("VASK_HUB_SELFTEST");
  SDL_Window* window = hub->window;
  SDL_Renderer* renderer = hub->renderer;
  const uint32_t window_id = hub->window_id;
  int result = 2;
  bool ran = false;
  if (!window || !renderer) {
    if (self_test) std::abort();
  } else {
    // The launcher draws into the hub's own window and renderer and leaves
    // the renderer's state as it found it.
    chosen[0] = 0;
    ran = true;
    result = vask_hub_settings_run(window, renderer, game + 1, settings, cache, rom, chosen, sizeof chosen,
                                   &hub->files.discovered);
    if (result == 0 && chosen[0] && ld_utf8_to_wide(chosen, hub->files.cached_rom[game], LD_PATH_MAX)) {
      hub->options.rom = nullptr;
      hub_refresh(hub, false);
    }
    if (self_test) {
      if (SDL_GetWindowFromID(window_id) != window || SDL_GetRenderer(window) != renderer || hub->window != window)
        std::abort();
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(renderer, &w, &h);
      std::fprintf(stderr, "[hub-test] PASS settings used original HWND and renderer (%dx%d)\n", w, h);
      if (hub->destroyed || !SDL_GetWindowFromID(window_id)) std::abort();
    }
  }

  hub->settings_open = false;
  vask_hub_controls_start(settings);
  // Settings that could not be saved are lost: the player is told.
  const char* unsaved = ran && result == 2 ? vask_hub_settings_save_failure() : "";
  if (hub->closing_hub) {
    if (unsaved[0]) platform_message_box("Vaskorin", unsaved, PLATFORM_MESSAGE_ERROR);
    hub_destroy(hub);
    return 1;
  }
  if (hub->destroyed) return result;
  show_settings_controls(hub, true);
  hub_relayout(hub);
  hub_refresh(hub, true);
  hub->canvas.dirty = true;  // the texture is uploaded again whole
  if (unsaved[0]) {
    paint_before_box(hub);
    hub_message_box(hub, unsaved, PLATFORM_MESSAGE_ERROR);
  }
  return result;
}
