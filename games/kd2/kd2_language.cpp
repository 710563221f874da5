// Game 2's language record.
//
// The span table and its two payloads are game text: the Japanese bytes are
// the player's own image, the English ones a translation made from it.
// Neither is kept in this repository, so the record has no spans and English
// is out of reach: the entry tries no patch and the image runs in its own
// language, which the language store takes as the choice. Should a span
// table come, the Japanese payload is cut from the player's image at build
// time into the build tree, never committed.
#include "games/kd2/kd2_internal.h"
#include "runtime/generated/step_modules.h"

namespace {

// None is kept (above).
constexpr const LanguageSpan* kSpans = nullptr;
constexpr uint64_t kSpanCount = 0;

// Variant 0 is the image the step code was translated from, variant 1 the
// English image the descriptor's alias row accepts.
LanguageImage make_image(void) {
  LanguageImage image = {};
  image.image_size = kd2::ROM_SIZE;
  image.variant_count = 2;
  image.variant_crc32[0] = kd2step_module.rom_crc;
  image.variant_crc32[1] = kd2_english_crc32;
  image.spans = kSpans;
  image.span_count = kSpanCount;
  return image;
}

}  // namespace

const LanguageImage kd2_language_image = make_image();

int kd2_language_has_spans(void) { return kSpanCount != 0 ? 1 : 0; }
