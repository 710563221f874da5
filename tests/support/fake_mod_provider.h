// A recording mod provider for the tests of every provider and of the
// launcher's mod services. Each FakeMods owns packages and features from
// lists, each with a number of options named "opt<i>" (choices "c<i>"), and
// notes every call it receives with the user data it was given.
//
// build() makes a bottom source: its own table, with the fake as user data.
// wrap(below) makes a source that chains the way real providers do: it copies
// the table below, replaces the functions it answers, keeps the copied user
// data, answers its own indexes (after the wrapped count) and ids, and passes
// every other call down with that user data; a function missing below
// answers 0. Entries it does not replace (last_error, prepare_launch,
// revision, the install texts) stay the wrapped ones.
//
// The functions find their fake through a slot that the fake takes for its
// lifetime, not through the user data, so that a wrong user pointer shows in
// the notes instead of crashing. At most kFakeModSlots fakes live at once.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "launcher/core/ferrox_mod_provider.h"

// For the fake providers' functions: a C string as it shows in a note
// ("(null)" for none), and a string copied into a record's field, cut to fit.
namespace fake_record {
inline std::string text(const char* t) { return t ? t : "(null)"; }
template <size_t N>
void put(char (&out)[N], const std::string& value) {
  std::snprintf(out, N, "%s", value.c_str());
}
}  // namespace fake_record

inline constexpr int kFakeModSlots = 4;

class FakeMods;
inline FakeMods* g_fake_mod_slots[kFakeModSlots] = {};

class FakeMods {
 public:
  struct Package {
    std::string id;
    int32_t options = 0;
  };
  struct Feature {
    std::string id;
    std::string package;
    int32_t options = 0;
    int32_t enabled = 1;
    int32_t netplay_locked = 0;
    std::string label = {};  // the display name; empty shows the id
    int32_t forces_vsync_off = 0;
  };
  struct Call {
    std::string what;  // "feature_get 1", "option_set p/f/key=value", ...
    void* user;
  };

  std::vector<Package> packages;
  std::vector<Feature> features;
  int32_t commit_result = 1;
  const char* error = nullptr;  // last_error's answer (bottom source)
  // prepare_launch's answer (bottom source): 1 ready, 0 commit first, other
  // values failure; prepare_throws makes it throw a C++ exception instead.
  int32_t prepare_result = 1;
  bool prepare_throws = false;

  std::vector<Call> calls;
  FerroxLauncherCModProvider table{};  // the table handed on

  FakeMods() {
    for (int s = 0; s < kFakeModSlots; ++s)
      if (!g_fake_mod_slots[s]) {
        g_fake_mod_slots[s] = this;
        slot_ = s;
        return;
      }
    std::fprintf(stderr, "fake_mod_provider: more than %d live fakes\n", kFakeModSlots);
    std::abort();
  }
  ~FakeMods() { g_fake_mod_slots[slot_] = nullptr; }
  FakeMods(const FakeMods&) = delete;
  FakeMods& operator=(const FakeMods&) = delete;

  // A bottom source: every function the wrappers under test touch, the fake
  // as user data, ".genmod" packages, launch preparation offered.
  const FerroxLauncherCModProvider* build();
  // A source over below (null: a table of zeros).
  const FerroxLauncherCModProvider* wrap(const FerroxLauncherCModProvider* below);

  // The calls' texts, in order.
  std::vector<std::string> seen() const {
    std::vector<std::string> v;
    for (const Call& c : calls) v.push_back(c.what);
    return v;
  }
  // True when every call carried the user data of the table handed on.
  bool users_ok() const {
    for (const Call& c : calls)
      if (c.user != table.user) return false;
    return true;
  }

