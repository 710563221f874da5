// The settings page (view 1): the profile's settings panels in one or two
// columns.
#pragma once

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// Whether the last frame's settings page fitted two columns; written by
// draw_settings before any panel draws, read by the panels to size their
// boxes.
extern bool g_settings_two_col;

void draw_settings(LauncherModel* model, const LauncherTheme* theme);
