// The mod provider table: everything the launcher's mod pages show
// (packages, their features, options and choices, resources, diagnostics)
// comes from the host through this one table of user data and functions.
// The launcher never knows what a mod is.
//
// Providers chain: a source copies the table it is given whole, replaces
// the entries it extends, keeps the copied user data and hands its own table
// on. A replaced function answers what it adds (counts are the wrapped count
// plus its own items, the following indexes are its own) and passes every
// other call to the copied function with the copied user data.
//
// Texts are NUL-terminated UTF-8 inside the byte sizes given; flags and
// counts are signed 32-bit; an ok result is 1 for success and 0 for failure,
// which last_error explains. The caller clears a record before each call; a
// function that fails leaves it cleared. A missing function means that what
// depends on it is not offered.
#pragma once

#include <cstddef>
#include <cstdint>

struct FerroxLauncherCModAuthorLink {
  char name[64];  // a part of the authors text that becomes a link
  char url[256];
};

struct FerroxLauncherCModPackage {
  char id[96];
  char version[32];
  char name[128];
  char authors[96];
  FerroxLauncherCModAuthorLink author_links[8];
  int32_t author_link_count;
  char description[512];
  char license[64];        // shown as "License: %s"
  char source_label[128];  // empty shows "Project page"
  char source_url[256];
  char notice[256];
  int32_t enabled;
  int32_t option_count;  // the indexes package_option_get answers
  int32_t removable;     // the package page offers "Remove"
  int32_t has_notice;    // the package list shows the notice
};

struct FerroxLauncherCModFeature {
  char id[96];
  char package_id[96];
  char version[32];
  char package_name[128];
  char label[128];
  char authors[96];
  FerroxLauncherCModAuthorLink author_links[8];
  int32_t author_link_count;
  char description[896];
  char category[96];
  char status[256];
  int32_t enabled;
  int32_t option_count;
  // The further flags are read only by the mod pages, which settle their
  // meaning; this product's providers leave them 0.
  int32_t page_flag_1;
  int32_t page_flag_2;
  int32_t netplay_locked;  // hidden during a match, else listed only when enabled
  int32_t page_flag_3;
  int32_t page_flag_4;
  int32_t forces_vsync_off;
};

enum FerroxLauncherCModOptionType : int32_t {
  FERROX_MOD_OPTION_FLAG = 0,
  FERROX_MOD_OPTION_CHOICE = 1,
  FERROX_MOD_OPTION_INTEGER = 2,
  FERROX_MOD_OPTION_TEXT = 3,
  FERROX_MOD_OPTION_BINDING = 4,
};

// Values travel as text both ways (option_set takes the new value as text).
struct FerroxLauncherCModOption {
  char key[96];
  char label[128];
  char description[608];
  char value[128];
  char default_value[128];
  int32_t type;     // FerroxLauncherCModOptionType
  int64_t minimum;  // integer options
  int64_t maximum;
  int64_t step;
  int32_t choice_count;
  int32_t read_only;
  int32_t editor_value;    // read by the integer editor
  int32_t text_kind;       // of a text option
  int64_t editor_value64;  // read by the integer editor
};

struct FerroxLauncherCModChoice {
  char value[128];
  char label[128];
};

struct FerroxLauncherCModVersion {
  char version[32];
  int32_t current;
};

// The texts after the path are read only by the resource dialogs.
struct FerroxLauncherCModResource {
  char id[96];
  char path[512];  // the current file or folder
  int32_t required;
  char label[128];
  char filter[256];  // comma-separated wildcard patterns
  char kind[32];     // the kind of file, also the picker's filter description
  // Read by the files section of the mods view.
  char description[512];
  char status[256];
  int32_t verified;
  char type[64];   // "directory" or "folder" for a folder, else a file
  int32_t import;  // the picked file goes through the launcher's import job
};

struct FerroxLauncherCModDiagnostic {
  int32_t severity;
  char id[192];
  char message[512];
  char detail[512];  // read only by the mod pages
};