  // The functions behind the table (reached through the slot thunks).
  int32_t package_count(void* user) {
    note(user, "package_count");
    return below_count(user) + int32_t(packages.size());
  }
  int32_t package_get(void* user, int32_t index, FerroxLauncherCModPackage* out) {
    note(user, "package_get " + std::to_string(index));
    const int32_t n = below_count(user);
    if (index >= 0 && index < n) return below_.package_get ? below_.package_get(user, index, out) : 0;
    const int32_t own = index - n;
    if (!out || own < 0 || size_t(own) >= packages.size()) return 0;
    const Package& p = packages[size_t(own)];
    snprintf(out->id, sizeof out->id, "%s", p.id.c_str());
    snprintf(out->name, sizeof out->name, "Fake %s", p.id.c_str());
    out->option_count = p.options;
    out->enabled = 1;
    return 1;
  }
  int32_t package_option_get(void* user, const char* id, int32_t index, FerroxLauncherCModOption* out) {
    note(user, "package_option_get " + text(id) + " " + std::to_string(index));
    const Package* p = package(id);
    if (!p) return below_.package_option_get ? below_.package_option_get(user, id, index, out) : 0;
    if (!out || index < 0 || index >= p->options) return 0;
    snprintf(out->key, sizeof out->key, "opt%d", index);
    return 1;
  }
  int32_t package_enable(void* user, const char* id, int32_t enabled) {
    note(user, "package_enable " + text(id) + " " + std::to_string(enabled));
    if (package(id)) return 1;
    return below_.package_enable ? below_.package_enable(user, id, enabled) : 0;
  }
  int32_t package_option_set(void* user, const char* id, const char* key, const char* value) {
    note(user, "package_option_set " + text(id) + "/" + text(key) + "=" + text(value));
    if (package(id)) return 1;
    return below_.package_option_set ? below_.package_option_set(user, id, key, value) : 0;
  }
  int32_t commit(void* user, const char* rom) {
    note(user, "commit " + text(rom));
    int32_t ok = commit_result;
    if (below_.commit) ok = below_.commit(user, rom) && ok;
    return ok;
  }
  const char* last_error(void* user) {
    note(user, "last_error");
    return error;
  }
  int32_t feature_count(void* user) {
    note(user, "feature_count");
    return below_features(user) + int32_t(features.size());
  }
  int32_t feature_get(void* user, int32_t index, FerroxLauncherCModFeature* out) {
    note(user, "feature_get " + std::to_string(index));
    const int32_t n = below_features(user);
    if (index >= 0 && index < n) return below_.feature_get ? below_.feature_get(user, index, out) : 0;
    const int32_t own = index - n;
    if (!out || own < 0 || size_t(own) >= features.size()) return 0;
    const Feature& f = features[size_t(own)];
    snprintf(out->id, sizeof out->id, "%s", f.id.c_str());
    snprintf(out->package_id, sizeof out->package_id, "%s", f.package.c_str());
    snprintf(out->status, sizeof out->status, "fake status");
    out->option_count = f.options;
    out->enabled = f.enabled;
    out->netplay_locked = f.netplay_locked;
    snprintf(out->label, sizeof out->label, "%s", f.label.c_str());
    out->forces_vsync_off = f.forces_vsync_off;
    return 1;
  }
  int32_t option_get(void* user, const char* package_id, const char* id, int32_t index,
                     FerroxLauncherCModOption* out) {
    note(user, "option_get " + text(package_id) + "/" + text(id) + " " + std::to_string(index));
    const Feature* f = feature(package_id, id);
    if (!f) return below_.option_get ? below_.option_get(user, package_id, id, index, out) : 0;
    if (!out || index < 0 || index >= f->options) return 0;
    snprintf(out->key, sizeof out->key, "opt%d", index);
    out->type = FERROX_MOD_OPTION_CHOICE;
    out->choice_count = 2;
    return 1;
  }
  int32_t choice_get(void* user, const char* package_id, const char* id, const char* key, int32_t index,
                     FerroxLauncherCModChoice* out) {
    note(user, "choice_get " + text(package_id) + "/" + text(id) + "/" + text(key) + " " + std::to_string(index));
    if (!feature(package_id, id))
      return below_.choice_get ? below_.choice_get(user, package_id, id, key, index, out) : 0;
    if (!out || index < 0 || index > 1) return 0;
    snprintf(out->value, sizeof out->value, "c%d", index);
    return 1;
  }
  int32_t feature_enable(void* user, const char* package_id, const char* id, int32_t enabled) {
    note(user, "feature_enable " + text(package_id) + "/" + text(id) + " " + std::to_string(enabled));
    if (feature(package_id, id)) return 1;
    return below_.feature_enable ? below_.feature_enable(user, package_id, id, enabled) : 0;
  }
  int32_t option_set(void* user, const char* package_id, const char* id, const char* key, const char* value) {
    note(user, "option_set " + text(package_id) + "/" + text(id) + "/" + text(key) + "=" + text(value));
    if (feature(package_id, id)) return 1;
    return below_.option_set ? below_.option_set(user, package_id, id, key, value) : 0;
  }
  int32_t diagnostic_count(void* user, const char* package_id, const char* id) {
    note(user, "diagnostic_count " + text(package_id) + "/" + text(id));
    if (feature(package_id, id)) return 2;
    return below_.diagnostic_count ? below_.diagnostic_count(user, package_id, id) : 0;
  }
  int32_t prepare_launch(void* user, const char* rom) {
    note(user, "prepare_launch " + text(rom));
    if (prepare_throws) throw std::runtime_error("fake prepare_launch");
    return prepare_result;
  }
  uint64_t revision(void* user) {
    note(user, "revision");
    return 77;
  }

