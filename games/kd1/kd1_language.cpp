// Game 1's language record over its span table (kd1_language_spans.cpp,
// empty here). Of the six variants' CRC-32s only the two the build's images
// give are known: variant 2 (the translated image) and variant 0 (the
// Japanese original, when configured); English (variant 1) and the three
// further revisions are out of reach.
#include "games/kd1/kd1_internal.h"
#include "games/kd1/kd1_language_spans.h"
#include "runtime/generated/step_modules.h"

namespace {

LanguageImage make_image(void) {
  LanguageImage image = {};
  image.image_size = kd1::ROM_SIZE;
  image.variant_count = kd1::LANGUAGE_VARIANTS;
  image.variant_crc32[0] = kd1jp_module.rom_crc;
  image.variant_crc32[2] = kd1step_module.rom_crc;
  image.spans = kd1_language_spans;
  image.span_count = kd1_language_span_count;
  return image;
}

}  // namespace

const LanguageImage kd1_language_image = make_image();
