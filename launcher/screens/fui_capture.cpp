// Stand-in until the binding capture exists: no event is taken.
#include "launcher/screens/fui_capture.h"

bool try_capture(LauncherModel*, const SDL_Event*) { return false; }
