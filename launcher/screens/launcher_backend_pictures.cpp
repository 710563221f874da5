// Stand-in until the run loop exists: no pads are polled and no picture is
// loaded.
#include "launcher/screens/launcher_backend_state.h"

LauncherGamepadInfo g_pads[LAUNCHER_GAMEPAD_SLOTS];
int g_pad_count = 0;
LauncherTexture g_brand;
LauncherTexture g_wordmark;
