/*
 * Serves a mod provider's feature calls from plain structs in memory, so a test can arrange
 * features, let the launcher act on them and then read what was asked. The constructor publishes
 * the object through a global pointer and fills in the stock features; table() then lays this
 * file's functions over a copy of the base fake's table. Each function first appends a line to the
 * shared call log, before any check, so refused and out-of-range calls are logged too. After that,
 * reads copy from the feature structs into the caller's record, and setters change those same
 * structs, so a later read shows the change.
 */
#include "tests/launcher/fake_features.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "launcher/core/launcher_services.h"

namespace {

// Set by the constructor and cleared by the destructor. The table functions use it without a null
// check, so they may run only while a FakeFeatures is alive.
FakeFeatures* g_features = nullptr;

using fake_record::put;
using fake_record::text;

// For text that goes into one part of a larger array, where the array's own size would be the
// wrong limit. Cuts to size - 1 characters and always terminates.
void put_at(char* out, size_t size, const std::string& value) { std::snprintf(out, size, "%s", value.c_str()); }

int32_t feature_count(void*) {
  g_features->calls.push_back("feature_count");
  return int32_t(g_features->features.size());
}

// Returns 0 and leaves the record untouched when the index is out of range, so callers must check
// the result before reading it.
int32_t feature_get(void*, int32_t index, FerroxLauncherCModFeature* out) {
  FakeFeatures& f = *g_features;
  f.calls.push_back("feature_get " + std::to_string(index));
  if (!out || index < 0 || size_t(index) >= f.features.size()) return 0;
  const FakeFeatures::Feature& x = f.features[size_t(index)];
  put(out->id, x.id);
  put(out->package_id, x.package);
  put(out->version, x.version);
  put(out->package_name, "Fake " + x.package);
  put(out->label, x.name.empty() ? x.id : x.name);
  put(out->authors, "Fake Author");
  put_at(out->description, 512, x.description);
  put(out->category, x.group);
  put(out->status, x.status);
  out->enabled = x.enabled;
  out->option_count = int32_t(x.options.size());
  // The numbered page flags carry attention, camera, maturity and quick, in that order. Maturity
  // is a level rather than a yes or no: the stock features use 0, 1 and 2.
  out->page_flag_1 = x.attention;
  out->page_flag_2 = x.camera;
  out->page_flag_3 = x.maturity;
  out->page_flag_4 = x.quick;
  out->netplay_locked = x.locked;
  return 1;
}

int32_t option_get(void*, const char* package, const char* id, int32_t index, FerroxLauncherCModOption* out) {
  FakeFeatures& f = *g_features;
  f.calls.push_back("option_get " + text(package) + "/" + text(id) + " " + std::to_string(index));
  const FakeFeatures::Feature* x = f.find(package, id);
  if (!x || !out || index < 0 || size_t(index) >= x->options.size()) return 0;
  const FakeFeatures::Option& o = x->options[size_t(index)];
  put(out->key, o.key);
  put(out->label, o.label.empty() ? "Option " + o.key : o.label);
  put_at(out->description, 512, o.description);
  // The section has no field of its own: it sits in the 96 bytes that start at offset 512 of the
  // description array. The 512 limit on the line before keeps a long description from running into
  // it.
  put_at(out->description + 512, 96, o.section);
  put(out->value, o.value);
  put(out->default_value, o.default_value);
  out->type = o.type;
  out->minimum = o.minimum;
  out->maximum = o.maximum;
  out->step = o.step;
  // Zero unless the option is a choice. A choice without a list reports 2, which must match the
  // two entries choice_get makes up. So "tuning" reports 2 for its choice option, and "all"
  // reports its 3 listed ones.
  out->choice_count = o.type != FERROX_MOD_OPTION_CHOICE ? 0 : o.choices.empty() ? 2 : int32_t(o.choices.size());
  out->read_only = o.locked;
  // The editor hints travel in generic fields: slider in editor_value, wheel in text_kind and
  // scale in editor_value64.
  out->editor_value = o.slider;
  out->text_kind = o.wheel;
  out->editor_value64 = o.scale;
  return 1;
}

int32_t choice_get(void*, const char* package, const char* id, const char* key, int32_t index,
                   FerroxLauncherCModChoice* out) {
  g_features->calls.push_back("choice_get " + text(package) + "/" + text(id) + "/" + text(key) + " " +
                              std::to_string(index));
  const FakeFeatures::Feature* x = g_features->find(package, id);
  const FakeFeatures::Option* o = nullptr;
  // The loop does not stop at a match, so if two options share a key the last one answers.
  if (x)
    for (const FakeFeatures::Option& each : x->options)
      if (key && each.key == key) o = &each;
  if (o && !o->choices.empty()) {
    if (!out || index < 0 || size_t(index) >= o->choices.size()) return 0;
    put(out->value, o->choices[size_t(index)].first);
    put(out->label, o->choices[size_t(index)].second);
    return 1;
  }
  // Reached when the option has no list, and also when the feature or key is unknown: index 0
  // gives "c0" and index 1 gives "c1".
  if (!out || index < 0 || index > 1) return 0;
  put(out->value, "c" + std::to_string(index));
  put(out->label, "Choice " + std::to_string(index));
  return 1;
}

int32_t feature_enable(void*, const char* package, const char* id, int32_t enable) {
  FakeFeatures& f = *g_features;
  f.calls.push_back("feature_enable " + text(package) + "/" + text(id) + " " + std::to_string(enable));
  // Counted before the lookup, so calls that fail for another reason also advance the number that
  // refuse_call is compared with. With refuse_call = 2 the second call fails, whichever feature it
  // names, and the third goes through again.
  ++f.enable_calls;
  FakeFeatures::Feature* x = f.find(package, id);
  if (!x || x->refuse || (f.refuse_call > 0 && f.enable_calls == f.refuse_call)) return 0;
  x->enabled = enable ? 1 : 0;
  return 1;
}

// Stores the text as given, without looking at type, range or the locked flag. Only an unknown
// feature gives 0; a key that matches nothing still answers 1.
int32_t option_set(void*, const char* package, const char* id, const char* key, const char* value) {
  FakeFeatures& f = *g_features;
  f.calls.push_back("option_set " + text(package) + "/" + text(id) + "/" + text(key) + "=" + text(value));
  FakeFeatures::Feature* x = f.find(package, id);
  if (!x) return 0;
  for (FakeFeatures::Option& o : x->options)
    if (key && o.key == key) o.value = text(value);
  return 1;
}

int32_t diagnostic_count(void*, const char* package, const char* id) {
  g_features->calls.push_back("diagnostic_count " + text(package) + "/" + text(id));
  const FakeFeatures::Feature* x = g_features->find(package, id);
  return x ? int32_t(x->diagnostics.size()) : 0;
}

int32_t diagnostic_get(void*, const char* package, const char* id, int32_t index, FerroxLauncherCModDiagnostic* out) {
  g_features->calls.push_back("diagnostic_get " + text(package) + "/" + text(id) + " " + std::to_string(index));
  const FakeFeatures::Feature* x = g_features->find(package, id);
  if (!x || !out || index < 0 || size_t(index) >= x->diagnostics.size()) return 0;
  const FakeFeatures::Diagnostic& d = x->diagnostics[size_t(index)];
  out->severity = d.severity;
  put(out->id, d.resource);
  put(out->message, d.message);
  // Two related texts share one detail array, 96 bytes each, so the second starts at offset 96
  // even when the first is empty.
  put_at(out->detail, 96, d.related1);
  put_at(out->detail + 96, 96, d.related2);
  return 1;
}

int32_t resource_count(void*, const char* package, const char* id) {
  g_features->calls.push_back("resource_count " + text(package) + "/" + text(id));
  const FakeFeatures::Feature* x = g_features->find(package, id);
  return x ? int32_t(x->resources.size()) : 0;
}

int32_t resource_get(void*, const char* package, const char* id, int32_t index, FerroxLauncherCModResource* out) {
  g_features->calls.push_back("resource_get " + text(package) + "/" + text(id) + " " + std::to_string(index));
  const FakeFeatures::Feature* x = g_features->find(package, id);
  if (!x || !out || index < 0 || size_t(index) >= x->resources.size()) return 0;
  const FakeFeatures::Resource& r = x->resources[size_t(index)];
  put(out->id, r.id);
  put(out->path, r.path);
  put(out->label, "Resource " + r.id);
  out->required = r.required;
  out->verified = r.verified;
  put(out->status, r.status);
  put(out->description, r.description);
  return 1;
}

// Only the path changes; verified and status keep what the test gave them. Unlike option_set, an
// unknown resource name is a failure here.
int32_t resource_set(void*, const char* package, const char* id, const char* resource, const char* path) {
  g_features->calls.push_back("resource_set " + text(package) + "/" + text(id) + "/" + text(resource) + "=" +
                              text(path));
  FakeFeatures::Feature* x = g_features->find(package, id);
  if (!x) return 0;
  for (FakeFeatures::Resource& r : x->resources)
    if (resource && r.id == resource) {
      r.path = text(path);
      return 1;
    }
  return 0;
}

// Adds no feature and does not look at the path; the answer is whatever the test put in
// install_result.
int32_t install(void*, const char* path) {
  g_features->calls.push_back("install " + text(path));
  return g_features->install_result;
}

int32_t quick_set(void*, const char* package, const char* id, int32_t shown) {
  g_features->calls.push_back("quick " + text(package) + "/" + text(id) + " " + std::to_string(shown));
  FakeFeatures::Feature* x = g_features->find(package, id);
  if (!x) return 0;
  x->quick = shown ? 1 : 0;
  return 1;
}

// The pointer leads into the error string itself, so it holds only until that string changes or
// the object goes away.
const char* last_error(void*) {
  g_features->calls.push_back("last_error");
  return g_features->error.c_str();
}

// The import of a resource: about two seconds in twenty steps, each
// reported, then done.
int32_t resource_import(void*, const char* package, const char* id, const char* resource, const char*,
                        const char* source, FerroxLauncherCModProgress progress, void* progress_user, char*, size_t) {
  g_features->calls.push_back("import " + text(package) + "/" + text(id) + "/" + text(resource) + "=" + text(source));
  // Blocks the calling thread for 20 waits of 100 ms. Progress is reported before each wait, so it
  // runs from 0.0 to 0.95 and never reaches 1.0; the return value is what tells the end. The label
  // lives on the stack for one step, so a callback that keeps it must copy it.
  for (int step = 0; step < 20; ++step) {
    char label[64];
    std::snprintf(label, sizeof label, "Importing part %d of 20", step + 1);
    if (progress) progress(progress_user, float(step) / 20.0f, label);
    SDL_Delay(100);
  }
  return 1;
}

}  // namespace

