// Start-up of a game program up to its settings: the program's folder, the
// per-user folder, the default input map, the command line and the settings
// file with the game's own settings hook. Main thread, once.
#pragma once

#include "runtime/host/host_options.h"

struct GameSpec;

struct HostStartup {
  char exe_dir[512];         // the program's folder with "/" ("./" when unknown)
  char settings_path[528];   // user folder + "settings.ini"
  char rom_cfg_path[600];    // user folder + "rom-<exe id or game>.cfg"
  char yield_log_path[600];  // where the yield log goes when options.yield_log
  HostOptions options;       // options.user_dir is the per-user folder (s_data_dir)
};

// GENESIS_USER_DIR with "/" when set, else the program's folder.
const char* host_startup_user_folder(const HostStartup* startup);
// The per-user folder (or the program's folder) as the session needs it:
// created with its missing parents (mode 0700) and taking new files. 1, or 0
// with *exit: "user folder '<path>' cannot be used: <reason>", code 1.
int host_user_folder_ready(const char* folder, HostExit* exit);
// Runs the steps in order (the folder's check right after the options); the game's video default applies only when spec
// has a video table. 1 to go on; 0 with *exit to end the process.
int host_startup_settings(int argc, char* const* argv, const GameSpec* spec, const HostVideoEntries* video,
                          HostEnvLookup env, HostStartup* out, HostExit* exit);
