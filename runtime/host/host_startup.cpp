// Start-up up to the settings: folders, input defaults, options, settings.ini.
#include "runtime/host/host_startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/process.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/input_map.h"

// Takes a start from an empty HostStartup to loaded settings. The program's folder comes first, as
// the fallback for the user folder; the options come next, since they may name another one. The
// chosen folder must pass its check before the settings, ROM config and yield log paths are built
// on it. A failed parse or folder check ends the sequence with 0.
const char* host_startup_user_folder(const HostStartup* s) {
  return s->options.user_dir[0] ? s->options.user_dir : s->exe_dir;
}

int host_user_folder_ready(const char* folder, HostExit* exit) {
  // Static because exit->message keeps pointing at it after the return; the check gets one byte
  // less so the newline still fits.
  static char message[1024];
  if (platform_user_folder_usable(folder, message, sizeof message - 1)) return 1;
  strcat(message, "\n");
  exit->message = message;
  exit->code = 1;
  return 0;
}

int host_startup_settings(int argc, char* const* argv, const GameSpec* spec, const HostVideoEntries* video,
                          HostEnvLookup env, HostStartup* out, HostExit* exit) {
  memset(out, 0, sizeof *out);
  char folder[1024];
  size_t n = platform_program_folder(folder, sizeof folder) ? strlen(folder) : 0;
  // Room for an added slash and the terminator: with 512 bytes, a folder of 510 characters fits
  // and one of 511 falls back to "./".
  if (n == 0 || n + 2 > sizeof out->exe_dir) {
    strcpy(out->exe_dir, "./");
  } else {
    memcpy(out->exe_dir, folder, n);
    if (folder[n - 1] != '/') out->exe_dir[n++] = '/';
    out->exe_dir[n] = 0;
  }

  // The per-user folder is checked before the arguments are read.
  input_map_init_defaults();
  if (!host_options_parse(argc, argv, env, video, &out->options, exit)) return 0;

  const char* user = host_startup_user_folder(out);
  if (!host_user_folder_ready(user, exit)) return 0;
  const char* exe_id = spec && spec->exe_id ? spec->exe_id : "game";
  snprintf(out->settings_path, sizeof out->settings_path, "%ssettings.ini", user);
  snprintf(out->rom_cfg_path, sizeof out->rom_cfg_path, "%srom-%s.cfg", user, exe_id);
  const char* yield = env ? env("GENESIS_YIELD_LOG") : getenv("GENESIS_YIELD_LOG");
  host_yield_log_path(yield, user, out->yield_log_path, sizeof out->yield_log_path);

  if (spec && spec->video && !app_config_set_video_default(spec->video_default))
    fprintf(stderr, "[config] ignoring invalid video_default \"%s\"; widescreen stays opt-in\n", spec->video_default);
  app_config_defaults();
  app_config_load(out->settings_path);
  if (spec && spec->settings) spec->settings(out->settings_path);
  // Applied after the load so that the command line wins over the file; without the option the
  // loaded value stands.
  if (out->options.fullscreen) g_app_config.fullscreen = 1;
  return 1;
}
