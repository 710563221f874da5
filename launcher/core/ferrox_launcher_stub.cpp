// Stand-in for the launcher library until it exists: the launcher never
// starts, so the runner goes on to its ROM dialog.
#include "launcher/core/ferrox_launcher.h"

FerroxLauncherCResult ferrox_launcher_run_window(const char*, FerroxLauncherCSettings*,
                                                 const FerroxLauncherCIntegration*, const char*, const char*,
                                                 char* out_rom_path, size_t out_size) {
  if (out_rom_path && out_size) out_rom_path[0] = 0;
  return FERROX_LAUNCHER_FAILED;
}
