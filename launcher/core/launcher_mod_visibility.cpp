// Which mod features and packages the mods pages list: netplay-locked
// features stay out of a running match, and outside one show only while
// enabled.
#include <cstring>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_services.h"

namespace {

// Answers listing questions from the provider's match flag and a feature's lock and enabled flags,
// keeping no state of its own. The package and count queries read the provider's features afresh
// when they need them, so their answers follow a match starting or ending. A provider that is null
// or lacks the feature callbacks counts no features and hides no package.
bool in_match(const FerroxLauncherCModProvider* provider) { return provider && provider->in_match != 0; }

bool lists_features(const FerroxLauncherCModProvider* provider) {
  return provider && provider->feature_count && provider->feature_get;
}

}  // namespace

bool launcher_mod_feature_concealed(const FerroxLauncherCModProvider* provider,
                                    const FerroxLauncherCModFeature* feature) {
  return feature && feature->netplay_locked && in_match(provider);
}

bool launcher_mod_feature_listed(const FerroxLauncherCModProvider* provider,
                                 const FerroxLauncherCModFeature* feature) {
  if (!feature) return false;
  if (!feature->netplay_locked) return true;
  return !in_match(provider) && feature->enabled != 0;
}

bool launcher_mod_package_listed(const FerroxLauncherCModProvider* provider, const char* package_id) {
  if (!in_match(provider) || !lists_features(provider) || !package_id) return true;
  const int32_t n = provider->feature_count(provider->user);
  bool any = false;
  for (int32_t i = 0; i < n; ++i) {
    // Zeroed for each index, so a field the provider leaves unwritten reads as 0, not as the last
    // feature's.
    FerroxLauncherCModFeature f{};
    if (!provider->feature_get(provider->user, i, &f)) continue;
    if (std::strcmp(f.package_id, package_id) != 0) continue;
    if (!f.netplay_locked) return true;
    any = true;
  }
  // Hidden only when at least one of its features was read and all those read are locked; a
  // package without features stays listed.
  return !any;
}

int launcher_mod_listed_feature_count(const FerroxLauncherCModProvider* provider) {
  if (!lists_features(provider)) return 0;
  const int32_t n = provider->feature_count(provider->user);
  int listed = 0;
  for (int32_t i = 0; i < n; ++i) {
    FerroxLauncherCModFeature f{};
    if (provider->feature_get(provider->user, i, &f) && launcher_mod_feature_listed(provider, &f)) ++listed;
  }
  return listed;
}
