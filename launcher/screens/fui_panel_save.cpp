// Stand-in until the save panel exists: the panel and its save row draw nothing.
#include "launcher/screens/fui_panel_save.h"

void panel_save_draw(LauncherModel*, const LauncherTheme*) {}
void draw_save_row(LauncherModel*, const LauncherTheme*) {}
