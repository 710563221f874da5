// Language patch: identify, guard every span, write, prove, restore.
#include "games/common/language_patch.h"

#include <cstdio>
#include <cstring>

#include "runtime/host/rom_identity.h"

namespace {

// Returns 0 so that a caller can report and leave in one statement. snprintf cuts the text and
// still ends it with a null: a size of 8 keeps "Invalid".
int fail(char* message, uint64_t message_size, const char* text) {
  if (message && message_size) snprintf(message, size_t(message_size), "%s", text);
  return 0;
}

// Checks nothing itself: the caller must already have proved every span's range and its bytes for
// this variant.
void write_variant(uint8_t* image, const LanguageImage* record, uint32_t variant) {
  for (uint64_t i = 0; i < record->span_count; ++i) {
    const LanguageSpan& span = record->spans[i];
    memcpy(image + span.offset, span.bytes[variant], size_t(span.length));
  }
}

}  // namespace

// One CRC-32 in the program: the ROM identity check's.
uint32_t vask_language_crc(const uint8_t* bytes, uint64_t length) {
  // With no length the pointer is not touched, so it may be null.
  return length ? rom_identity_crc32(bytes, size_t(length)) : 0;
}

int vask_language_apply(uint8_t* image, uint64_t length, const LanguageImage* record, int english, char* message,
                        uint64_t message_size) {
  if (message && message_size) message[0] = '\0';
  // The null tests come first because the later ones read the record. A count of at least 2 makes
  // both targets, 0 and 1, valid indexes, and the upper limit keeps the CRC search inside its
  // array.
  if (!record || !image || length != record->image_size || record->variant_count < LANGUAGE_VARIANTS_MIN ||
      record->variant_count > LANGUAGE_VARIANTS_MAX || (record->span_count && !record->spans))
    return fail(message, message_size, "Invalid language image layout");

  const uint32_t crc = vask_language_crc(image, length);
  uint32_t source = 0;
  while (source < record->variant_count && record->variant_crc32[source] != crc) ++source;
  if (source == record->variant_count) return fail(message, message_size, "Unrecognized language image CRC");
  const uint32_t target = english ? 1 : 0;

  // Nothing is written until every span has been proved.
  uint64_t previous_end = 0;
  for (uint64_t i = 0; i < record->span_count; ++i) {
    const LanguageSpan& span = record->spans[i];
    // Testing the offset first keeps the subtraction from wrapping: in a 100-byte image, offset 90
    // with length 20 fails because 20 exceeds 10.
    if (span.length == 0 || span.offset < previous_end || span.offset > length || span.length > length - span.offset ||
        !span.bytes[source] || !span.bytes[target])
      return fail(message, message_size, "Invalid language span");
    if (memcmp(image + span.offset, span.bytes[source], size_t(span.length)) != 0)
      return fail(message, message_size, "Language source byte guard failed");
    previous_end = span.offset + span.length;
  }

  // If source and target are the same variant, this rewrites identical bytes and the CRC still
  // matches.
  write_variant(image, record, target);
  if (vask_language_crc(image, length) == record->variant_crc32[target]) return 1;
  // The guard proved that the spans held exactly these bytes, so writing them again restores the
  // image without a backup copy.
  write_variant(image, record, source);
  return fail(message, message_size, "Language target CRC failed; original restored");
}
