// The dashboard's save panel and its rows shared with the game panel.
#pragma once

#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void panel_save_draw(LauncherModel* model, const LauncherTheme* theme);
// The password row and the native save row.
void draw_save_row(LauncherModel* model, const LauncherTheme* theme);
