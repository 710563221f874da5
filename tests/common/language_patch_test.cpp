// The language patch on synthetic 64 KiB images: three revisions (variant 0,
// variant 1 with every span replaced, a variant-2 revision with other span
// bytes) and a record over three spans, two of them touching; CRCs by zlib.
// One table of cases: each starting image, language and fault in the record,
// with the result, message and image afterwards.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "games/common/language_patch.h"

namespace {

// Images are 0x10000 bytes, so valid offsets run from 0 to 0xFFFF.
constexpr uint64_t kSize = 0x10000;

struct SpanAt {
  uint64_t offset, length;
};
// In ascending order, as the record needs them. The first ends at 0x0100 + 16 = 0x0110, exactly
// where the second starts: touching is allowed, while one shared byte is refused (see
// OverlappingSpan).
constexpr SpanAt kSpans[] = {{0x0100, 16}, {0x0110, 8}, {0xF000, 32}};
constexpr size_t kSpanCount = sizeof kSpans / sizeof kSpans[0];

// Expected CRCs come from zlib and not from vask_language_crc, so an error in the latter cannot
// cancel itself out.
uint32_t zlib_crc(const std::vector<uint8_t>& bytes) { return uint32_t(crc32(0L, bytes.data(), uInt(bytes.size()))); }

// The three revisions, their span bytes and a record over them.
struct Fixture {
  std::vector<uint8_t> variant[3];
  // Copies of the span bytes, apart from the images, so a fault can alter what the record claims
  // without altering the image or its CRC.
  std::vector<uint8_t> payload[3][kSpanCount];
  LanguageSpan spans[kSpanCount];
  // Points into this object's own spans array, whose entries point into payload. Use a Fixture
  // where it was built: the record in a copy would still refer to the original's spans.
  LanguageImage record;

