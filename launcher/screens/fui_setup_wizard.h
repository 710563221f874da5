// The first-run setup wizard and, while the model's job runs, its progress.
#pragma once

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void draw_setup_wizard_modal(LauncherModel* model, const LauncherTheme* theme);
