// The settings page's audio panel.
#pragma once

#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void panel_audio_draw(LauncherModel* model, const LauncherTheme* theme);
