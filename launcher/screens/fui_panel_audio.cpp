// Stand-in until the audio panel exists: it draws nothing.
#include "launcher/screens/fui_panel_audio.h"

void panel_audio_draw(LauncherModel*, const LauncherTheme*) {}
