// The pages of the mods view: features and their options, installed
// packages, and the ROM patch panel.
#pragma once

#include <cstdint>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void draw_mod_features(LauncherModel* model, const LauncherTheme* theme);
// Where the features page's list pane goes when the page has avail left
// and the caller draws a line choice_w wide above the page: 0 below the
// page's controls; else, when the height below them holds fewer than three
// feature rows and the width beside the list holds the controls, the
// indent of the choice, the controls and the detail pane, the list pane
// running the page's whole height at its left.
float mod_features_beside_indent(const LauncherModel* model, float choice_w, float avail_w, float avail_h);
// The features page with its list pane at list_at (a position in the
// current window, down to its bottom), the controls and the detail pane at
// the current indent beside it.
void draw_mod_features_beside(LauncherModel* model, const LauncherTheme* theme, float list_x, float list_y);
void draw_mod_packages(LauncherModel* model, const LauncherTheme* theme);
void draw_rom_patch(LauncherModel* model, const LauncherTheme* theme);
// The packages page's search: true for an empty search, else whether it
// occurs in title, id, authors and description (ASCII letters in any case;
// the licence is not searched).
bool mod_text_matches(const char* search, const FerroxLauncherCModPackage* package);
// "by: " and the authors text, the linked names opening their URLs.
void draw_linkified_mod_author(const char* authors, const FerroxLauncherCModAuthorLink* links, int32_t link_count,
                               const LauncherTheme* theme);
