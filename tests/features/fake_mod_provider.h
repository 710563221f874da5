// A recording mod provider for the wrapper tests: packages and features from
// lists, each with a number of options named "opt<i>" (choices "c<i>"),
// every call noted with the user data it was given. One fake is live at a
// time (the functions find it through g_fake_mods, not through the user
// data, so that a wrong user pointer shows in the notes instead of
// crashing).
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/ferrox_mod_provider.h"

// Stands in for a mod provider behind the C function table: build() makes a fake the live one and
// hands out its table, the wrapper under test calls through that table, and each function first
// appends a note to calls, then answers from the lists and preset results. A test fills the lists,
// runs the wrapper, then checks seen() for the calls in order and users_ok() for the user data.
// The functions reach the fake only through g_fake_mods, so build() has to run before the first
// call through the table, and the fake has to outlive that use.
struct FakeMods {
  struct Package {
    std::string id;
    // Exclusive upper bound for the index in package_option_get: 3 accepts 0, 1 and 2.
    int32_t options;
  };
  struct Feature {
    std::string id;
    std::string package;
    int32_t options;
  };
  std::vector<Package> packages;
  std::vector<Feature> features;
  // Returned by commit unchanged, whatever rom it is given; build() does not reset it.
  int32_t commit_result = 1;
  // Handed out as the bare pointer, so the text has to stay alive as long as a caller may read it.
  const char* error = nullptr;  // last_error's answer

  struct Call {
    std::string what;  // "feature_get 1", "option_set p/f/key=value", ...
    void* user;
  };
  std::vector<Call> calls;
  // Lives inside the fake, so the pointer from build() dies with it; in a copied fake, table.user
  // would still point at the first one.
  FerroxLauncherCModProvider table{};

  // Fills every entry the wrappers under test touch and makes this the live
  // fake; the user data is this fake.
  const FerroxLauncherCModProvider* build();
  // The calls' texts, in order.
  std::vector<std::string> seen() const {
    std::vector<std::string> v;
    for (const Call& c : calls) v.push_back(c.what);
    return v;
  }
  // 1 when every call carried this fake as user data.
  bool users_ok() const {
    // An empty call list passes too, so a test that expects calls has to check seen() as well.
    for (const Call& c : calls)
      if (c.user != this) return false;
    return true;
  }
};

// Nothing resets this when a fake is destroyed, so an earlier fake's table must not be called
// after that.
inline FakeMods* g_fake_mods = nullptr;

