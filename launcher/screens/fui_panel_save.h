// The save panel's rows shared with the game panel.
#pragma once

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// The password row and the native save row.
void draw_save_row(LauncherModel* model, const LauncherTheme* theme);
