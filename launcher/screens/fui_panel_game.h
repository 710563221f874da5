// The dashboard's game panel.
#pragma once

#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void panel_game_draw(LauncherModel* model, const LauncherTheme* theme);
