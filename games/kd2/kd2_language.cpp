// Game 2's language record over its span table (kd2_language_spans.cpp,
// empty here).
#include "games/kd2/kd2_internal.h"
#include "games/kd2/kd2_language_spans.h"
#include "runtime/generated/step_modules.h"

namespace {

// Variant 0 is the image the step code was translated from, variant 1 the
// English image the descriptor's alias row accepts.
LanguageImage make_image(void) {
  LanguageImage image = {};
  image.image_size = kd2::ROM_SIZE;
  image.variant_count = 2;
  image.variant_crc32[0] = kd2step_module.rom_crc;
  image.variant_crc32[1] = kd2_english_crc32;
  image.spans = kd2_language_spans;
  image.span_count = kd2_language_span_count;
  return image;
}

}  // namespace

const LanguageImage kd2_language_image = make_image();
