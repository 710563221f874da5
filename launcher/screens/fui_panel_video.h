// The settings page's video panel.
#pragma once

#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void panel_video_draw(LauncherModel* model, const LauncherTheme* theme);
