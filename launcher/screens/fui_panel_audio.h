// The settings page's audio panel.
#pragma once

#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void panel_audio_draw(LauncherModel* model, const LauncherTheme* theme);

// The audio buffer slider over value_ms (20..180 in steps of 5) under the
// id scope id; true when the player changed it.
bool draw_audio_buffer_slider(const char* id, int* value_ms);
