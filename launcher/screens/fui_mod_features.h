// The features page of the mods view: the list of mod features with their
// switches, the selected feature's details and options, the one feature
// switch shared with the Quick Mods block, and that block.
#pragma once

#include <cstdint>
#include <vector>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// Meanings of the feature record's flags on the mods pages.
inline int32_t mod_feature_attention(const FerroxLauncherCModFeature& f) { return f.page_flag_1; }
inline int32_t mod_feature_camera(const FerroxLauncherCModFeature& f) { return f.page_flag_2; }
inline int32_t mod_feature_maturity(const FerroxLauncherCModFeature& f) { return f.page_flag_3; }  // 1 exp, 2 dev
inline int32_t mod_feature_quick(const FerroxLauncherCModFeature& f) { return f.page_flag_4; }
// The feature record's source label (128 bytes) and URL (256) after its
// 512-byte description.
inline const char* mod_feature_source_label(const FerroxLauncherCModFeature& f) { return f.description + 512; }
inline const char* mod_feature_source_url(const FerroxLauncherCModFeature& f) { return f.description + 640; }
// The option record's section text: the 96 bytes after its 512-byte description.
inline const char* mod_option_section(const FerroxLauncherCModOption& o) { return o.description + 512; }

// One row of the list: the provider's index and the record read for it.
struct ModFeatureListItem {
  int32_t index;
  FerroxLauncherCModFeature feature;
};

// The list order: group, name, package id, feature id, byte-wise.
bool mod_feature_less(const ModFeatureListItem& a, const ModFeatureListItem& b);

// The rows of this frame: the listed features the search keeps, sorted,
// with the model's selection moved onto a listed feature. The number of
// listed features (before the search) into listed.
std::vector<ModFeatureListItem> mod_feature_rows(LauncherModel* model, int32_t* listed);

// The heading drawn before an option whose section is current after one
// whose section was previous (the first compares with ""): null when the
// section is unchanged, "Configuration" for an empty one.
const char* mod_option_heading(const char* previous, const char* current);

// Switches a feature through the provider; false (with the mod status
// text) when it is refused.
bool change_mod_feature(LauncherModel* model, const FerroxLauncherCModFeature* feature, bool enable);

// Switches off every enabled feature that is not concealed; a refusal
// switches the ones already switched off on again. True on success.
bool mod_disable_all(LauncherModel* model);

// Installs a package file; the status text says how it went.
void mod_install_package(LauncherModel* model, const char* path);

// The features page (declared for the frame in fui_mods.h).
void draw_mod_features(LauncherModel* model, const LauncherTheme* theme);
// The Quick Mods block of the save panel.
void draw_quick_mods(LauncherModel* model, const LauncherTheme* theme);
