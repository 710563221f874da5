// Binding capture: SDL events fed to the model's running key, pad, hotkey
// or camera capture.
#pragma once

#include <SDL.h>

#include "launcher/core/launcher_model.h"

// True when a running capture took the event (or swallowed it); false when
// no capture is active.
bool try_capture(LauncherModel* model, const SDL_Event* event);

// Once a frame, after the pads are polled: a pad capture whose pad went
// away (it fed the capture on an earlier frame and no connected pad does
// now) ends. True when it did.
bool capture_follow_pads(LauncherModel* model);

// The line that says a pad capture (of an assist action, or of a player's
// button) ended because its pad went away; null when the last one did not,
// and once another capture runs or the view or the player changed.
const char* capture_pad_lost_text(const LauncherModel* model, bool assist);
