// Stand-in until the mod resources exist: no prompt, no files section.
#include "launcher/screens/fui_mod_resources.h"

#include <cstring>
#include <string>
#include <utility>

#include "launcher/screens/fui_pickers.h"

void prompt_missing_mod_resources(LauncherModel*, const char*, const char*, int32_t) {}
void draw_mod_feature_files(LauncherModel*, const FerroxLauncherCModFeature*, const LauncherTheme*) {}

// Stand-in until the resource picker exists: the picker titled with the
// label, its path stored as it is.
void pick_mod_feature_resource(LauncherModel* model, const char* package_id, const char* feature_id,
                               const FerroxLauncherCModResource* resource,
                               std::function<void(const char* path, bool stored)> done) {
  const FerroxLauncherCModProvider* p = model ? model->mods : nullptr;
  if (!p || !p->resource_set || !resource) return;
  const std::string package = package_id ? package_id : "", feature = feature_id ? feature_id : "";
  const std::string id(resource->id, strnlen(resource->id, sizeof resource->id));
  PickRequest r;
  const std::string type(resource->type, strnlen(resource->type, sizeof resource->type));
  r.mode = type == "directory" || type == "folder" ? 2 : 0;
  r.title.assign(resource->label, strnlen(resource->label, sizeof resource->label));
  r.completion = [p, package, feature, id, done = std::move(done)](const char* path) {
    const bool stored = path && p->resource_set(p->user, package.c_str(), feature.c_str(), id.c_str(), path);
    if (done) done(path, stored);
  };
  ui_pick(model, std::move(r));
}