// progress user, fraction 0..1, message.
typedef void (*FerroxLauncherCModProgress)(void* progress_user, float fraction, const char* message);
// The report of a commit with progress: report context, fraction 0..1 (other
// values: unknown), message; 0 once the launcher cancels, and the commit
// should then stop and fail.
typedef int32_t (*FerroxLauncherCModCommitReport)(void* report_context, float fraction, const char* message);

// 36 pointer-sized entries, numbered below; the user data (entry 0) is
// passed first to every function.
struct FerroxLauncherCModProvider {
  void* user;  // 0
  // 1-4: packages, their options and those options' choices.
  int32_t (*package_count)(void* user);
  int32_t (*package_get)(void* user, int32_t index, FerroxLauncherCModPackage* out);
  int32_t (*package_option_get)(void* user, const char* package_id, int32_t index, FerroxLauncherCModOption* out);
  int32_t (*package_choice_get)(void* user, const char* package_id, const char* option_key, int32_t index,
                                FerroxLauncherCModChoice* out);
  // 5-6: installed versions; the version selector shows above 1.
  int32_t (*version_count)(void* user, const char* package_id);
  int32_t (*version_get)(void* user, const char* package_id, int32_t index, FerroxLauncherCModVersion* out);
  // 7: installs a package file.
  int32_t (*package_install)(void* user, const char* package_file);
  // 8: removes a version; the index of the package to show next.
  int32_t (*package_remove)(void* user, const char* package_id, const char* version);
  // 9-11: enables a package, makes an installed version current, sets a
  // package option.
  int32_t (*package_enable)(void* user, const char* package_id, int32_t enabled);
  int32_t (*version_select)(void* user, const char* package_id, const char* version);
  int32_t (*package_option_set)(void* user, const char* package_id, const char* option_key, const char* value);
  // 12: stores every pending change.
  int32_t (*commit)(void* user, const char* rom_path);
  // 13: the last failure's text, or null.
  const char* (*last_error)(void* user);
  // 14-19: features, their options and choices, enabling, setting.
  int32_t (*feature_count)(void* user);
  int32_t (*feature_get)(void* user, int32_t index, FerroxLauncherCModFeature* out);
  int32_t (*option_get)(void* user, const char* package_id, const char* feature_id, int32_t index,
                        FerroxLauncherCModOption* out);
  int32_t (*choice_get)(void* user, const char* package_id, const char* feature_id, const char* option_key,
                        int32_t index, FerroxLauncherCModChoice* out);
  int32_t (*feature_enable)(void* user, const char* package_id, const char* feature_id, int32_t enabled);
  int32_t (*option_set)(void* user, const char* package_id, const char* feature_id, const char* option_key,
                        const char* value);
  // 20-21: a feature's diagnostics.
  int32_t (*diagnostic_count)(void* user, const char* package_id, const char* feature_id);
  int32_t (*diagnostic_get)(void* user, const char* package_id, const char* feature_id, int32_t index,
                            FerroxLauncherCModDiagnostic* out);
  // 22-23: the install dialog's file extension and description (absent or
  // empty: ".psxmod", "PSXFerrox mod package (.psxmod)").
  const char* package_extension;
  const char* package_filter_text;
  // 24: disables every mod a netplay match does not allow.
  int32_t (*clear_for_match)(void* user, const char* rom_path);
  // 25-27: a feature's resources; resource_set uses the chosen file or
  // folder as it is.
  int32_t (*resource_count)(void* user, const char* package_id, const char* feature_id);
  int32_t (*resource_get)(void* user, const char* package_id, const char* feature_id, int32_t index,
                          FerroxLauncherCModResource* out);
  int32_t (*resource_set)(void* user, const char* package_id, const char* feature_id, const char* resource_id,
                          const char* path);
  // 28-29: notices not tied to a feature.
  int32_t (*notice_count)(void* user);
  int32_t (*notice_get)(void* user, int32_t index, FerroxLauncherCModDiagnostic* out);
  // 30: two values sharing the entry: nonzero while a netplay match runs
  // (netplay-locked features are hidden); nonzero when prepare_launch may
  // be used.
  int32_t in_match;
  int32_t prepare_offered;
  // 31: 1 ready to launch; 0 a commit is needed first; anything else failure.
  int32_t (*prepare_launch)(void* user, const char* rom_path);
  // 32: changes whenever the provider's state changes.
  uint64_t (*revision)(void* user);
  // 33: shows or hides the feature in the quick mods list.
  int32_t (*feature_quick_set)(void* user, const char* package_id, const char* feature_id, int32_t shown);
  // 34: commit, reporting progress; may run on a thread of its own.
  int32_t (*commit_with_progress)(void* user, const char* rom_path, FerroxLauncherCModCommitReport report,
                                  void* report_context);
  // 35: copies source into the place the mod expects (run by the background
  // job); error is a buffer of error_size (256) bytes.
  int32_t (*resource_import)(void* user, const char* package_id, const char* feature_id, const char* resource_id,
                             const char* target_name, const char* source_path, FerroxLauncherCModProgress progress,
                             void* progress_user, char* error, size_t error_size);
};

