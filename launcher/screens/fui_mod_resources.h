// The resources of mod features: the files section of a feature, the
// pickers for required files right after a feature is switched on, and the
// file URL of a folder for the system's folder opener.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// Called once a pick ends: the picked path (null when cancelled) and
// whether the provider stored it.
using ModResourceDone = std::function<void(const char* path, bool stored)>;

// Opens the folder or file picker for the resource and stores (or, for an
// import resource, queues the import of) the picked path. Needs the
// provider's resource_set; done may be empty.
void pick_mod_feature_resource(LauncherModel* model, const char* package_id, const char* feature_id,
                               const FerroxLauncherCModResource* resource, ModResourceDone done);
// Opens the picker for the first required resource from first_index on
// that has no path yet; once it is stored the next one is asked for.
void prompt_missing_mod_resources(LauncherModel* model, const char* package_id, const char* feature_id,
                                  int32_t first_index);
// The "Files" section of the selected feature.
void draw_mod_feature_files(LauncherModel* model, const FerroxLauncherCModFeature* feature,
                            const LauncherTheme* theme);

// The file URL of an existing folder. False with the reason in error ("No
// folder selected.", "Invalid folder path: ...", the system's message, "The
// selected folder does not exist."); both outputs are cleared first.
bool launcher_directory_url(const char* path, std::string* url, std::string* error);
// The file URL of an absolute path: "file://" before "/...", "file:" before
// a network path "//server/...", "file:///" before a drive path "C:/...";
// every byte but letters, digits, "-._~/" (and a drive's colon) as %XX.
std::string launcher_directory_path_url(const std::string& path);
