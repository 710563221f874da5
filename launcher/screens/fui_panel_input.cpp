// Stand-in until the input and hotkeys panels exist: they draw nothing.
#include "launcher/screens/fui_panel_input.h"

void panel_input_draw(LauncherModel*, const LauncherTheme*) {}
void panel_hotkeys_draw(LauncherModel*, const LauncherTheme*) {}
