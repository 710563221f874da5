// Stand-in until the setup wizard exists: it draws nothing.
#include "launcher/screens/fui_setup_wizard.h"

void draw_setup_wizard_modal(LauncherModel*, const LauncherTheme*) {}
