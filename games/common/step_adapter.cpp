// The step adapters' shared part beyond the retire step (runtime/cpu/
// glue_retire.h): the entry's language patch.
#include "games/common/step_adapter.h"

#include <cstdio>
#include <cstdlib>

#include "games/features/language_options.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/machine/machine.h"

namespace vask {
namespace {

enum : uint32_t {
  LANGUAGE_MESSAGE = 160,
};

}  // namespace

// ---- Language patch -----------------------------------------------------------

int patch_language(uint64_t size, const LanguageImage* record, int english) {
  // Without spans nothing can be rewritten: the image keeps its own
  // language, which becomes the choice; no patch is tried.
  if (record->span_count == 0) {
    const uint32_t english_crc = record->variant_crc32[1];
    const int english_image = english_crc != 0 && vask_language_crc(g_rom, size) == english_crc;
    vask_language_untranslated(english_image);
    return english_image;
  }
  char message[LANGUAGE_MESSAGE];
  if (vask_language_apply(g_rom, size, record, english, message, sizeof message)) return english ? 1 : 0;
  fprintf(stderr, "[language] %s\n", message);
  const uint32_t english_crc = record->variant_crc32[1];
  return english_crc != 0 && vask_language_crc(g_rom, size) == english_crc ? 1 : 0;
}

}  // namespace vask
