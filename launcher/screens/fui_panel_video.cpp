// Stand-in until the video panel exists: it draws nothing.
#include "launcher/screens/fui_panel_video.h"

void panel_video_draw(LauncherModel*, const LauncherTheme*) {}
