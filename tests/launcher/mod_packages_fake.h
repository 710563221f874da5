// A recording mod provider of whole packages for the tests of the packages
// page and of mod resources: packages with versions, licences, author links,
// options and choices, removal and switching; optionally one feature
// ("res"/"feat") whose resources it answers, and feature entries that put
// the page into feature mode. Every call is noted.
//
// At most one FakePackages lives at a time (its functions reach it through
// one global pointer).
#pragma once

#include <string>
#include <vector>

#include "launcher/core/ferrox_mod_provider.h"

class FakePackages {
 public:
  struct Option {
    std::string key;
    std::string section;
    int32_t type = FERROX_MOD_OPTION_FLAG;
    std::string value;
    std::string label;        // empty: "Option <key>"
    std::string description;  // may be empty
  };
  struct Link {
    std::string name, url;
  };
  struct Package {
    std::string id;
    std::string name;
    std::string version = "1.0";
    std::string authors;
    std::vector<Link> links;
    std::string description;
    std::string license;
    std::string source_label;
    std::string source_url;
    std::string notice;
    int32_t enabled = 0;
    int32_t removable = 0;
    int32_t attention = 0;
    bool unreadable = false;            // package_get answers 0
    std::vector<std::string> versions;  // installed; the current one is version
    std::vector<Option> options;
  };
  struct Resource {
    std::string id;
    std::string label;
    std::string path;
    int32_t required = 0;
    std::string type;    // "folder", "directory" or a file kind
    std::string filter;  // comma-separated patterns
    std::string kind;
    std::string status;
    std::string description;
    int32_t verified = 0;
    int32_t import = 0;
  };

  std::vector<Package> packages;
  std::vector<Resource> resources;  // of the feature "res"/"feat"
  std::vector<std::string> calls;   // "enable id 1", "remove id 1.0", "resource_set feat/id=PATH", ...
  std::string error = "fake refusal";  // last_error's answer
  int32_t refuse = 0;                  // the changing calls answer 0
  bool with_features = false;          // feature entries: the page runs in feature mode
  bool with_import = false;            // the resource import entry

  // The packages of fui_host --provider packages: "Wide Screen" by "Ann and
  // Bob" (links for Bob, then Ann) with three versions, a licence, a source
  // and options in sections; "Palette Fix" (enabled, with a notice); the
  // removable "Extra Sprites" last.
  FakePackages();
  ~FakePackages();
  FakePackages(const FakePackages&) = delete;
  FakePackages& operator=(const FakePackages&) = delete;

  const FerroxLauncherCModProvider* table();
  Package* find(const char* id);

 private:
  FerroxLauncherCModProvider provider_{};
};
