// Stand-in until the assist binding editor exists: it draws nothing.
#include "launcher/screens/fui_assist.h"

void draw_assist_binding_editor(LauncherModel*, const LauncherTheme*) {}
