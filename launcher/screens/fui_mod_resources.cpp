// The files section of a mod feature, picking its resources, and the file
// URLs handed to the system's folder opener.
#include "launcher/screens/fui_mod_resources.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "imgui.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_mod_prep.h"
#include "launcher/screens/fui_pickers.h"

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

const char kTexturePack[] = "HD texture pack";

// A record's text field, which a provider may fill to its last byte.
template <size_t N>
std::string field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

void set_status(LauncherModel* m, const std::string& text) {
  std::snprintf(m->mod_status, sizeof m->mod_status, "%s", text.c_str());
}

std::string formatted(const char* format, const std::string& value) {
  char out[512];
  std::snprintf(out, sizeof out, format, value.c_str());
  return out;
}

bool read_resource(const FerroxLauncherCModProvider* p, const char* package_id, const char* feature_id,
                   int32_t index, FerroxLauncherCModResource* out) {
  std::memset(out, 0, sizeof *out);
  if (!p->resource_get(p->user, package_id, feature_id, index, out)) {
    std::memset(out, 0, sizeof *out);
    return false;
  }
  out->id[sizeof out->id - 1] = 0;
  out->path[sizeof out->path - 1] = 0;
  out->label[sizeof out->label - 1] = 0;
  out->filter[sizeof out->filter - 1] = 0;
  out->kind[sizeof out->kind - 1] = 0;
  out->description[sizeof out->description - 1] = 0;
  out->status[sizeof out->status - 1] = 0;
  out->type[sizeof out->type - 1] = 0;
  return true;
}

bool is_folder(const FerroxLauncherCModResource& r) {
  return std::strcmp(r.type, "directory") == 0 || std::strcmp(r.type, "folder") == 0;
}

bool has_resource_entries(const FerroxLauncherCModProvider* p) {
  return p && p->resource_count && p->resource_get && p->resource_set;
}

std::vector<std::string> split_patterns(const char* patterns) {
  std::vector<std::string> out;
  std::string item;
  for (const char* c = patterns;; ++c) {
    if (*c == ',' || *c == 0) {
      if (!item.empty()) out.push_back(item);
      item.clear();
      if (*c == 0) break;
    } else {
      item += *c;
    }
  }
  return out;
}

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

ImVec4 status_colour(const FerroxLauncherCModResource& r, const LauncherTheme* th) {
  if (r.verified) return std::strcmp(r.kind, kTexturePack) == 0 ? ImVec4(0.25f, 0.8f, 0.35f, 1.0f) : fui_col(th->highlight);
  if (starts_with(r.status, "Not installed") || starts_with(r.status, "No texture pack installed"))
    return fui_col(th->text_muted);
  return fui_col(r.required || r.path[0] ? th->warn : th->text_muted);
}

const char* last_component(const char* path) {
  const char* last = path;
  for (const char* c = path; *c; ++c)
    if (*c == '/' || *c == '\\') last = c + 1;
  return last;
}

void open_folder(LauncherModel* m, const FerroxLauncherCModResource& r) {
  std::string url, error;
  if (!launcher_directory_url(r.path, &url, &error)) {
    if (!error.empty()) set_status(m, formatted("Could not open folder: %s", error));
    return;
  }
  if (SDL_OpenURL(url.c_str()) == 0) {
    set_status(m, formatted("%s opened.", r.label));
    return;
  }
  const char* sdl = SDL_GetError();
  set_status(m, formatted("Could not open folder: %s", sdl && sdl[0] ? sdl : "The system folder opener failed."));
}

void draw_resource(LauncherModel* m, const FerroxLauncherCModFeature& f, const FerroxLauncherCModResource& r,
                   const LauncherTheme* th) {
  const FerroxLauncherCModProvider* p = m->mods;
  ImGui::PushID(r.id);
  if (r.required)
    ImGui::TextUnformatted(r.label);
  else
    ImGui::Text("%s %s", r.label, tr("(optional)"));
  if (r.description[0]) ImGui::TextWrapped("%s", r.description);
  ImGui::PushStyleColor(ImGuiCol_Text, status_colour(r, th));
  ImGui::TextWrapped("%s", r.status[0] ? r.status : tr("Not selected"));
  ImGui::PopStyleColor();
  if (r.path[0]) {
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->text_muted));
    ImGui::TextUnformatted(last_component(r.path));
    ImGui::PopStyleColor();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", r.path);
  }
  const bool folder = is_folder(r);
  const char* button = std::strcmp(r.kind, kTexturePack) == 0 ? "Select Texture Pack Folder"
                       : r.path[0] ? tr(folder ? "Change folder" : "Change file")
                                   : tr(folder ? "Select folder" : "Select file");
  if (ImGui::Button(button)) pick_mod_feature_resource(m, f.package_id, f.id, &r, nullptr);
  if (!r.required && r.path[0]) {
    ImGui::SameLine();
    if (ImGui::Button(tr("Clear selection"))) {
      if (p->resource_set(p->user, f.package_id, f.id, r.id, ""))
        set_status(m, formatted("%s selection cleared. Changes apply on PLAY.", r.label));
      else
        mod_note_error(m);
    }
  }
  if (folder && r.path[0]) {
    ImGui::SameLine();
    if (ImGui::Button(tr("Open folder"))) open_folder(m, r);
  }
  ImGui::Spacing();
  ImGui::PopID();
}

}  // namespace

