// SHA-256 against `sha256sum` at the padding's edges (55 bytes: one final
// block; 56: two; 64: a whole block and a padding block), a million bytes and
// mixed byte values.
#include <gtest/gtest.h>

#include <string>

#include "launcher/core/ferroxui_checksums.h"
#include "tests/support/sha256sum.h"

namespace {

std::string digest(const std::string& bytes) {
  uint8_t d[32];
  ferroxui_sha256_compute(bytes.data(), bytes.size(), d);
  return hex_digest(d, 32);
}

TEST(Sha256, EqualsSha256sum) {
  std::string mixed;
  for (int i = 0; i < 1000; ++i) mixed.push_back(char(i * 37 + 11));
  const std::string cases[] = {"", "abc", std::string(55, 'x'), std::string(56, 'x'), std::string(63, 'y'),
                               std::string(64, 'z'), std::string(65, 'z'), std::string(1000000, 'a'), mixed};
  for (const std::string& c : cases) EXPECT_EQ(digest(c), sha256sum_bytes(c)) << c.size() << " bytes";
  EXPECT_EQ(digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  uint8_t d[32];
  ferroxui_sha256_compute(nullptr, 0, d);
  EXPECT_EQ(hex_digest(d, 32), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