FakeFeatures::FakeFeatures() {
  g_features = this;
  using O = Option;
  using F = Feature;
  features = {F::of("wide", "pack", "Wide view", ""),          F::of("soft", "pack", "Soft filter", "Video"),
              F::of("probe", "pack", "Timing probe", "Video"), F::of("hd", "pack", "HD textures", "Video"),
              F::of("tuning", "pack", "Tuning", "Video"),      F::of("music", "pack", "Music pack", "Video"),
              F::of("stuck", "pack", "Stuck switch", "Video"), F::of("orbit", "pack", "Orbit camera", "")};
  const char* descriptions[] = {"Shows more of the playfield.", "Smooths the picture.", "Shows frame timings.",
                                "Replaces textures.",           "Every kind of option.", "Replaces the music.",
                                "Refuses to switch.",           "A free camera."};
  // Descriptions are matched to features by position. A feature added above needs its text at the
  // same place in the array, or this loop reads past the array's end.
  for (size_t i = 0; i < features.size(); ++i) features[i].description = descriptions[i];
  // Positions, not ids: wide, hd, tuning and stuck start enabled. Reordering the list above would
  // silently move these settings and the indexed ones below to other features.
  for (size_t i : {0, 3, 4, 6}) features[i].enabled = 1;
  features[1].maturity = 1;
  features[2].maturity = 2;
  features[3].attention = 1;
  features[3].status = "Texture pack missing";
  features[7].camera = 1;
  features[7].quick = 1;
  features[4].options = {O{"flag", "", FERROX_MOD_OPTION_FLAG, "1"}, O{"choice", "", FERROX_MOD_OPTION_CHOICE, "c0"},
                         O{"level", "Advanced", FERROX_MOD_OPTION_INTEGER, "3"},
                         O{"name", "Advanced", FERROX_MOD_OPTION_TEXT, "abc"},
                         O{"key", "", FERROX_MOD_OPTION_BINDING, "KEY_A"}};
  features[5].resources = {{"bank", 1, ""}, {"extra", 0, ""}};
  features[3].diagnostics = {{2, "textures.pak", "The texture pack is missing.", "", "hd.cfg"}};
  // This feature starts enabled and refuses every switch, so it stays on.
  features[6].refuse = 1;
  features[0].resources = {{"import-pack", 0, ""}};
  error = "fake refusal";
}

