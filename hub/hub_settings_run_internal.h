// The launcher entry the settings run calls: ferrox_launcher_run_window,
// unless a test puts a stand-in of its own here.
#pragma once

#include <cstddef>

#include "launcher/core/ferrox_launcher.h"

using HubLauncherEntry = FerroxLauncherCResult (*)(const char* title, FerroxLauncherCSettings* settings,
                                                   const FerroxLauncherCIntegration* integration,
                                                   const char* assets_dir, const char* default_rom_path,
                                                   char* out_rom_path, size_t out_size);
extern HubLauncherEntry hub_launcher_entry;
