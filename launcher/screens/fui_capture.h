// Binding capture: SDL events fed to the model's running key, pad, hotkey
// or camera capture.
#pragma once

#include <SDL.h>

#include "launcher/core/launcher_model.h"

// True when a running capture took the event (or swallowed it); false when
// no capture is active.
bool try_capture(LauncherModel* model, const SDL_Event* event);
