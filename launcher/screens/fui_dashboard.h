// The panel registry (every panel the screens can draw, with its page,
// column, availability test and draw function), the lookup of a profile's
// composed lists in it, and the dashboard (view 0).
#pragma once

#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

struct LauncherPanel {
  const char* id;
  int32_t page;    // 0 dashboard, 1 settings, 2 controller configuration
  int32_t column;  // 0..2
  int (*available)(const LauncherModel* model);  // null: always available
  void (*draw)(LauncherModel* model, const LauncherTheme* theme);
};

// The registry row of id when the null-terminated list names it, the
// registry has it and its availability test passes; else null.
const LauncherPanel* find_composed(const char* const* list, const char* id, const LauncherModel* model);

// The dashboard body, laid out for the logical window width.
void draw_dashboard(LauncherModel* model, const LauncherTheme* theme, int width);
