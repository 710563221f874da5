/*
 * Answers the launcher's C provider interface from vectors held in memory, so pages can be drawn
 * and clicked without real mod files. The constructor fills three packages and publishes the
 * object in a global pointer; table() then hands out plain functions that reach the vectors
 * through that pointer and ignore their user argument. Tests may edit the vectors between frames,
 * and the next call reads the new state. Where a function notes its call, it does so before
 * checking its arguments or refuse, so a refused call is still found in the record.
 */
#include "tests/launcher/mod_packages_fake.h"

#include <cstdio>
#include <cstring>

#include "tests/support/fake_mod_provider.h"

namespace {

// Set by the constructor and nulled by the destructor. The functions below use it without a check,
// so a table must not be called once its FakePackages is gone.
FakePackages* g_fake = nullptr;

using fake_record::put;
using fake_record::text;

// Tests compare whole strings, so the spacing and separators of each noted text are part of what
// they rely on.
void note(const std::string& call) { g_fake->calls.push_back(call); }

// Noted so that a test can tell from an empty record that the page did not even ask for the count.
int32_t package_count(void*) {
  note("package_count");
  return int32_t(g_fake->packages.size());
}

int32_t package_get(void*, int32_t index, FerroxLauncherCModPackage* out) {
  if (!out || index < 0 || size_t(index) >= g_fake->packages.size()) return 0;
  const FakePackages::Package& p = g_fake->packages[size_t(index)];
  // The package still counts in package_count, which gives the page an index that exists but
  // cannot be read.
  if (p.unreadable) return 0;
  put(out->id, p.id);
  put(out->version, p.version);
  put(out->name, p.name);
  put(out->authors, p.authors);
  int32_t links = 0;
  for (const FakePackages::Link& l : p.links) {
    // The record has room for eight links; the ones after them are dropped here.
    if (links == 8) break;
    put(out->author_links[links].name, l.name);
    put(out->author_links[links].url, l.url);
    ++links;
  }
  // With ten links, eight are written and the count says ten, so the reader has to limit it.
  out->author_link_count = int32_t(p.links.size());  // may claim more than the record holds
  put(out->description, p.description);
  put(out->license, p.license);
  put(out->source_label, p.source_label);
  put(out->source_url, p.source_url);
  put(out->notice, p.notice);
  out->enabled = p.enabled;
  out->option_count = int32_t(p.options.size());
  out->removable = p.removable;
  out->has_notice = p.attention;
  return 1;
}

int32_t package_option_get(void*, const char* id, int32_t index, FerroxLauncherCModOption* out) {
  note("option_get " + text(id) + " " + std::to_string(index));
  FakePackages::Package* p = g_fake->find(id);
  if (!p || !out || index < 0 || size_t(index) >= p->options.size()) return 0;
  const FakePackages::Option& o = p->options[size_t(index)];
  put(out->key, o.key);
  put(out->label, o.label.empty() ? "Option " + o.key : o.label);
  // The description array carries two strings: the description in the first 512 bytes and the
  // section in the 96 after them. Each snprintf is bound to its own part, so a long description is
  // cut at 511 characters and cannot run into the section.
  std::snprintf(out->description, 512, "%s", o.description.c_str());
  std::snprintf(out->description + 512, 96, "%s", o.section.c_str());
  put(out->value, o.value);
  out->type = o.type;
  out->minimum = 0;
  out->maximum = 10;
  out->step = 1;
  // Two matches the indexes 0 and 1 that package_choice_get answers.
  out->choice_count = o.type == FERROX_MOD_OPTION_CHOICE ? 2 : 0;
  return 1;
}

// The choices are the same for every package and key: index 1 gives the value "c1" with the label
// "Choice 1". An option whose value is "c1" therefore previews as "Choice 1".
int32_t package_choice_get(void*, const char* id, const char* key, int32_t index, FerroxLauncherCModChoice* out) {
  note("choice_get " + text(id) + "/" + text(key) + " " + std::to_string(index));
  if (!out || index < 0 || index > 1) return 0;
  put(out->value, "c" + std::to_string(index));
  put(out->label, "Choice " + std::to_string(index));
  return 1;
}

int32_t version_count(void*, const char* id) {
  FakePackages::Package* p = g_fake->find(id);
  return p ? int32_t(p->versions.size()) : 0;
}

int32_t version_get(void*, const char* id, int32_t index, FerroxLauncherCModVersion* out) {
  FakePackages::Package* p = g_fake->find(id);
  if (!p || !out || index < 0 || size_t(index) >= p->versions.size()) return 0;
  put(out->version, p->versions[size_t(index)]);
  // Worked out by comparison on each call, so the mark moves as soon as version_select changes the
  // package's version.
  out->current = p->versions[size_t(index)] == p->version;
  return 1;
}

int32_t version_select(void*, const char* id, const char* version) {
  note("version " + text(id) + " " + text(version));
  FakePackages::Package* p = g_fake->find(id);
  if (!p || g_fake->refuse) return 0;
  p->version = text(version);
  return 1;
}

// Only records the path: the package list stays as it was.
int32_t install(void*, const char* path) {
  note("install " + text(path));
  return g_fake->refuse ? 0 : 1;
}

// The package is matched by id alone; the version only appears in the noted text.
int32_t remove(void*, const char* id, const char* version) {
  note("remove " + text(id) + " " + text(version));
  if (g_fake->refuse) return 0;
  for (size_t i = 0; i < g_fake->packages.size(); ++i)
    if (g_fake->packages[i].id == text(id)) {
      // Later packages move down one index, so the loop returns at once instead of going on over
      // the changed vector.
      g_fake->packages.erase(g_fake->packages.begin() + long(i));
      return 1;
    }
  return 0;
}

int32_t enable(void*, const char* id, int32_t on) {
  note("enable " + text(id) + " " + std::to_string(on));
  FakePackages::Package* p = g_fake->find(id);
  if (!p || g_fake->refuse) return 0;
  p->enabled = on ? 1 : 0;
  return 1;
}

// A key the package does not have changes nothing and still answers 1.
int32_t option_set(void*, const char* id, const char* key, const char* value) {
  note("option_set " + text(id) + "/" + text(key) + "=" + text(value));
  FakePackages::Package* p = g_fake->find(id);
  if (!p || g_fake->refuse) return 0;
  for (FakePackages::Option& o : p->options)
    if (o.key == text(key)) o.value = text(value);
  return 1;
}

// The pointer leads into the error string itself and holds until a test changes that string or the
// object goes.
const char* last_error(void*) { return g_fake->error.c_str(); }

// The one feature of the resources.
int32_t feature_count(void*) { return 1; }
int32_t feature_get(void*, int32_t index, FerroxLauncherCModFeature* out) {
  if (!out || index != 0) return 0;
  put(out->id, "feat");
  put(out->package_id, "res");
  put(out->label, "Feature");
  out->enabled = 0;
  return 1;
}
int32_t feature_option_get(void*, const char*, const char*, int32_t, FerroxLauncherCModOption*) { return 0; }
// The state is not kept: feature_get goes on reporting the feature as off.
int32_t feature_enable(void*, const char* package, const char* id, int32_t on) {
  note("feature_enable " + text(package) + "/" + text(id) + " " + std::to_string(on));
  return 1;
}
int32_t feature_option_set(void*, const char*, const char*, const char*, const char*) { return 1; }

// Ties the resources to the one feature that feature_get describes; any other pair of ids has
// none.
bool is_feature(const char* package, const char* id) { return text(package) == "res" && text(id) == "feat"; }

int32_t resource_count(void*, const char* package, const char* id) {
  return is_feature(package, id) ? int32_t(g_fake->resources.size()) : 0;
}

int32_t resource_get(void*, const char* package, const char* id, int32_t index, FerroxLauncherCModResource* out) {
  if (!out || !is_feature(package, id) || index < 0 || size_t(index) >= g_fake->resources.size()) return 0;
  const FakePackages::Resource& r = g_fake->resources[size_t(index)];
  put(out->id, r.id);
  put(out->path, r.path);
  out->required = r.required;
  put(out->label, r.label);
  put(out->filter, r.filter);
  put(out->kind, r.kind);
  put(out->description, r.description);
  put(out->status, r.status);
  out->verified = r.verified;
  put(out->type, r.type);
  out->import = r.import;
  return 1;
}

// The noted text leaves out the package id, as in "resource_set feat/a=/x/a.bin". An empty path is
// stored like any other, which is how a selection is cleared.
int32_t resource_set(void*, const char* package, const char* id, const char* resource, const char* path) {
  note("resource_set " + text(id) + "/" + text(resource) + "=" + text(path));
  if (!is_feature(package, id) || g_fake->refuse) return 0;
  for (FakePackages::Resource& r : g_fake->resources)
    if (r.id == text(resource)) {
      r.path = text(path);
      return 1;
    }
  return 0;
}

int32_t resource_import(void*, const char*, const char*, const char*, const char*, const char*,
                        FerroxLauncherCModProgress, void*, char*, size_t) {
  return 1;
}

}  // namespace

