// Game 1's language record.
//
// The span table and its payloads are game text: the bytes every revision of
// the image holds in its text spans. None is kept in this repository, so the
// record has no spans and the entry tries no patch: the image runs in its own
// language (English only for variant 1's image). Of the six variants' CRC-32s
// only the two the build's images give are known: variant 2 (the translated
// image) and variant 0 (the Japanese original, when configured); English
// (variant 1) and the three further revisions are out of reach.
#include "games/kd1/kd1_internal.h"
#include "runtime/generated/step_modules.h"

namespace {

// None is kept (above).
constexpr const LanguageSpan* kSpans = nullptr;
constexpr uint64_t kSpanCount = 0;

LanguageImage make_image(void) {
  LanguageImage image = {};
  image.image_size = kd1::ROM_SIZE;
  image.variant_count = kd1::LANGUAGE_VARIANTS;
  image.variant_crc32[0] = kd1jp_module.rom_crc;
  image.variant_crc32[2] = kd1step_module.rom_crc;
  image.spans = kSpans;
  image.span_count = kSpanCount;
  return image;
}

}  // namespace

const LanguageImage kd1_language_image = make_image();

int kd1_language_has_spans(void) { return kSpanCount != 0 ? 1 : 0; }
