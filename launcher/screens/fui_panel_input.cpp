// Stand-in until the input and hotkeys panels exist: the input panel draws
// nothing, the hotkeys panel its box.
#include "launcher/screens/fui_panel_input.h"

#include "launcher/screens/fui_panels.h"

void panel_input_draw(LauncherModel*, const LauncherTheme*) {}
void panel_hotkeys_draw(LauncherModel*, const LauncherTheme*) { panel_standin_box("hotkeys", "HOTKEYS", false); }