 private:
  template <int S>
  void fill(bool bottom);

  void note(void* user, const std::string& what) { calls.push_back({what, user}); }
  static std::string text(const char* t) { return t ? t : "(null)"; }
  int32_t below_count(void* user) const { return below_.package_count ? below_.package_count(user) : 0; }
  int32_t below_features(void* user) const { return below_.feature_count ? below_.feature_count(user) : 0; }
  const Feature* feature(const char* package_id, const char* id) const {
    for (const Feature& f : features)
      if (package_id && id && f.package == package_id && f.id == id) return &f;
    return nullptr;
  }
  const Package* package(const char* id) const {
    for (const Package& p : packages)
      if (id && p.id == id) return &p;
    return nullptr;
  }

  int slot_ = -1;
  FerroxLauncherCModProvider below_{};
};

namespace fake_mods {

// One set of plain functions per slot, forwarding to that slot's fake.
template <int S>
struct Thunks {
  static FakeMods& f() { return *g_fake_mod_slots[S]; }
  static int32_t package_count(void* u) { return f().package_count(u); }
  static int32_t package_get(void* u, int32_t i, FerroxLauncherCModPackage* o) { return f().package_get(u, i, o); }
  static int32_t package_option_get(void* u, const char* id, int32_t i, FerroxLauncherCModOption* o) {
    return f().package_option_get(u, id, i, o);
  }
  static int32_t package_enable(void* u, const char* id, int32_t e) { return f().package_enable(u, id, e); }
  static int32_t package_option_set(void* u, const char* id, const char* k, const char* v) {
    return f().package_option_set(u, id, k, v);
  }
  static int32_t commit(void* u, const char* rom) { return f().commit(u, rom); }
  static const char* last_error(void* u) { return f().last_error(u); }
  static int32_t feature_count(void* u) { return f().feature_count(u); }
  static int32_t feature_get(void* u, int32_t i, FerroxLauncherCModFeature* o) { return f().feature_get(u, i, o); }
  static int32_t option_get(void* u, const char* p, const char* id, int32_t i, FerroxLauncherCModOption* o) {
    return f().option_get(u, p, id, i, o);
  }
  static int32_t choice_get(void* u, const char* p, const char* id, const char* k, int32_t i,
                            FerroxLauncherCModChoice* o) {
    return f().choice_get(u, p, id, k, i, o);
  }
  static int32_t feature_enable(void* u, const char* p, const char* id, int32_t e) {
    return f().feature_enable(u, p, id, e);
  }
  static int32_t option_set(void* u, const char* p, const char* id, const char* k, const char* v) {
    return f().option_set(u, p, id, k, v);
  }
  static int32_t diagnostic_count(void* u, const char* p, const char* id) { return f().diagnostic_count(u, p, id); }
  static int32_t prepare_launch(void* u, const char* rom) { return f().prepare_launch(u, rom); }
  static uint64_t revision(void* u) { return f().revision(u); }
};

}  // namespace fake_mods

template <int S>
inline void FakeMods::fill(bool bottom) {
  using T = fake_mods::Thunks<S>;
  table.package_count = T::package_count;
  table.package_get = T::package_get;
  table.package_option_get = T::package_option_get;
  table.package_enable = T::package_enable;
  table.package_option_set = T::package_option_set;
  table.commit = T::commit;
  table.feature_count = T::feature_count;
  table.feature_get = T::feature_get;
  table.option_get = T::option_get;
  table.choice_get = T::choice_get;
  table.feature_enable = T::feature_enable;
  table.option_set = T::option_set;
  table.diagnostic_count = T::diagnostic_count;
  if (!bottom) return;
  table.user = this;
  table.last_error = T::last_error;
  table.package_extension = ".genmod";
  table.prepare_offered = 1;
  table.prepare_launch = T::prepare_launch;
  table.revision = T::revision;
}

inline const FerroxLauncherCModProvider* FakeMods::wrap(const FerroxLauncherCModProvider* below) {
  calls.clear();
  below_ = below ? *below : FerroxLauncherCModProvider{};
  table = below_;
  static_assert(kFakeModSlots == 4, "one case per slot");
  switch (slot_) {
    case 0: fill<0>(false); break;
    case 1: fill<1>(false); break;
    case 2: fill<2>(false); break;
    default: fill<3>(false); break;
  }
  return &table;
}

inline const FerroxLauncherCModProvider* FakeMods::build() {
  wrap(nullptr);
  switch (slot_) {
    case 0: fill<0>(true); break;
    case 1: fill<1>(true); break;
    case 2: fill<2>(true); break;
    default: fill<3>(true); break;
  }
  return &table;
}
