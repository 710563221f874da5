// Stand-in until the controller view exists: no automatic mapping runs.
#include "launcher/screens/fui_controller_view.h"

int s_automap_player = -1;
int s_automap_i = -1;
