// VaskorinLauncher, the hub program: the command line, the paths, the
// remembered ROMs, the window and its loop. Parse errors and the help text go
// to the player in message boxes titled "Vaskorin"; the integration text goes
// to standard output with nothing else happening.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hub/hub_temporaries.h"
#include "hub/hub_window.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/files.h"

namespace {

// Copies text into out (capacity LD_PATH_MAX) when it fits.
bool copy_path(char* out, const char* text) {
  const size_t n = std::strlen(text);
  if (n >= LD_PATH_MAX) return false;
  std::memcpy(out, text, n + 1);
  return true;
}

// The last component of folder, compared without ASCII case, is "data".
bool is_data_folder(const char* folder) {
  const char* slash = std::strrchr(folder, '/');
  const char* name = slash ? slash + 1 : folder;
  return std::strlen(name) == 4 && (name[0] | 0x20) == 'd' && (name[1] | 0x20) == 'a' && (name[2] | 0x20) == 't' &&
         (name[3] | 0x20) == 'a';
}

// A video driver that shows the player nothing counts as no display, unless
// it was asked for by name (tests do).
bool invisible_driver(void) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0)) return false;
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return !asked || SDL_strcasecmp(asked, driver) != 0;
}

// The per-user folder as the game programs take it: an absolute path of at
// most 510 bytes, made with its missing parents (mode 0700) and able to take
// new files. false after telling the player why; own (the program's folder,
// taken without GENESIS_USER_DIR) says so.
bool user_folder_usable(const char* user, bool own = false) {
  char message[LD_PATH_MAX + 300];
  if (!own && !platform_user_dir_value_usable(user, message, sizeof message)) {
    platform_message_box("Vaskorin", message, PLATFORM_MESSAGE_ERROR);
    return false;
  }
  if (platform_user_folder_usable(user, message, sizeof message)) return true;
  if (own)
    std::snprintf(message + std::strlen(message), sizeof message - std::strlen(message), "%s",
                  " (without GENESIS_USER_DIR the program's folder keeps the settings and saves; set "
                  "GENESIS_USER_DIR to a folder that can be written)");
  platform_message_box("Vaskorin", message, PLATFORM_MESSAGE_ERROR);
  return false;
}

// A relative --rom names a file below the folder discovery starts from (the
// product root above "data", else the hub's folder), as the integration text
// promises, whatever the caller's working folder.
const char* rom_below_root(const HubFiles& f, const char* rom) {
  static char joined[LD_PATH_MAX];
  if (!rom || rom[0] == '/') return rom;
  const char* root = f.root_dir[0] ? f.root_dir : f.exe_dir;
  const bool slash = root[0] && root[std::strlen(root) - 1] == '/';
  const int n = std::snprintf(joined, sizeof joined, "%s%s%s", root, slash ? "" : "/", rom);
  return n > 0 && size_t(n) < sizeof joined ? joined : rom;
}

