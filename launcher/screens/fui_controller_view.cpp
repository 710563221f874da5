// Stand-in until the controller view exists: no automatic mapping runs and
// its panel draws nothing.
#include "launcher/screens/fui_controller_view.h"

int s_automap_player = -1;
int s_automap_i = -1;

void panel_controller_config_draw(LauncherModel*, const LauncherTheme*) {}
