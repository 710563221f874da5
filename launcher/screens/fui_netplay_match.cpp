// The match start.
#include "launcher/screens/fui_netplay.h"

// Stand-in until the match start exists: a pending launch waits.
void np_try_launch(LauncherModel*) {}

// Stand-in until the match settings exist: no dialog.
void draw_netplay_lobby_settings_modal(LauncherModel*, const LauncherTheme*) {}
