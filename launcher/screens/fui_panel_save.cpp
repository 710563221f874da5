// Stand-in until the save panel exists: it draws nothing.
#include "launcher/screens/fui_panel_save.h"

void panel_save_draw(LauncherModel*, const LauncherTheme*) {}
