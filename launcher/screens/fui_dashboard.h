// The dashboard (view 0): the game column, the controller card and the
// panels beside or below them, laid out for the window's width.
#pragma once

#include "imgui.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/screens/fui_panels.h"

// The height of the dashboard's region when it was last drawn.
extern float g_game_visible_h;
// The game panel has a column of its own that it may fill to the bottom.
extern bool g_game_fill_h;
// Set only while the save panel is drawn below a scrolling controller area.
extern bool g_save_fill_h;

// The narrowest logical width that lays the dashboard out in two columns.
constexpr int kDashboardTwoColumnWidth = 820;
// The left column's width in the two-column layouts.
constexpr float kDashboardLeftWidth = 400.0f;

// A child region width wide (0: the rest of the row) and as tall as its
// content measured on the previous frame; end it with dash_end_auto_child.
bool dash_begin_auto_child(const char* id, float width, bool border, ImGuiWindowFlags flags);
void dash_end_auto_child();

// The dashboard body, laid out for the logical window width.
void draw_dashboard(LauncherModel* model, const LauncherTheme* theme, int width);
