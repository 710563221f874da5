// The dashboard's save panel.
#pragma once

#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void panel_save_draw(LauncherModel* model, const LauncherTheme* theme);
