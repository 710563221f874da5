// The settings page's input and hotkeys panels.
#pragma once

#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void panel_input_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_hotkeys_draw(LauncherModel* model, const LauncherTheme* theme);

// The hotkeys the panel shows, bit n for hotkey n: the profile's mask
// (0x7FF without a profile), the solar keys 11..13 when the solar panel is
// available and 16 with the "Open launcher" offer.
uint32_t hotkeys_shown_mask(const LauncherModel* model);
// The hotkey columns for a panel width: width / 280, 1..3.
int32_t hotkeys_columns(float width);
// The lowest other shown hotkey bound to the same text as hotkey, -1 when
// none or when hotkey is unbound.
int32_t hotkey_shared_with(const LauncherModel* model, uint32_t shown, int32_t hotkey);
