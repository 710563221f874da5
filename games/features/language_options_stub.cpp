// Stand-in until the language option module lands: no choice file is read;
// the Japanese original unless "vask.english" is set to non-zero.
#include "games/features/language_options_stub.h"

#include <cstring>

namespace {
int s_english;
}  // namespace

void vask_language_settings_load(const char*) {}

int vask_language_english(void) { return s_english; }

void vask_language_started(void) {}

int vask_language_runtime_set(const char* key, int32_t value) {
  if (!key || strcmp(key, "vask.english") != 0) return 0;
  s_english = value != 0 ? 1 : 0;
  return 1;
}
