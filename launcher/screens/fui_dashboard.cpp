// Stand-in until the panel registry and the dashboard exist: no panel is
// found and the dashboard draws nothing.
#include "launcher/screens/fui_dashboard.h"

const LauncherPanel* find_composed(const char* const*, const char*, const LauncherModel*) { return nullptr; }

void draw_dashboard(LauncherModel*, const LauncherTheme*, int) {}
