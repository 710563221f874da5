// Stand-in until the window frame exists: the frame draws nothing.
#include "launcher/screens/fui_frame.h"

void draw_ui(LauncherModel*, const LauncherTheme*, int) {}
