// The video panel of the settings page and its display rows. Every row reads
// the model and changes it through a launcher_model_ operation; a row shows
// only when the host offers its setting.
#pragma once

#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

struct SettingsChoice {
  int32_t value;
  const char* label;  // translated when drawn
};

extern const SettingsChoice kScaleChoices[6];       // 1 "1x" .. 6 "6x"
extern const SettingsChoice kFullscreenChoices[3];  // "Off", "Borderless", "Exclusive"
extern const SettingsChoice kRunAheadChoices[5];    // "Off", "1 frame" .. "4 frames"
extern const SettingsChoice kVsyncChoices[4];       // 2 "Off", 1 "On", 3 "Adaptive", 4 "VRR"

// The panel's box ("disp") and its rows; sized by g_settings_two_col.
void panel_video_draw(LauncherModel* model, const LauncherTheme* theme);
// The rows in the compact or the full order.
void draw_display_controls(LauncherModel* model, const LauncherTheme* theme);
// True when the host offers none of the rows that select the full order.
bool settings_video_compact(const LauncherModel* model);
// True when the host offers any video row beyond the plain ones.
bool settings_video_rich(const LauncherModel* model);

void row_window_scale(LauncherModel* model, const LauncherTheme* theme);
void row_fullscreen(LauncherModel* model, const LauncherTheme* theme);
void row_run_ahead(LauncherModel* model, const LauncherTheme* theme);
void draw_aspect_row(LauncherModel* model, const LauncherTheme* theme);
// The vsync row of a mod that forces vsync off; true when it was drawn.
bool draw_vsync_overridden_row(LauncherModel* model, const LauncherTheme* theme);
void draw_render_pipeline_controls(LauncherModel* model, const LauncherTheme* theme);
