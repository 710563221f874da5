// The launcher screens' one entry: runs the launcher's interface over Dear
// ImGui in the window the entry opened or attached, frame after frame, until
// the screens choose a result or the window is closed.
#pragma once

#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_platform.h"
#include "launcher/core/launcher_theme.h"

// Runs the screens on the caller's thread and returns the model's result:
// 0 nothing chosen (a model job was still running), 1 play (or resume the
// running game), 2 quit, 3 relaunch after a rebuild, 4 return to the title.
int launcher_backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme* theme);

// The name of this back end, for logs.
const char* launcher_backend_name();

// The SDL event type a host pushes to ask a running launcher to close;
// 0 before the first run registered it.
uint32_t launcher_backend_close_event();