FakeFeatures::~FakeFeatures() {
  // Registrations are filed under the address of provider, so they are dropped here while that
  // address still belongs to this object.
  ferrox_launcher_unregister_mod_text_paths(&provider);
  g_features = nullptr;
}

void FakeFeatures::add_all_options() {
  using O = Option;
  Feature all = Feature::of("all", "pack", "All options", "");
  all.description = "One option of every kind.";
  all.enabled = 1;
  O flag{"switch", "", FERROX_MOD_OPTION_FLAG, "true"};
  flag.label = "Switch";
  flag.description = "A switch.";
  O choice{"choice", "", FERROX_MOD_OPTION_CHOICE, "fast"};
  choice.label = "Choice";
  choice.choices = {{"slow", "Slow"}, {"fast", "Fast"}, {"raw", ""}};
  // The value 14 lies on the grid of step 7, but the maximum 100 does not: the last full step is
  // 98.
  O count{"count", "Numbers", FERROX_MOD_OPTION_INTEGER, "14"};
  count.label = "Count";
  count.maximum = 100;
  count.step = 7;
  O level{"level", "Numbers", FERROX_MOD_OPTION_INTEGER, "50"};
  level.label = "Level";
  level.maximum = 100;
  level.step = 5;
  level.slider = 1;
  O gain{"gain", "Numbers", FERROX_MOD_OPTION_INTEGER, "150"};
  gain.label = "Gain";
  gain.maximum = 200;
  gain.slider = 1;
  gain.scale = 100;
  O path{"path", "Files", FERROX_MOD_OPTION_TEXT, "/tmp/game.bin"};
  path.label = "Path";
  O note{"note", "Files", FERROX_MOD_OPTION_TEXT, "hello"};
  note.label = "Note";
  O bind{"bind", "Input", FERROX_MOD_OPTION_BINDING, "key:4,mouse:1"};
  bind.label = "Bind";
  bind.default_value = "key:4";
  bind.wheel = 1;
  O locked{"locked", "Input", FERROX_MOD_OPTION_FLAG, "false"};
  locked.label = "Locked";
  locked.description = "This one cannot change.";
  locked.locked = 1;
  all.options = {flag, choice, count, level, gain, path, note, bind, locked};
  // Inserting at the front moves the stock features up by one, so "wide" goes from index 0 to 1.
  // Pointers obtained from find() before this call are no longer valid.
  features.insert(features.begin(), all);

  FerroxLauncherCModTextPath files{};
  std::snprintf(files.text, sizeof files.text, "Fake game files");
  files.pattern_count = 2;
  std::snprintf(files.patterns[0], sizeof files.patterns[0], "*.bin");
  std::snprintf(files.patterns[1], sizeof files.patterns[1], "*.md");
  // Package, feature and option key must match the "path" option built above. The key is the
  // address of provider, which is fixed for the object's life, so this works before or after
  // table().
  ferrox_launcher_register_mod_text_path_v1(&provider, "pack", "all", "path", &files);
}