// Tests address these packages by index: 0 is widescreen, 1 palette, 2 extra.
FakePackages::FakePackages() {
  g_fake = this;
  Package wide;
  wide.id = "widescreen";
  wide.name = "Wide Screen";
  wide.version = "2.0";
  wide.versions = {"1.0", "1.5", "2.0"};
  wide.authors = "Ann and Bob";
  wide.links = {{"Bob", "https://example.invalid/bob"}, {"Ann", "https://example.invalid/ann"}};
  wide.description = "Shows more of the playfield on both sides.";
  wide.license = "MIT";
  wide.source_label = "Project site";
  wide.source_url = "https://example.invalid/widescreen";
  // Two options share the section "Display" and the third has none, so a page that groups them
  // meets an empty section after a named one.
  wide.options = {Option{"hud", "Display", FERROX_MOD_OPTION_FLAG, "true", "Centre the HUD", "Keeps the HUD narrow."},
                  Option{"border", "Display", FERROX_MOD_OPTION_CHOICE, "c1", "Border", ""},
                  Option{"mode", "", FERROX_MOD_OPTION_FLAG, "false", "Stretch", "Stretches the picture."}};
  Package palette;
  palette.id = "palette";
  palette.name = "Palette Fix";
  palette.authors = "Cy";
  palette.description = "Restores the original colours.";
  palette.license = "GPL-3.0";
  palette.enabled = 1;
  palette.attention = 1;
  palette.notice = "Needs the original ROM";
  Package extra;
  extra.id = "extra";
  extra.name = "Extra Sprites";
  extra.version = "0.3";
  extra.authors = "Dee";
  extra.description = "Adds sprites.";
  extra.removable = 1;
  packages = {wide, palette, extra};
}

