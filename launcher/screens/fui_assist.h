// The assist and host shortcut bindings of the assist tools page.
#pragma once

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void draw_assist_binding_editor(LauncherModel* model, const LauncherTheme* theme);