  Fixture() {
    variant[0].resize(kSize);
    // A fixed seed makes the image the same on each run. The 32-bit product wraps by design, and
    // bits 16 to 23 become the byte: the first one is 0xDC.
    uint32_t x = 12345;
    for (uint8_t& b : variant[0]) {
      x = x * 1103515245u + 12345u;
      b = uint8_t(x >> 16);
    }
    // Copied after the fill and before the span edits, so the three revisions agree everywhere
    // outside the spans.
    variant[1] = variant[0];
    variant[2] = variant[0];
    for (size_t s = 0; s < kSpanCount; ++s) {
      for (uint64_t i = 0; i < kSpans[s].length; ++i) {
        // Each span starts at another letter: span 0 at 'A', span 1 at 'H', span 2 at 'O',
        // wrapping to 'A' at i = 12.
        variant[1][kSpans[s].offset + i] = uint8_t('A' + (s * 7 + i) % 26);
        // XOR with a nonzero constant makes every span byte differ from variant 0.
        variant[2][kSpans[s].offset + i] ^= 0x5A;
      }
      for (int v = 0; v < 3; ++v)
        payload[v][s].assign(variant[v].begin() + long(kSpans[s].offset),
                             variant[v].begin() + long(kSpans[s].offset + kSpans[s].length));
    }
    record = {};
    record.image_size = kSize;
    record.variant_count = 3;
    // Taken after the loop above, when all spans of all variants hold their final bytes.
    for (int v = 0; v < 3; ++v) record.variant_crc32[v] = zlib_crc(variant[v]);
    for (size_t s = 0; s < kSpanCount; ++s) {
      spans[s] = {};
      spans[s].offset = kSpans[s].offset;
      spans[s].length = kSpans[s].length;
      for (int v = 0; v < 3; ++v) spans[s].bytes[v] = payload[v][s].data();
    }
    record.spans = spans;
    record.span_count = kSpanCount;
  }
};

struct Case {
  const char* name;
  int start;      // the revision the image starts as
  int english;
  // Lambdas without captures convert to this plain pointer. The fault may alter the record, the
  // bytes behind it or the image, and runs before the call under test.
  void (*fault)(Fixture& f, std::vector<uint8_t>& image);  // null: none
  const char* message;  // null: success
  int end;              // the revision the image must equal afterwards; -1: as it started
};

// The span faults sit on the edges. Offset 0x0117 is the last byte of the second span, which ends
// at 0x0118. Offset kSize - 31 = 0xFFE1 plus 32 gives 0x10001, one byte past the image. A length
// of all ones added to 0xF000 wraps to 0xEFFF, which would look in range if only the sum were
// compared.
const Case kCases[] = {
    {"UntranslatedStaysUntranslated", 0, 0, nullptr, nullptr, 0},
    {"UntranslatedToEnglish", 0, 1, nullptr, nullptr, 1},
    {"EnglishBackToUntranslated", 1, 0, nullptr, nullptr, 0},
    {"EnglishStaysEnglish", 1, 1, nullptr, nullptr, 1},
    {"RevisionToUntranslated", 2, 0, nullptr, nullptr, 0},
    {"RevisionToEnglish", 2, 1, nullptr, nullptr, 1},
    {"AByteChangedOutsideTheSpans", 0, 1, [](Fixture&, std::vector<uint8_t>& image) { image[0x8000] ^= 1; },
     "Unrecognized language image CRC", -1},
    {"WrongTargetCrcRestores", 0, 1, [](Fixture& f, std::vector<uint8_t>&) { f.record.variant_crc32[1] ^= 1; },
     "Language target CRC failed; original restored", -1},
    {"WrongTargetCrcRestoresARevision", 2, 0,
     [](Fixture& f, std::vector<uint8_t>&) { f.record.variant_crc32[0] ^= 1; },
     "Language target CRC failed; original restored", -1},
    // A table built for another revision of the same CRC-32.
    {"SpanBytesOfAnotherRevision", 0, 1, [](Fixture& f, std::vector<uint8_t>&) { f.payload[0][2][31] ^= 1; },
     "Language source byte guard failed", -1},
    {"ZeroLengthSpan", 0, 1, [](Fixture& f, std::vector<uint8_t>&) { f.spans[2].length = 0; },
     "Invalid language span", -1},
    // The first two spans are fine and would be written: nothing is before all are proved.
    {"OverlappingSpan", 0, 1, [](Fixture& f, std::vector<uint8_t>&) { f.spans[2].offset = 0x0117; },
     "Invalid language span", -1},
    {"SpanOutOfOrder", 0, 1, [](Fixture& f, std::vector<uint8_t>&) { f.spans[2].offset = 0x0080; },
     "Invalid language span", -1},
    {"SpanPastTheImage", 0, 1, [](Fixture& f, std::vector<uint8_t>&) { f.spans[2].offset = kSize - 31; },
     "Invalid language span", -1},
    {"SpanLengthWrapsAround", 0, 1, [](Fixture& f, std::vector<uint8_t>&) { f.spans[2].length = ~uint64_t(0); },
     "Invalid language span", -1},
    {"TargetBytesMissing", 0, 1, [](Fixture& f, std::vector<uint8_t>&) { f.spans[2].bytes[1] = nullptr; },
     "Invalid language span", -1},
    {"SourceBytesMissing", 2, 0, [](Fixture& f, std::vector<uint8_t>&) { f.spans[1].bytes[2] = nullptr; },
     "Invalid language span", -1},
    {"ImageOfAnotherSize", 0, 1, [](Fixture&, std::vector<uint8_t>& image) { image.push_back(0); },
     "Invalid language image layout", -1},
    {"OneVariant", 0, 0, [](Fixture& f, std::vector<uint8_t>&) { f.record.variant_count = 1; },
     "Invalid language image layout", -1},
    {"NineVariants", 0, 0, [](Fixture& f, std::vector<uint8_t>&) { f.record.variant_count = 9; },
     "Invalid language image layout", -1},
    {"SpansMissing", 0, 0, [](Fixture& f, std::vector<uint8_t>&) { f.record.spans = nullptr; },
     "Invalid language image layout", -1},
};

class LanguagePatch : public ::testing::TestWithParam<Case> {};

TEST_P(LanguagePatch, Apply) {
  const Case& c = GetParam();
  // Built anew for each case, so a fault cannot leak into the next one.
  Fixture f;
  std::vector<uint8_t> image = f.variant[c.start];
  if (c.fault) c.fault(f, image);
  // Taken after the fault: a refused call must leave the image as it was handed over, including a
  // byte the fault changed or appended.
  const std::vector<uint8_t> before = image;
  char message[160];
  // Success must clear the message, so the buffer starts with text that would show if it were left
  // alone.
  strcpy(message, "stale");
  // The vector's own size is passed, not kSize, so the appended byte of ImageOfAnotherSize reaches
  // the layout check.
  const int ok = vask_language_apply(image.data(), image.size(), &f.record, c.english, message, sizeof message);
  EXPECT_EQ(ok, c.message ? 0 : 1);
  EXPECT_STREQ(message, c.message ? c.message : "");
  if (c.end < 0) {
    EXPECT_TRUE(image == before) << "the image changed";
  } else {
    EXPECT_TRUE(image == f.variant[c.end]) << "not variant " << c.end;
    EXPECT_EQ(zlib_crc(image), f.record.variant_crc32[c.end]);
  }
}

// Google Test needs these names unique and made of letters, digits and underscores, which binds
// the name field of every new row.
INSTANTIATE_TEST_SUITE_P(Cases, LanguagePatch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(LanguagePatchMessage, CutToTheBufferOrSilent) {
  Fixture f;
  std::vector<uint8_t> image = f.variant[0];
  // A byte outside the spans gives an unknown CRC, so each call with this image and record fails
  // with the same long message.
  image[0x8000] ^= 1;
  const std::vector<uint8_t> before = image;

  // Room for ten characters and the terminator. The fill with 'x' leaves no zero byte that could
  // pass for one.
  char small[11];
  memset(small, 'x', sizeof small);
  EXPECT_EQ(vask_language_apply(image.data(), image.size(), &f.record, 1, small, sizeof small), 0);
  EXPECT_STREQ(small, "Unrecogniz");

  char one = 'x';
  EXPECT_EQ(vask_language_apply(image.data(), image.size(), &f.record, 1, &one, 1), 0);
  EXPECT_EQ(one, '\0');

  // A size of 0 leaves the buffer alone; no buffer at all is silent.
  char untouched = 'x';
  EXPECT_EQ(vask_language_apply(image.data(), image.size(), &f.record, 1, &untouched, 0), 0);
  EXPECT_EQ(untouched, 'x');
  EXPECT_EQ(vask_language_apply(image.data(), image.size(), &f.record, 1, nullptr, 160), 0);
  // One comparison covers the four refused calls above.
  EXPECT_TRUE(image == before);

  char message[160];
  EXPECT_EQ(vask_language_apply(image.data(), image.size(), nullptr, 1, message, sizeof message), 0);
  EXPECT_STREQ(message, "Invalid language image layout");
  EXPECT_EQ(vask_language_apply(nullptr, image.size(), &f.record, 1, message, sizeof message), 0);
  EXPECT_STREQ(message, "Invalid language image layout");
}

// A record without spans: only the variant the image already is can be reached.
TEST(LanguagePatchMessage, NoSpansReachOnlyTheImagesOwnVariant) {
  Fixture f;
  // A null span pointer is accepted here because the count is 0 too; SpansMissing keeps the count
  // at 3 and is refused.
  f.record.spans = nullptr;
  f.record.span_count = 0;
  std::vector<uint8_t> image = f.variant[0];
  char message[160];
  EXPECT_EQ(vask_language_apply(image.data(), image.size(), &f.record, 0, message, sizeof message), 1);
  // With nothing to write the image keeps variant 0's CRC, which cannot match variant 1's, so the
  // target check fails.
  EXPECT_EQ(vask_language_apply(image.data(), image.size(), &f.record, 1, message, sizeof message), 0);
  EXPECT_STREQ(message, "Language target CRC failed; original restored");
  EXPECT_TRUE(image == f.variant[0]);
}

TEST(LanguageCrc, CheckValue) {
  // 0xCBF43926 is the well-known CRC-32 check value for these nine digits.
  EXPECT_EQ(vask_language_crc(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);
  EXPECT_EQ(vask_language_crc(nullptr, 0), 0u);
  Fixture f;
  EXPECT_EQ(vask_language_crc(f.variant[2].data(), kSize), zlib_crc(f.variant[2]));
}

}  // namespace