// Null names find nothing. The first match wins, and the pointer lasts only until the features
// vector is resized.
const FakeFeatures::Feature* FakeFeatures::find(const char* package, const char* id) const {
  for (const Feature& f : features)
    if (package && id && f.package == package && f.id == id) return &f;
  return nullptr;
}

FakeFeatures::Feature* FakeFeatures::find(const char* package, const char* id) {
  for (Feature& f : features)
    if (package && id && f.package == package && f.id == id) return &f;
  return nullptr;
}

const FerroxLauncherCModProvider* FakeFeatures::table() {
  // Copies the whole base table first, so entries not replaced below keep the base fake's
  // behaviour. The replacements ignore their user pointer and use the global one, so the base's
  // can stay as copied. A second call rebuilds the same table at the same address.
  provider = *base.build();
  provider.feature_count = feature_count;
  provider.feature_get = feature_get;
  provider.option_get = option_get;
  provider.choice_get = choice_get;
  provider.feature_enable = feature_enable;
  provider.option_set = option_set;
  provider.diagnostic_count = diagnostic_count;
  provider.diagnostic_get = diagnostic_get;
  provider.resource_count = resource_count;
  provider.resource_get = resource_get;
  provider.resource_set = resource_set;
  provider.package_install = install;
  provider.feature_quick_set = quick_set;
  provider.last_error = last_error;
  provider.resource_import = resource_import;
  provider.package_extension = ".fakemod";
  provider.package_filter_text = "Fake mod package (.fakemod)";
  return &provider;
}