static_assert(sizeof(void*) == 8, "the provider table's entries are 64-bit");
static_assert(sizeof(FerroxLauncherCModProvider) == 36 * 8, "FerroxLauncherCModProvider: 36 entries");
static_assert(offsetof(FerroxLauncherCModProvider, commit) == 12 * 8 &&
                  offsetof(FerroxLauncherCModProvider, package_extension) == 22 * 8 &&
                  offsetof(FerroxLauncherCModProvider, in_match) == 30 * 8 &&
                  offsetof(FerroxLauncherCModProvider, prepare_offered) == 30 * 8 + 4 &&
                  offsetof(FerroxLauncherCModProvider, prepare_launch) == 31 * 8 &&
                  offsetof(FerroxLauncherCModProvider, resource_import) == 35 * 8,
              "FerroxLauncherCModProvider entry order");
static_assert(sizeof(FerroxLauncherCModAuthorLink) == 320, "FerroxLauncherCModAuthorLink");
static_assert(offsetof(FerroxLauncherCModPackage, author_link_count) == 2912 &&
                  offsetof(FerroxLauncherCModPackage, description) == 2916 &&
                  offsetof(FerroxLauncherCModPackage, enabled) == 4132 && sizeof(FerroxLauncherCModPackage) == 4148,
              "FerroxLauncherCModPackage");
static_assert(offsetof(FerroxLauncherCModFeature, author_link_count) == 3136 &&
                  offsetof(FerroxLauncherCModFeature, status) == 4132 &&
                  offsetof(FerroxLauncherCModFeature, enabled) == 4388 &&
                  offsetof(FerroxLauncherCModFeature, netplay_locked) == 4404 &&
                  sizeof(FerroxLauncherCModFeature) == 4420,
              "FerroxLauncherCModFeature");
static_assert(offsetof(FerroxLauncherCModOption, type) == 1088 && offsetof(FerroxLauncherCModOption, minimum) == 1096 &&
                  offsetof(FerroxLauncherCModOption, choice_count) == 1120 &&
                  offsetof(FerroxLauncherCModOption, editor_value64) == 1136 &&
                  sizeof(FerroxLauncherCModOption) == 1144,
              "FerroxLauncherCModOption");
static_assert(sizeof(FerroxLauncherCModChoice) == 256 && sizeof(FerroxLauncherCModVersion) == 36,
              "choice and version records");
static_assert(offsetof(FerroxLauncherCModResource, path) == 96 && offsetof(FerroxLauncherCModResource, required) == 608 &&
                  offsetof(FerroxLauncherCModResource, description) == 1028 &&
                  offsetof(FerroxLauncherCModResource, verified) == 1796 && sizeof(FerroxLauncherCModResource) == 1868,
              "FerroxLauncherCModResource");
static_assert(offsetof(FerroxLauncherCModDiagnostic, id) == 4 && offsetof(FerroxLauncherCModDiagnostic, message) == 196,
              "FerroxLauncherCModDiagnostic");
