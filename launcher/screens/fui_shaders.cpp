// The shader preset row: the folder walk, the labels, the matching of the
// stored path and the row itself.
#include "launcher/screens/fui_shaders.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_pickers.h"

namespace fs = std::filesystem;

// Lists the shader files below a preset folder, offers them in a combo and stores the picked path
// in the model's settings. While the row is offered, each draw rebuilds the list from disk, then
// finds the stored path in it by asking the file system whether both name the same file. A choice
// goes through shader_stored_path before it reaches the model, while a browsed file is stored as
// the picker returns it. The folder, the list and the tooltip timer are shared without a lock, so
// the calls belong on one thread. A changed folder shows in the list only after the next refresh.
std::vector<ShaderPresetEntry> g_shader_presets;
int (*g_shader_folder_opener)(const char* url) = SDL_OpenURL;

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

constexpr float kButtonH = 30.0f;
constexpr float kBrowseW = 78.0f;
constexpr float kFolderW = 72.0f;
constexpr float kClearW = 64.0f;
constexpr double kTipDelay = 0.4;  // ImGui's normal hover delay

std::string s_root;
bool s_root_set = false;

// The hovered preset item and since when.
ImGuiID s_tip_item = 0;
double s_tip_since = 0.0;

// Checks every component, the file name included, so "_lib/a.glsl" and "crt/.old.glsl" are both
// hidden. Expects a path relative to the preset folder; otherwise a dot folder above it would hide
// every preset.
bool hidden_component(const fs::path& rel) {
  for (const fs::path& part : rel) {
    const std::string s = part.string();
    if (!s.empty() && (s[0] == '_' || s[0] == '.')) return true;
  }
  return false;
}

// The entry's cached type decides; without one (or for a link) the file's
// status does.
bool regular_file(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.is_regular_file(ec) && !ec;
}

// The percent-encoded file URL of an absolute path.
std::string file_url(const std::string& path) {
  std::string url = "file://";
  // Works on bytes, so a UTF-8 character becomes one escape per byte and a blank becomes "%20".
  // The unsigned type keeps bytes above 127 valid for isalnum and stops %02X from printing a
  // sign-extended value.
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      url += hex;
    }
  }
  return url;
}

void tip_now(const char* text) {
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text);
  ImGui::EndTooltip();
}

// The preset item's tooltip once it was hovered for the normal delay.
void delayed_tip(const char* text) {
  if (!ImGui::IsItemHovered()) return;
  const ImGuiID id = ImGui::GetItemID();
  // The clock restarts when another item gets hovered, so moving down the list waits anew at each
  // preset.
  if (id != s_tip_item) {
    s_tip_item = id;
    s_tip_since = ImGui::GetTime();
  }
  if (ImGui::GetTime() - s_tip_since >= kTipDelay) tip_now(text);
}

void pick_shader(LauncherModel* m) {
  // The callback holds the bare model pointer, so the model must outlive the picker. A null path
  // leaves the setting as it was.
  ui_pick_file(m, tr("Select GLSL shader"), {"*.glsl", "*.glslp"}, tr("GLSL shader (.glsl .glslp)"),
               [m](const char* path) {
                 if (path) launcher_model_set_shader_path(m, path);
               });
}

void open_folder() {
  std::error_code ec;
  const fs::path root = shader_presets_root();
  // Creating the folder first gives the file manager something to open before any preset exists;
  // an existing folder is left alone.
  fs::create_directories(root, ec);
  const fs::path full = fs::absolute(root, ec);
  if (ec || !g_shader_folder_opener) return;
  if (g_shader_folder_opener(file_url(full.generic_string()).c_str()) != 0)
    std::fprintf(stderr, "[fui] could not open %s: %s\n", full.generic_string().c_str(), SDL_GetError());
}

}  // namespace

const std::string& shader_presets_root() {
  // A flag, not an empty string, marks the folder as set, so a folder given through
  // shader_presets_use_root is never replaced by the default.
  if (!s_root_set) {
    s_root = asset("assets/shaders");
    s_root_set = true;
  }
  return s_root;
}

void shader_presets_use_root(const std::string& folder) {
  s_root = folder;
  s_root_set = true;
}

std::string shader_preset_label(const std::string& rel) {
  // Only the last extension goes: "crt/easy-mode_v2.glslp" becomes "crt/easy-mode_v2" and, after
  // the two loops, "Crt Easy Mode V2".
  std::string label = fs::path(rel).replace_extension().generic_string();
  for (char& c : label)
    if (c == '-' || c == '/' || c == '_') c = ' ';
  bool word_start = true;
  for (char& c : label) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      word_start = true;
    } else {
      if (word_start) c = char(std::toupper(static_cast<unsigned char>(c)));
      word_start = false;
    }
  }
  return label;
}

