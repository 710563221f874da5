// Stand-in for the launcher library until it exists: a netplay launch record
// is handed off as the entry would, otherwise the launcher never starts, so
// the runner goes on to its ROM dialog.
#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/launcher_handoff.h"

FerroxLauncherCResult ferrox_launcher_run_window(const char*, FerroxLauncherCSettings* settings,
                                                 const FerroxLauncherCIntegration* integration, const char*,
                                                 const char* default_rom_path, char* out_rom_path, size_t out_size) {
  const int handoff = ferrox_launcher_netplay_handoff(settings, integration, default_rom_path, out_rom_path, out_size);
  if (handoff >= 0) return FerroxLauncherCResult(handoff);
  if (out_rom_path && out_size) out_rom_path[0] = 0;
  return FERROX_LAUNCHER_FAILED;
}
