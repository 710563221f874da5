// A recording mod feature provider for the tests of the mods pages, built
// over the tests' FakeMods (which answers the packages, commit and launch
// preparation): it replaces the feature entries with features of its own
// that carry groups, statuses, maturity, options of every type, resources
// and diagnostics, answers installs, Quick Mods and the import of the first
// feature's resource "import-pack" (about two seconds), and notes every call.
//
// At most one FakeFeatures lives at a time (its functions reach it through
// one global pointer).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "launcher/core/ferrox_mod_provider.h"
#include "tests/support/fake_mod_provider.h"

class FakeFeatures {
 public:
  struct Option {
    Option() = default;
    Option(std::string k, std::string s, int32_t t, std::string v)
        : key(std::move(k)), section(std::move(s)), type(t), value(std::move(v)) {}
    std::string key;
    std::string section;
    int32_t type = FERROX_MOD_OPTION_FLAG;
    std::string value;
    // Further fields of the record (the label is "Option KEY" when empty;
    // a choice option without choices offers "c0" and "c1").
    std::string label;
    std::string description;
    std::string default_value;
    int64_t minimum = 0, maximum = 10, step = 1;
    std::vector<std::pair<std::string, std::string>> choices;  // value, label
    int32_t locked = 0, slider = 0, wheel = 0;
    int64_t scale = 0;
  };
  struct Resource {
    Resource(std::string id_ = "", int32_t required_ = 0, std::string path_ = "")
        : id(std::move(id_)), required(required_), path(std::move(path_)) {}
    std::string id;
    int32_t required = 0;
    std::string path;
    int32_t verified = 0;
    std::string status;
    std::string description;
  };
  struct Diagnostic {
    int32_t severity = 1;
    std::string resource, message, related1, related2;
  };
  struct Feature {
    std::string id;
    std::string package = "pack";
    std::string name;
    std::string group;
    std::string status;
    std::string version = "1.0";
    std::string description;
    int32_t enabled = 0;
    int32_t attention = 0;
    int32_t camera = 0;
    int32_t maturity = 0;
    int32_t quick = 0;
    int32_t refuse = 0;  // feature_enable answers 0 for this feature
    int32_t locked = 0;  // netplay-locked
    std::vector<Option> options;
    std::vector<Resource> resources;
    std::vector<Diagnostic> diagnostics;

    static Feature of(std::string id, std::string package, std::string name, std::string group,
                      std::string status = "") {
      Feature f;
      f.id = std::move(id);
      f.package = std::move(package);
      f.name = std::move(name);
      f.group = std::move(group);
      f.status = std::move(status);
      return f;
    }
  };

  std::vector<Feature> features;
  std::vector<std::string> calls;  // "feature_enable pack/id 0", "install PATH", ...
  // feature_enable answers 0 to this call (counted from 1; 0 never).
  int refuse_call = 0;
  int32_t install_result = 1;
  std::string error;  // last_error's answer

  // The eight features of fui_host --provider features.
  FakeFeatures();
  // Puts the feature "All options" (package "pack", id "all", enabled, empty
  // group) first: one option of every type, a locked one, a text option
  // "path" with a registered text path and a binding that takes the wheel.
  void add_all_options();
  ~FakeFeatures();
  FakeFeatures(const FakeFeatures&) = delete;
  FakeFeatures& operator=(const FakeFeatures&) = delete;

  // The table over the base fake: ".fakemod" packages.
  const FerroxLauncherCModProvider* table();

  int enable_calls = 0;
  FakeMods base;
  FerroxLauncherCModProvider provider{};
  const Feature* find(const char* package, const char* id) const;
  Feature* find(const char* package, const char* id);
};
