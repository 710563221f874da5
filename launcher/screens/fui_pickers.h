// The launcher's file and folder pickers and the built-in browser.
#pragma once

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// The built-in browser; closed while open is false.
struct BuiltinPicker {
  bool open = false;
  bool in_setup = false;  // drawn inside the setup modal instead of its own
};

extern BuiltinPicker g_picker;

// The open browser's contents in the current window; with in_popup a
// finishing action also closes the current popup.
void draw_builtin_rom_picker_contents(LauncherModel* model, const LauncherTheme* theme, bool in_popup);
