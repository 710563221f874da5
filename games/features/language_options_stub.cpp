// Stand-in until the language option module lands: no choice file is read
// and no virtual package is added; the Japanese original unless
// "vask.english" is set to non-zero. The controller layout keys go to the
// controller profiles.
#include "games/features/language_options_stub.h"

#include <cstring>

#include "runtime/host/controller_profiles.h"

namespace {

int s_english;

int controller_key(const char* key) {
  return strcmp(key, "controls.p1_profile") == 0 || strcmp(key, "controls.p2_profile") == 0;
}

}  // namespace

void vask_language_settings_load(const char*) {}

int vask_language_english(void) { return s_english; }

void vask_language_started(void) {}

int vask_language_runtime_get(const char* key, int32_t* value) {
  if (!key || !value) return 0;
  if (controller_key(key)) return vask_controller_get(key, value);
  if (strcmp(key, "vask.english") != 0) return 0;
  *value = s_english;
  return 1;
}

// A controller key is the store's even when the choice cannot be stored
// (no controller, no file): the choice then stays as it was.
int vask_language_runtime_set(const char* key, int32_t value) {
  if (!key) return 0;
  if (controller_key(key)) {
    vask_controller_set(key, value);
    return 1;
  }
  if (strcmp(key, "vask.english") != 0) return 0;
  s_english = value != 0 ? 1 : 0;
  return 1;
}

const FerroxLauncherCModProvider* vask_language_mods(const FerroxLauncherCModProvider* provider) { return provider; }
