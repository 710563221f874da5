// Stand-in until the mods pages exist: they draw nothing.
#include "launcher/screens/fui_mods.h"

void draw_mod_features(LauncherModel*, const LauncherTheme*) {}
void draw_mod_packages(LauncherModel*, const LauncherTheme*) {}
void draw_rom_patch(LauncherModel*, const LauncherTheme*) {}