namespace fake_mods {

inline void note(void* user, const std::string& what) { g_fake_mods->calls.push_back({what, user}); }

// Package and id have to match together, so two packages may hold features of the same id. A null
// name matches nothing. The result points into the vector and is good only until features changes.
inline const FakeMods::Feature* feature(const char* package, const char* id) {
  for (const FakeMods::Feature& f : g_fake_mods->features)
    if (package && id && f.package == package && f.id == id) return &f;
  return nullptr;
}

inline const FakeMods::Package* package(const char* id) {
  for (const FakeMods::Package& p : g_fake_mods->packages)
    if (id && p.id == id) return &p;
  return nullptr;
}

// A std::string must not be built from a null pointer, so null becomes a visible text in the note.
inline std::string text(const char* t) { return t ? t : "(null)"; }

inline int32_t package_count(void* user) {
  note(user, "package_count");
  return int32_t(g_fake_mods->packages.size());
}
// The note comes before the checks, so a refused call is recorded too: with two packages, index 2
// leaves "package_get 2" in calls, returns 0 and does not touch out.
inline int32_t package_get(void* user, int32_t index, FerroxLauncherCModPackage* out) {
  note(user, "package_get " + std::to_string(index));
  if (!out || index < 0 || size_t(index) >= g_fake_mods->packages.size()) return 0;
  const FakeMods::Package& p = g_fake_mods->packages[size_t(index)];
  // A long id is cut to the size of the field and still ends in a zero byte.
  snprintf(out->id, sizeof out->id, "%s", p.id.c_str());
  snprintf(out->name, sizeof out->name, "Fake %s", p.id.c_str());
  out->option_count = p.options;
  out->enabled = 1;
  return 1;
}
// Writes only the key; other fields of out keep what the caller had in them, unlike option_get,
// which also sets a type and a choice count.
inline int32_t package_option_get(void* user, const char* id, int32_t index, FerroxLauncherCModOption* out) {
  note(user, "package_option_get " + text(id) + " " + std::to_string(index));
  const FakeMods::Package* p = package(id);
  if (!out || !p || index < 0 || index >= p->options) return 0;
  snprintf(out->key, sizeof out->key, "opt%d", index);
  return 1;
}
inline int32_t package_enable(void* user, const char* id, int32_t enabled) {
  note(user, "package_enable " + text(id) + " " + std::to_string(enabled));
  return package(id) ? 1 : 0;
}
// Key and value are noted but neither checked nor stored: a known package is enough for 1, and
// later queries answer as before.
inline int32_t package_option_set(void* user, const char* id, const char* key, const char* value) {
  note(user, "package_option_set " + text(id) + "/" + text(key) + "=" + text(value));
  return package(id) ? 1 : 0;
}
inline int32_t commit(void* user, const char* rom) {
  note(user, "commit " + text(rom));
  return g_fake_mods->commit_result;
}
inline const char* last_error(void* user) {
  note(user, "last_error");
  return g_fake_mods->error;
}
inline int32_t feature_count(void* user) {
  note(user, "feature_count");
  return int32_t(g_fake_mods->features.size());
}
// The id and package_id written here are the pair feature() looks up, so a caller can pass them
// back to option_get or feature_enable.
inline int32_t feature_get(void* user, int32_t index, FerroxLauncherCModFeature* out) {
  note(user, "feature_get " + std::to_string(index));
  if (!out || index < 0 || size_t(index) >= g_fake_mods->features.size()) return 0;
  const FakeMods::Feature& f = g_fake_mods->features[size_t(index)];
  snprintf(out->id, sizeof out->id, "%s", f.id.c_str());
  snprintf(out->package_id, sizeof out->package_id, "%s", f.package.c_str());
  snprintf(out->status, sizeof out->status, "fake status");
  out->option_count = f.options;
  out->enabled = 1;
  return 1;
}
inline int32_t option_get(void* user, const char* package_id, const char* id, int32_t index,
                          FerroxLauncherCModOption* out) {
  note(user, "option_get " + text(package_id) + "/" + text(id) + " " + std::to_string(index));
  const FakeMods::Feature* f = feature(package_id, id);
  if (!out || !f || index < 0 || index >= f->options) return 0;
  snprintf(out->key, sizeof out->key, "opt%d", index);
  out->type = FERROX_MOD_OPTION_CHOICE;
  out->choice_count = 2;
  return 1;
}
// The key is only noted: with a known feature, indexes 0 and 1 give c0 and c1 for whatever key is
// passed, in step with the choice_count of 2 from option_get.
inline int32_t choice_get(void* user, const char* package_id, const char* id, const char* key, int32_t index,
                          FerroxLauncherCModChoice* out) {
  note(user, "choice_get " + text(package_id) + "/" + text(id) + "/" + text(key) + " " + std::to_string(index));
  if (!out || !feature(package_id, id) || index < 0 || index > 1) return 0;
  snprintf(out->value, sizeof out->value, "c%d", index);
  return 1;
}
inline int32_t feature_enable(void* user, const char* package_id, const char* id, int32_t enabled) {
  note(user, "feature_enable " + text(package_id) + "/" + text(id) + " " + std::to_string(enabled));
  return feature(package_id, id) ? 1 : 0;
}
inline int32_t option_set(void* user, const char* package_id, const char* id, const char* key, const char* value) {
  note(user, "option_set " + text(package_id) + "/" + text(id) + "/" + text(key) + "=" + text(value));
  return feature(package_id, id) ? 1 : 0;
}
inline int32_t diagnostic_count(void* user, const char* package_id, const char* id) {
  note(user, "diagnostic_count " + text(package_id) + "/" + text(id));
  return feature(package_id, id) ? 2 : 0;
}
inline int32_t prepare_launch(void* user, const char* rom) {
  note(user, "prepare_launch " + text(rom));
  return 1;
}
// Stays the same across commits and option changes.
inline uint64_t revision(void* user) {
  note(user, "revision");
  return 77;
}

}  // namespace fake_mods

inline const FerroxLauncherCModProvider* FakeMods::build() {
  g_fake_mods = this;
  // A second build() starts an empty record but keeps the lists, commit_result and error.
  calls.clear();
  // Resets the whole table first, so nothing set by an earlier build or by the test itself
  // survives in entries not assigned below.
  table = FerroxLauncherCModProvider{};
  table.user = this;
  table.package_count = fake_mods::package_count;
  table.package_get = fake_mods::package_get;
  table.package_option_get = fake_mods::package_option_get;
  table.package_enable = fake_mods::package_enable;
  table.package_option_set = fake_mods::package_option_set;
  table.commit = fake_mods::commit;
  table.last_error = fake_mods::last_error;
  table.feature_count = fake_mods::feature_count;
  table.feature_get = fake_mods::feature_get;
  table.option_get = fake_mods::option_get;
  table.choice_get = fake_mods::choice_get;
  table.feature_enable = fake_mods::feature_enable;
  table.option_set = fake_mods::option_set;
  table.diagnostic_count = fake_mods::diagnostic_count;
  table.package_extension = ".genmod";
  table.prepare_offered = 1;
  table.prepare_launch = fake_mods::prepare_launch;
  table.revision = fake_mods::revision;
  return &table;
}
