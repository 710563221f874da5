// The launcher's window frame: header, the current view's body, the global
// modals and the footer with the main action, drawn once per frame.
#pragma once

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// One frame of the normal interface, laid out for the logical window width.
void draw_ui(LauncherModel* model, const LauncherTheme* theme, int width);
// The footer bar below the body at the cursor: the left control, the
// in-game or netplay buttons and PLAY (or RESUME).
void draw_footer(LauncherModel* model, const LauncherTheme* theme);
