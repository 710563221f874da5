// The pages of the mods view: features and their options, installed
// packages, and the ROM patch panel.
#pragma once

#include <cstdint>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void draw_mod_features(LauncherModel* model, const LauncherTheme* theme);
void draw_mod_packages(LauncherModel* model, const LauncherTheme* theme);
void draw_rom_patch(LauncherModel* model, const LauncherTheme* theme);
// "by: " and the authors text, the linked names opening their URLs.
void draw_linkified_mod_author(const char* authors, const FerroxLauncherCModAuthorLink* links, int32_t link_count,
                               const LauncherTheme* theme);