void pick_mod_feature_resource(LauncherModel* m, const char* package_id, const char* feature_id,
                               const FerroxLauncherCModResource* r, ModResourceDone done) {
  const FerroxLauncherCModProvider* p = m ? m->mods : nullptr;
  if (!p || !p->resource_set || !r || !package_id || !feature_id) return;
  const bool import = r->import && p->resource_import;
  PickRequest request;
  request.mode = is_folder(*r) ? 2 : 0;
  request.title = field(r->label);
  if (request.mode == 0) {
    request.patterns = split_patterns(field(r->filter).c_str());
    request.description = field(r->kind);
  }
  const std::string package = package_id, feature = feature_id, id = field(r->id), label = field(r->label);
  request.completion = [m, package, feature, id, label, import, done](const char* path) {
    if (!path) {
      if (done) done(nullptr, false);
      return;
    }
    if (import) {
      launcher_model_import_mod_resource(m, package.c_str(), feature.c_str(), id.c_str(), path);
      if (done) done(path, false);
      return;
    }
    const FerroxLauncherCModProvider* provider = m->mods;
    const bool stored = provider && provider->resource_set &&
                        provider->resource_set(provider->user, package.c_str(), feature.c_str(), id.c_str(), path);
    if (stored)
      set_status(m, formatted("%s verified. Changes apply on PLAY.", label));
    else
      mod_note_error(m);
    if (done) done(path, stored);
  };
  ui_pick(m, std::move(request));
}

void prompt_missing_mod_resources(LauncherModel* m, const char* package_id, const char* feature_id,
                                  int32_t first_index) {
  const FerroxLauncherCModProvider* p = m ? m->mods : nullptr;
  if (!has_resource_entries(p) || !package_id || !feature_id) return;
  const int32_t n = p->resource_count(p->user, package_id, feature_id);
  for (int32_t i = first_index < 0 ? 0 : first_index; i < n; ++i) {
    FerroxLauncherCModResource r;
    if (!read_resource(p, package_id, feature_id, i, &r) || !r.required || r.path[0]) continue;
    const std::string package = package_id, feature = feature_id, label = r.label;
    pick_mod_feature_resource(m, package_id, feature_id, &r,
                              [m, package, feature, label, i](const char* path, bool stored) {
                                if (stored)
                                  prompt_missing_mod_resources(m, package.c_str(), feature.c_str(), i + 1);
                                else if (!path)
                                  set_status(m, formatted("%s not selected. Select it under Files before PLAY.", label));
                              });
    return;
  }
}

void draw_mod_feature_files(LauncherModel* m, const FerroxLauncherCModFeature* f, const LauncherTheme* th) {
  const FerroxLauncherCModProvider* p = m ? m->mods : nullptr;
  if (!f || !th || !has_resource_entries(p)) return;
  const int32_t n = p->resource_count(p->user, f->package_id, f->id);
  if (n < 1) return;
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->accent));
  ImGui::TextUnformatted(tr("Files"));
  ImGui::PopStyleColor();
  for (int32_t i = 0; i < n; ++i) {
    FerroxLauncherCModResource r;
    if (read_resource(p, f->package_id, f->id, i, &r)) draw_resource(m, *f, r, th);
  }
}

// ---- Folder URLs ----------------------------------------------------------------------

bool launcher_directory_url(const char* path, std::string* url, std::string* error) {
  if (url) url->clear();
  if (error) error->clear();
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!path || !path[0]) return fail("No folder selected.");
  namespace fs = std::filesystem;
  fs::path absolute;
  try {
    std::error_code ec;
    absolute = fs::absolute(fs::path(std::string(path)), ec);
    if (ec) return fail(ec.message());
    const fs::file_status st = fs::status(absolute, ec);
    if (st.type() == fs::file_type::not_found) return fail("The selected folder does not exist.");
    if (ec) return fail(ec.message());
    if (st.type() != fs::file_type::directory) return fail("The selected folder does not exist.");
    if (url) *url = launcher_directory_path_url(absolute.string());
  } catch (const std::exception& e) {
    return fail(std::string("Invalid folder path: ") + e.what());
  }
  return true;
}

std::string launcher_directory_path_url(const std::string& path) {
  std::string s = std::filesystem::path(path).lexically_normal().string();
  for (char& c : s)
    if (c == '\\') c = '/';
  auto separator = [](char c) { return c == '/' || c == '\\'; };
  if (path.size() >= 2 && separator(path[0]) && separator(path[1]) && s.compare(0, 2, "//") != 0)
    s.insert(0, !s.empty() && s[0] == '/' ? "/" : "//");
  std::string url = s.compare(0, 2, "//") == 0 ? "file:" : !s.empty() && s[0] == '/' ? "file://" : "file:///";
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain || (c == ':' && i == 1 && i + 1 < s.size() && s[2] == '/')) {
      url += char(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}
