// The shader preset row of the video panel: the GLSL presets found under
// the program's "assets/shaders" folder, a browse for any shader file, the
// folder opened in the system's file manager, and clearing the choice.
#pragma once

#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// One preset: its display name and the file's full path (forward slashes).
struct ShaderPresetEntry {
  std::string label;
  std::string path;
};

// The presets of the last refresh, sorted by label (byte order).
extern std::vector<ShaderPresetEntry> g_shader_presets;

// The preset folder: asset("assets/shaders"), built on first use.
const std::string& shader_presets_root();
// Points the preset folder elsewhere (the tests' temporary trees).
void shader_presets_use_root(const std::string& folder);

// How "Folder" hands the preset folder's file URL to the system's file
// manager; SDL_OpenURL unless replaced. Returns 0 on success.
extern int (*g_shader_folder_opener)(const char* url);

// Rebuilds g_shader_presets from a walk of the preset folder: regular
// ".glsl" / ".glslp" files (any case), nothing under a component starting
// with "_" or ".". The label is the relative path without its extension,
// "-", "/" and "_" as blanks, each word's first letter upper-cased.
void refresh_shader_presets();
// The label refresh_shader_presets gives the relative path rel.
std::string shader_preset_label(const std::string& rel);
// True when stored (non-empty) names the same file as preset_path, as
// stored or resolved through asset.
bool shader_path_matches(const std::string& preset_path, const char* stored);
// What choosing a preset stores: "assets/shaders/<relative>" on a "SUPER
// NINTENDO" host, else the path relative to the working folder, else the
// full path; forward slashes.
std::string shader_stored_path(const LauncherModel* model, const std::string& preset_path);

// The closed list's text: the matching preset's label, else "Custom" with a
// stored path, else "None" (translated).
std::string shader_preview(const LauncherModel* model);

void draw_shader_row(LauncherModel* model, const LauncherTheme* theme);
