// Stand-in until the settings page exists: it draws nothing.
#include "launcher/screens/fui_settings.h"

void draw_settings(LauncherModel*, const LauncherTheme*) {}
