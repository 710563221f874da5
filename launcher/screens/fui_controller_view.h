// The controller configuration view.
#pragma once

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// The player whose "Auto Map All" runs and the next button it captures;
// -1 while no automatic mapping runs.
extern int s_automap_player;
extern int s_automap_i;

// The controller configuration view's registry draw function.
void panel_controller_config_draw(LauncherModel* model, const LauncherTheme* theme);
