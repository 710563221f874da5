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
// The packages page's search: true for an empty search, else whether it
// occurs in title, id, authors and description (ASCII letters in any case;
// the licence is not searched).
bool mod_text_matches(const char* search, const FerroxLauncherCModPackage* package);
// "by: " and the authors text, the linked names opening their URLs.
void draw_linkified_mod_author(const char* authors, const FerroxLauncherCModAuthorLink* links, int32_t link_count,
                               const LauncherTheme* theme);
