// Language patch of a ROM image in memory: a table of byte spans with the
// bytes each known revision of the image holds there. The image's revision is
// found by its CRC-32, every span is proved to hold that revision's bytes
// before anything is written, the wanted language's bytes are written, and
// the result is proved by the CRC-32 of the whole image (the previous bytes
// are put back when that proof fails). Shared by both game programs; each
// carries its own constant LanguageImage.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t {
  LANGUAGE_VARIANTS_MAX = 8,
  LANGUAGE_VARIANTS_MIN = 2,
};

// One patched range.
struct LanguageSpan {
  uint64_t offset;  // byte offset in the image
  uint64_t length;  // byte count, at least 1
  // Per variant, the span's bytes as that revision holds them (length bytes
  // each); null for variants beyond the image's count.
  const uint8_t* bytes[LANGUAGE_VARIANTS_MAX];
};

// One game's record. Variant 0 is the untranslated (Japanese) image, variant
// 1 the English one, variants 2 and up further accepted source revisions.
// Spans ascend by offset, none overlapping the one before (touching is
// allowed), each inside the image.
struct LanguageImage {
  uint64_t image_size;                           // exact size of the image
  uint32_t variant_count;                        // 2..8
  uint32_t variant_crc32[LANGUAGE_VARIANTS_MAX]; // whole-image CRC-32 of each variant
  const LanguageSpan* spans;                     // null only when span_count is 0
  uint64_t span_count;
};

// Patches image in place to variant 1 (english non-zero) or variant 0 from
// whichever variant it is. 1 on success. 0 on failure with one of these in
// message, cut to message_size ("" first whenever a buffer with a non-zero
// size is given; no buffer: silent):
//   "Invalid language image layout"      record or image missing, wrong size,
//                                        count outside 2..8, spans missing
//   "Unrecognized language image CRC"    the image is no known variant
//   "Invalid language span"              empty, out of order, overlapping or
//                                        outside, source or target bytes missing
//   "Language source byte guard failed"  a span holds other bytes than the
//                                        source variant's
//   "Language target CRC failed; original restored"
// The image is unchanged after each failure (after the last one: restored).
int vask_language_apply(uint8_t* image, uint64_t length, const LanguageImage* record, int english, char* message,
                        uint64_t message_size);

// CRC-32 as in zlib (reflected polynomial $EDB88320, initial value and final
// complement $FFFFFFFF) of length bytes; 0 for none.
uint32_t vask_language_crc(const uint8_t* bytes, uint64_t length);