// The folders and files the hub works with. 0 when they are usable; else the
// exit code (the program's own path unusable, the user folder refused).
int paths(HubWindow* hub) {
  HubFiles& f = hub->files;
  char self[LD_PATH_MAX];
  if (!platform_program_path(self, sizeof self) || !self[0]) return 1;
  char* slash = std::strrchr(self, '/');
  if (!slash) return 1;
  *slash = 0;
  copy_path(f.exe_dir, self);
  f.root_dir[0] = 0;
  if (is_data_folder(f.exe_dir)) {
    char* parent = std::strrchr(self, '/');
    if (parent) {
      *parent = 0;
      copy_path(f.root_dir, self[0] ? self : "/");
    }
  }
  const char* user = std::getenv("GENESIS_USER_DIR");
  if (user && user[0] && !user_folder_usable(user)) return 1;
  if (!user || !user[0] || !copy_path(hub->profile_dir, user)) copy_path(hub->profile_dir, f.exe_dir);
  // A read-only install is no user folder either: said before the window opens.
  if ((!user || !user[0]) && !user_folder_usable(hub->profile_dir, true)) return 1;
  if (std::snprintf(hub->config_path, LD_PATH_MAX, "%s/settings.ini", hub->profile_dir) >= int(LD_PATH_MAX))
    hub->config_path[0] = 0;
  for (int g = 0; g < 2; ++g) {
    if (std::snprintf(f.cache_path[g], LD_PATH_MAX, "%s/rom-Vaskorin%dAOT.cfg", hub->profile_dir, g + 1) >=
        int(LD_PATH_MAX))
      f.cache_path[g][0] = 0;
    hub_read_remembered_rom(f.cache_path[g], f.cached_rom[g], LD_PATH_MAX);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  HubWindow& hub = hub_window();
  char error[256];
  if (!vask_launcher_options_parse(argc, argv, &hub.options, error, sizeof error)) {
    platform_message_box("Vaskorin", error, PLATFORM_MESSAGE_ERROR);
    return 2;
  }
  if (hub.options.integration_info) {
    const char* text = vask_launcher_integration_info();
    return platform_stdout_write(text, std::strlen(text)) ? 0 : 1;
  }
  if (hub.options.help) {
    platform_message_box("Vaskorin", vask_launcher_options_help(), PLATFORM_MESSAGE_PLAIN);
    return 0;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "[hub] SDL_Init: %s\n", SDL_GetError());
    platform_message_box("Vaskorin", "Could not initialize display and controllers", PLATFORM_MESSAGE_PLAIN);
    return 1;
  }
  // SIGTERM, SIGINT and SIGHUP become SDL's quit event from here on: every
  // loop and box of the hub ends on them through its normal shutdown.
  platform_stop_requests_catch();
  if (invisible_driver()) {
    std::fprintf(stderr, "[hub] no display: SDL's \"%s\" video driver shows nothing\n", SDL_GetCurrentVideoDriver());
    SDL_Quit();
    platform_message_box("Vaskorin", "Could not initialize display and controllers", PLATFORM_MESSAGE_PLAIN);
    return 1;
  }
  if (const int code = paths(&hub)) {
    SDL_Quit();
    return code;
  }
  hub_sweep_stale_temporaries(hub.profile_dir, hub.files.exe_dir);
  hub.options.rom = rom_below_root(hub.files, hub.options.rom);
  // A ROM on the command line stands for the named game's (or both games')
  // remembered ROM for this run, and without --setup skips the launcher.
  if (const char* rom = hub.options.rom) {
    for (int g = 0; g < 2; ++g)
      if (!hub.options.game || hub.options.game == g + 1) {
        if (!ld_wide_to_utf8(rom, hub.files.cached_rom[g], LD_PATH_MAX)) hub.files.cached_rom[g][0] = 0;
      }
    if (!hub.options.setup) hub.options.no_launcher = 1;
  }
  hub.direct_launch = hub.options.game != 0;

  if (!hub_create(&hub)) {
    SDL_Quit();
    return 1;
  }
  if (hub.direct_launch) {
    launch(&hub, hub.options.game - 1);
    if (!hub.game_process) {
      hub_destroy(&hub);
      SDL_Quit();
      return 1;
    }
  } else {
    if (!hub_env_flag("REZ_TEST_HIDDEN")) SDL_ShowWindow(hub.window);
    hub_present(&hub);
    if (hub_env_flag("VASK_HUB_HOME_SELFTEST")) {
      hub.self_test_event = SDL_RegisterEvents(1);
      if (hub.self_test_event != uint32_t(-1)) {
        SDL_Event e{};
        e.type = hub.self_test_event;
        SDL_PushEvent(&e);
      } else {
        hub.self_test_event = 0;
      }
    }
  }
  hub_run(&hub);
  SDL_Quit();
  return hub.exit_code;
}
