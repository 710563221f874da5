// Stand-in until the save panel exists: the save row draws nothing.
#include "launcher/screens/fui_panel_save.h"

void draw_save_row(LauncherModel*, const LauncherTheme*) {}
