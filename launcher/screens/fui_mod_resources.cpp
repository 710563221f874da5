// Stand-in until the mod resources exist: no prompt, no files section.
#include "launcher/screens/fui_mod_resources.h"

void prompt_missing_mod_resources(LauncherModel*, const char*, const char*, int32_t) {}
void draw_mod_feature_files(LauncherModel*, const FerroxLauncherCModFeature*, const LauncherTheme*) {}
