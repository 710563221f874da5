// The shader preset row of the video panel.
#pragma once

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void draw_shader_row(LauncherModel* model, const LauncherTheme* theme);
