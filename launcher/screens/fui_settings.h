// The settings page (view 1).
#pragma once

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void draw_settings(LauncherModel* model, const LauncherTheme* theme);
