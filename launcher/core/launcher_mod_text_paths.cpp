// The mod text path registry: what the Browse button of a mod's text option
// offers, keyed by provider, package, feature and option; and storing a
// chosen text value through the provider.
#include <cstring>
#include <new>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_services.h"

namespace {

// Keeps one process-wide list of text and pattern records that are registered, read back and
// dropped by provider. Registering and reading check the key first, then go through find, which
// returns the link to an entry so that it can be replaced or unlinked in place. Storing a chosen
// value is separate: it never consults the list and goes straight to a provider callback. The list
// takes no lock, so calls that touch it must not overlap.
constexpr size_t kIdBytes = 96;
constexpr size_t kValueBytes = sizeof(FerroxLauncherCModOption::value);

// Ids and value are copies, so the caller's texts may go away after registering; provider is only
// compared by address here.
struct Entry {
  const FerroxLauncherCModProvider* provider;
  char package_id[kIdBytes];
  char feature_id[kIdBytes];
  char option_key[kIdBytes];
  FerroxLauncherCModTextPath value;
  Entry* next;
};

// In registration order.
Entry* g_paths = nullptr;
int g_path_count = 0;

// store copies with strcpy, so a field filled to its last byte without a terminator has to be
// refused beforehand.
bool ends_within(const char* text, size_t bytes) { return std::memchr(text, 0, bytes) != nullptr; }

// Caller texts are read no further than their end or the limit.
bool shorter_than(const char* text, size_t limit) { return strnlen(text, limit) < limit; }

// A required id: present, non-empty, shorter than 96 characters.
bool id_ok(const char* id) { return id && id[0] && shorter_than(id, kIdBytes); }

// feature_id must already be non-null; callers turn null into an empty text, which stands for an
// option of the package itself.
bool keys_ok(const FerroxLauncherCModProvider* provider, const char* package_id, const char* feature_id,
             const char* option_key) {
  return provider && id_ok(package_id) && shorter_than(feature_id, kIdBytes) && id_ok(option_key);
}

// The count is checked first because it bounds the loop. A count of 0 and an empty text pass; an
// empty pattern within the count refuses the whole value.
bool value_ok(const FerroxLauncherCModTextPath& v) {
  if (v.pattern_count < 0 || v.pattern_count > FERROX_MOD_TEXT_PATH_PATTERNS) return false;
  if (!ends_within(v.text, sizeof v.text)) return false;
  for (int32_t i = 0; i < v.pattern_count; ++i)
    if (!v.patterns[i][0] || !ends_within(v.patterns[i], sizeof v.patterns[i])) return false;
  return true;
}

// Clears the whole value area and copies the text, the count and the first
// count patterns (those after them are never read).
void store(FerroxLauncherCModTextPath* to, const FerroxLauncherCModTextPath& from) {
  std::memset(to, 0, sizeof *to);
  std::strcpy(to->text, from.text);
  to->pattern_count = from.pattern_count;
  for (int32_t i = 0; i < from.pattern_count; ++i) std::strcpy(to->patterns[i], from.patterns[i]);
}

bool same(const Entry& e, const FerroxLauncherCModProvider* provider, const char* package_id,
          const char* feature_id, const char* option_key) {
  return e.provider == provider && std::strcmp(e.package_id, package_id) == 0 &&
         std::strcmp(e.feature_id, feature_id) == 0 && std::strcmp(e.option_key, option_key) == 0;
}

Entry** find(const FerroxLauncherCModProvider* provider, const char* package_id, const char* feature_id,
             const char* option_key) {
  for (Entry** at = &g_paths; *at; at = &(*at)->next)
    if (same(**at, provider, package_id, feature_id, option_key)) return at;
  return nullptr;
}

}  // namespace

int ferrox_launcher_register_mod_text_path_v1(const FerroxLauncherCModProvider* provider, const char* package_id,
                                              const char* feature_id, const char* option_key,
                                              const FerroxLauncherCModTextPath* value) {
  if (!feature_id) feature_id = "";
  if (!keys_ok(provider, package_id, feature_id, option_key)) return 0;
  // Checked before the lookup, so a bad replacement leaves the stored value as it was.
  if (value && !value_ok(*value)) return 0;

  Entry** at = find(provider, package_id, feature_id, option_key);
  if (!value) {
    if (at) {
      Entry* gone = *at;
      *at = gone->next;
      delete gone;
      --g_path_count;
    }
    // Removing a key that was never registered also counts as success.
    return 1;
  }
  if (at) {
    store(&(*at)->value, *value);
    return 1;
  }
  // Only a new key meets the limit; replacing still works with a full list.
  if (g_path_count >= FERROX_MOD_TEXT_PATH_ENTRIES) return 0;
  Entry* e = new (std::nothrow) Entry{};
  if (!e) return 0;
  e->provider = provider;
  std::strcpy(e->package_id, package_id);
  std::strcpy(e->feature_id, feature_id);
  std::strcpy(e->option_key, option_key);
  store(&e->value, *value);
  Entry** tail = &g_paths;
  while (*tail) tail = &(*tail)->next;
  *tail = e;
  ++g_path_count;
  return 1;
}

int ferrox_launcher_get_mod_text_path_v1(const FerroxLauncherCModProvider* provider, const char* package_id,
                                         const char* feature_id, const char* option_key,
                                         FerroxLauncherCModTextPath* out) {
  // Cleared before the checks, so a failed lookup leaves an empty value rather than the caller's
  // old bytes. A null out merely asks whether the key exists.
  if (out) std::memset(out, 0, sizeof *out);
  if (!feature_id) feature_id = "";
  if (!keys_ok(provider, package_id, feature_id, option_key)) return 0;
  Entry** at = find(provider, package_id, feature_id, option_key);
  if (!at) return 0;
  if (out) *out = (*at)->value;
  return 1;
}

void ferrox_launcher_unregister_mod_text_paths(const FerroxLauncherCModProvider* provider) {
  // The link moves on only past a kept entry: after an unlink it already points at the next one,
  // so two neighbours of one provider both go.
  for (Entry** at = &g_paths; *at;) {
    if ((*at)->provider == provider) {
      Entry* gone = *at;
      *at = gone->next;
      delete gone;
      --g_path_count;
    } else {
      at = &(*at)->next;
    }
  }
}

bool launcher_mod_text_path_set(const FerroxLauncherCModProvider* provider, const char* package_id,
                                const char* feature_id, const char* option_key, const char* value) {
  if (!provider || !package_id || !option_key || !value) return false;
  // A value that would not fit the option's field is refused, not cut short.
  if (!shorter_than(value, kValueBytes)) return false;
  if (feature_id && feature_id[0]) {
    if (!provider->option_set) return false;
    return provider->option_set(provider->user, package_id, feature_id, option_key, value) != 0;
  }
  if (!provider->package_option_set) return false;
  return provider->package_option_set(provider->user, package_id, option_key, value) != 0;
}