void refresh_shader_presets() {
  // Cleared before the folder is checked, so a missing folder leaves an empty list and not the
  // presets of an earlier walk.
  g_shader_presets.clear();
  const fs::path root = shader_presets_root();
  std::error_code ec;
  const fs::file_status st = fs::status(root, ec);
  if (st.type() == fs::file_type::none || st.type() == fs::file_type::not_found) return;
  fs::recursive_directory_iterator it(root, ec), end;
  // increment(ec) reports an unreadable folder through ec where ++ would throw. An error ends the
  // walk, and the presets found so far stay listed.
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    if (!regular_file(entry)) continue;
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".glsl" && ext != ".glslp") continue;
    // The walk's paths all start with root: relative to it by their names.
    const fs::path rel = entry.path().lexically_relative(root);
    if (rel.empty() || hidden_component(rel)) continue;
    g_shader_presets.push_back({shader_preset_label(rel.generic_string()), entry.path().generic_string()});
  }
  // Files such as "a-b.glsl" and "a_b.glsl" share the label "A B", and their order among
  // themselves is not fixed.
  std::sort(g_shader_presets.begin(), g_shader_presets.end(),
            [](const ShaderPresetEntry& a, const ShaderPresetEntry& b) { return a.label < b.label; });
}

bool shader_path_matches(const std::string& preset_path, const char* stored) {
  if (!stored || !stored[0]) return false;
  std::error_code ec;
  // Compares the files and not the spelling, so relative paths and links match too. A missing file
  // sets ec and counts as no match; the second try then resolves the stored path through asset,
  // for when the working folder is a different one.
  if (fs::equivalent(preset_path, stored, ec) && !ec) return true;
  ec.clear();
  return fs::equivalent(preset_path, asset(stored), ec) && !ec;
}

std::string shader_stored_path(const LauncherModel* m, const std::string& preset_path) {
  std::error_code ec;
  fs::path rel;
  if (m && m->system_name && std::strcmp(m->system_name, "SUPER NINTENDO") == 0) {
    // With the preset folder at /app/assets/shaders, the file crt/a.glsl in it is stored as
    // "assets/shaders/crt/a.glsl", whatever the working folder is.
    const fs::path folder = fs::canonical(shader_presets_root(), ec);
    if (!ec) rel = fs::relative(preset_path, folder, ec);
    if (!ec && !rel.empty()) return (fs::path("assets/shaders") / rel).generic_string();
  } else {
    const fs::path cwd = fs::current_path(ec);
    // An empty result, as for a file on another Windows drive, falls through to the full path.
    if (!ec) rel = fs::relative(preset_path, cwd, ec);
    if (!ec && !rel.empty()) return rel.generic_string();
  }
  return fs::path(preset_path).generic_string();
}

std::string shader_preview(const LauncherModel* m) {
  const char* stored = m ? m->settings.Shader : "";
  for (const ShaderPresetEntry& e : g_shader_presets)
    if (shader_path_matches(e.path, stored)) return e.label;
  return tr(stored[0] ? "Custom" : "None");
}

void draw_shader_row(LauncherModel* m, const LauncherTheme* th) {
  if (!m || !m->shader_offered) return;
  row_label("Shader", th);
  refresh_shader_presets();
  const char* stored = m->settings.Shader;
  // Read once for the whole row: BeginDisabled and EndDisabled around Clear both test it, so they
  // stay paired even when a click changes the path in between.
  const bool has_path = stored[0] != 0;
  const std::string preview = shader_preview(m);
  const float gap = th ? th->space_sm : ImGui::GetStyle().ItemSpacing.x;
  // With 800 pixels left and a gap of 8 the combo gets 800 - 78 - 72 - 64 - 24 = 562.
  const float w = std::max(120.0f, ImGui::GetContentRegionAvail().x - kBrowseW - kFolderW - kClearW - 3.0f * gap);
  ImGui::SetNextItemWidth(w);
  if (ImGui::BeginCombo("##shader_preset", preview.c_str())) {
    refresh_shader_presets();
    if (ImGui::Selectable(tr("None"), !has_path)) launcher_model_clear_shader_path(m);
    bool matched = false;
    for (size_t i = 0; i < g_shader_presets.size(); ++i) {
      const ShaderPresetEntry& e = g_shader_presets[i];
      const bool selected = shader_path_matches(e.path, stored);
      matched = matched || selected;
      // The index keeps the ids of presets with equal labels apart.
      ImGui::PushID(int(i));
      if (ImGui::Selectable(e.label.c_str(), selected))
        launcher_model_set_shader_path(m, shader_stored_path(m, e.path).c_str());
      delayed_tip(e.path.c_str());
      ImGui::PopID();
    }
    // A stored path outside the list gets a greyed entry, so the open list still shows that
    // something is chosen.
    if (has_path && !matched) {
      ImGui::BeginDisabled();
      ImGui::Selectable(tr("Custom"), true);
      ImGui::EndDisabled();
    }
    ImGui::EndCombo();
  } else if (has_path && ImGui::IsItemHovered()) {
    tip_now(stored);
  }
  ImGui::SameLine(0.0f, gap);
  if (ImGui::Button((std::string(tr("Browse")) + "##shader_browse").c_str(), ImVec2(kBrowseW, kButtonH)))
    pick_shader(m);
  ImGui::SameLine(0.0f, gap);
  if (ImGui::Button((std::string(tr("Folder")) + "##shader_folder").c_str(), ImVec2(kFolderW, kButtonH)))
    open_folder();
  if (ImGui::IsItemHovered()) tip_now(tr("Open assets/shaders to add presets."));
  ImGui::SameLine(0.0f, gap);
  if (!has_path) ImGui::BeginDisabled();
  if (ImGui::Button((std::string(tr("Clear")) + "##shader_clear").c_str(), ImVec2(kClearW, kButtonH)))
    launcher_model_clear_shader_path(m);
  if (!has_path) ImGui::EndDisabled();
}