FakePackages::~FakePackages() { g_fake = nullptr; }

// The pointer leads into packages and is void once that vector is reassigned, grows or loses an
// element. A null id finds nothing.
FakePackages::Package* FakePackages::find(const char* id) {
  for (Package& p : packages)
    if (id && p.id == id) return &p;
  return nullptr;
}

// Set with_import and with_features before the call, as they decide which entries are filled. The
// same member is filled and returned each time, so a holder of an earlier pointer sees the new
// entries too.
const FerroxLauncherCModProvider* FakePackages::table() {
  // Clears entries left by an earlier call, which would otherwise stay after a flag is switched
  // off.
  provider_ = {};
  provider_.user = this;
  provider_.package_count = package_count;
  provider_.package_get = package_get;
  provider_.package_option_get = package_option_get;
  provider_.package_choice_get = package_choice_get;
  provider_.version_count = version_count;
  provider_.version_get = version_get;
  provider_.package_install = install;
  provider_.package_remove = remove;
  provider_.package_enable = enable;
  provider_.version_select = version_select;
  provider_.package_option_set = option_set;
  provider_.last_error = last_error;
  provider_.package_extension = ".fakepkg";
  provider_.package_filter_text = "Fake package (.fakepkg)";
  provider_.resource_count = resource_count;
  provider_.resource_get = resource_get;
  provider_.resource_set = resource_set;
  if (with_import) provider_.resource_import = resource_import;
  if (with_features) {
    provider_.feature_count = feature_count;
    provider_.feature_get = feature_get;
    provider_.option_get = feature_option_get;
    provider_.feature_enable = feature_enable;
    provider_.option_set = feature_option_set;
  }
  return &provider_;
}
