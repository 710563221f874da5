// The panel registry: every panel the screens can draw, with its page,
// column, availability test and draw function, and the lookup of a
// profile's composed lists in it.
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

// Twelve rows, closed by an all-empty row.
extern const LauncherPanel kPanelRegistry[13];

// Availability tests of the registry rows.
int avail_save(const LauncherModel* model);
int avail_solar(const LauncherModel* model);
int avail_identity(const LauncherModel* model);
int avail_system(const LauncherModel* model);
int avail_input(const LauncherModel* model);
int avail_tpak(const LauncherModel* model);

// True when kind is a row of the pak kinds with a body to draw.
bool pak_kind_has_body(int32_t kind);

// The registry row of id when the null-terminated list names it (exact
// match), the registry has it and its availability test passes; else null.
// The row's page and column are not consulted.
const LauncherPanel* find_composed(const char* const* list, const char* id, const LauncherModel* model);

// The launcher library's registry interface: the first row (the rows end at
// the all-empty row), the row of an id (availability not checked; null for
// a missing id) and whether a row is available (false for a missing row).
// A panel not built yet: its bordered box with the caption, filling the
// space left (fill) or as tall as the caption.
void panel_standin_box(const char* id, const char* caption, bool fill);

const LauncherPanel* launcher_panels_all();
const LauncherPanel* launcher_panel_find(const char* id);
bool launcher_panel_available(const LauncherPanel* row, const LauncherModel* model);
