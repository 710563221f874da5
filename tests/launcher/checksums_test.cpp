// CRC-32, SHA-1 and SHA-256 against the published vectors and against
// Debian's own tools (sha1sum, sha256sum, Python's zlib.crc32) on the same
// bytes, at the lengths around the 64-byte block and its padding edges.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>

#include "launcher/core/ferroxui_checksums.h"
#include "tests/support/digest_tools.h"

namespace {

// The text buffer holds 40 hex digits and the terminator that the hex helper has to write, since
// returning the array builds a std::string that reads up to it.
std::string sha1_text(const std::string& bytes) {
  uint8_t d[20];
  char text[41];
  ferroxui_sha1_compute(bytes.data(), bytes.size(), d);
  ferroxui_sha1_hex(d, text);
  return text;
}

// Spells the hex here, high half of each byte first, so 0xba becomes 'b' then 'a', matching the
// order the published digests are written in.
std::string sha256_text(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  uint8_t d[32];
  ferroxui_sha256_compute(bytes.data(), bytes.size(), d);
  std::string out;
  for (uint8_t b : d) out += {kDigits[b >> 4], kDigits[b & 15]};
  return out;
}

// The width of eight keeps leading zeros, which a plain %x would drop and so break the comparison;
// the ninth byte is the terminator.
std::string crc_text(const std::string& bytes) {
  char text[9];
  snprintf(text, sizeof text, "%08x", ferroxui_crc32_compute(bytes.data(), bytes.size()));
  return text;
}

TEST(Checksums, PublishedVectors) {
  // 56 bytes: the 0x80 marker and the 8-byte length no longer fit beside them in 64, so the
  // padding runs into a second block.
  const std::string m448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  // Exactly 15625 blocks of 64 bytes, so the padding fills a block of its own.
  const std::string million(1000000, 'a');
  struct Case {
    std::string message, sha1, sha256;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {m448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sha1_text(c.message), c.sha1) << c.message.size() << " bytes";
    EXPECT_EQ(sha256_text(c.message), c.sha256) << c.message.size() << " bytes";
  }
  EXPECT_EQ(crc_text("123456789"), "cbf43926");
  // An empty std::string still hands over a valid pointer, so a null one with length zero is tried
  // separately.
  EXPECT_EQ(ferroxui_crc32_compute(nullptr, 0), 0u);
  uint8_t d[20];
  ferroxui_sha1_compute(nullptr, 0, d);
  char text[41];
  ferroxui_sha1_hex(d, text);
  EXPECT_STREQ(text, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Checksums, EqualDebiansToolsAtTheBlockEdges) {
  // The fixed seed gives the same bytes on every run, so a failing length can be repeated.
  std::mt19937 rng(20261219);
  // 55 + 1 marker byte + 8 length bytes fill one block exactly, and 119 + 9 = 128 fill two; 56 and
  // 120 are the first lengths that spill over.
  for (size_t length : {size_t(0), size_t(1), size_t(55), size_t(56), size_t(63), size_t(64), size_t(65),
                        size_t(119), size_t(120), size_t(4) << 20}) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = char(rng());
    EXPECT_EQ(sha1_text(bytes), sha1sum_of(bytes)) << length << " bytes";
    EXPECT_EQ(sha256_text(bytes), sha256sum_of(bytes)) << length << " bytes";
    EXPECT_EQ(crc_text(bytes), python_crc32_of(bytes)) << length << " bytes";
  }
}

// The table is filled before any thread can ask; two threads then agree.
TEST(Checksums, TwoThreadsAgreeOnCrcs) {
  std::string bytes(1 << 16, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131 + 7);
  const uint32_t expected = ferroxui_crc32_compute(bytes.data(), bytes.size());
  uint32_t results[2] = {};
  // Each thread writes only its own slot, so no lock is needed, and the results are read only
  // after both joins.
  auto work = [&](int slot) {
    uint32_t r = 0;
    for (int i = 0; i < 50; ++i) r = ferroxui_crc32_compute(bytes.data(), bytes.size());
    results[slot] = r;
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  EXPECT_EQ(results[0], expected);
  EXPECT_EQ(results[1], expected);
}

}  // namespace
