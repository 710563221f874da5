// Stand-in until the game panel exists: it draws nothing.
#include "launcher/screens/fui_panel_game.h"

void panel_game_draw(LauncherModel*, const LauncherTheme*) {}
