// The match start.
#include "launcher/screens/fui_netplay.h"

// Stand-in until the match start exists: a pending launch waits.
void np_try_launch(LauncherModel*) {}
