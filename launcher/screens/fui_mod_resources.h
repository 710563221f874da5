// The resources of mod features: the files section of a feature, and the
// pickers for required files right after a feature is switched on.
#pragma once

#include <cstdint>
#include <functional>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// Opens the picker for the first required resource from first_index on
// that has no path yet.
void prompt_missing_mod_resources(LauncherModel* model, const char* package_id, const char* feature_id,
                                  int32_t first_index);
// The "Files" section of the selected feature.
void draw_mod_feature_files(LauncherModel* model, const FerroxLauncherCModFeature* feature,
                            const LauncherTheme* theme);
// Opens the folder or file picker for the resource; done (may be empty)
// gets the picked path (null when cancelled) and whether it was stored.
void pick_mod_feature_resource(LauncherModel* model, const char* package_id, const char* feature_id,
                               const FerroxLauncherCModResource* resource,
                               std::function<void(const char* path, bool stored)> done);
