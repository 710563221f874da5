// The ROM identity check's rules on small images: size and checksum checks
// and their zero switches, alias rows, titles; and its CRC-32 against zlib's.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/host/game_spec.h"
#include "runtime/host/rom_identity.h"

namespace {

std::string hex8(uint32_t v) {
  // Nine bytes hold the eight digits and the terminating NUL; the zero padding keeps the width
  // fixed, so 0x1 gives 00000001.
  char text[9];
  snprintf(text, sizeof text, "%08X", v);
  return text;
}

TEST(RomIdentity, Crc32IsTheStandardReflectedOne) {
  const char check[] = "123456789";
  // The length of 9 leaves out the literal's terminating NUL, which would change the checksum.
  EXPECT_EQ(rom_identity_crc32(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
  EXPECT_EQ(rom_identity_crc32(nullptr, 0), 0u);
  std::vector<uint8_t> bytes(4096);
  // i * 7 alone repeats every 256 bytes once cut to a byte; adding i >> 8 shifts each block, so
  // byte 0 is 0 while byte 256 is 1.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + (i >> 8));
  EXPECT_EQ(rom_identity_crc32(bytes.data(), bytes.size()), uint32_t(crc32(0L, bytes.data(), uInt(bytes.size()))));
}

struct IdentityCase {
  const char* what;
  const char* title;
  uint32_t rom_size;   // of the descriptor; the image is 64 bytes
  bool primary;        // rom_crc32 = the image's CRC (else another non-zero one, or 0 when crc_zero)
  bool crc_zero;
  int alias_row;       // row of two that carries the image's CRC (-1: none)
  // How many of the two rows the descriptor admits to; with 1, a CRC planted in row 1 has to go
  // unnoticed.
  uint64_t alias_count;
  int passes;
  const char* line;    // expected stderr; "%C" stands for the image's CRC, "%E" for the expected one
};

const IdentityCase kCases[] = {
    {"primary match is silent", "Game", 64, true, false, -1, 2, 1, ""},
    {"size differs", "Game", 65, true, false, -1, 2, 0,
     "ROM identity mismatch for Game: size=64, expected=65. Refusing to execute address-specific ferroxiled code.\n"},
    {"size 0 skips the size check", "Game", 0, true, false, -1, 2, 1, ""},
    {"checksum 0 skips the checksum check", "Game", 64, false, true, -1, 2, 1, ""},
    {"no match", "Game", 64, false, false, -1, 2, 0,
     "ROM identity mismatch for Game: CRC32=%C, expected=%E. Refusing to execute address-specific ferroxiled "
     "code.\n"},
    {"alias row 0", "Game", 64, false, false, 0, 2, 1, "ROM verified: row 0 (CRC32=%C)\n"},
    {"alias row 1", "Game", 64, false, false, 1, 2, 1, "ROM verified: row 1 (CRC32=%C)\n"},
    {"alias beyond the count", "Game", 64, false, false, 1, 1, 0,
     "ROM identity mismatch for Game: CRC32=%C, expected=%E. Refusing to execute address-specific ferroxiled "
     "code.\n"},
    {"aliases need a descriptor size", "Game", 0, false, false, 0, 2, 0,
     "ROM identity mismatch for Game: CRC32=%C, expected=%E. Refusing to execute address-specific ferroxiled "
     "code.\n"},
    {"no title", nullptr, 63, true, false, -1, 2, 0,
     "ROM identity mismatch for game: size=64, expected=63. Refusing to execute address-specific ferroxiled code.\n"},
    {"empty title", "", 64, false, false, -1, 0, 0,
     "ROM identity mismatch for game: CRC32=%C, expected=%E. Refusing to execute address-specific ferroxiled "
     "code.\n"},
};

// Each loop ends because hex8 puts in only hex digits, so no replacement can bring a marker back.
// An empty text stays empty, which makes the silent cases demand no output at all.
std::string expand(std::string text, uint32_t crc, uint32_t expected) {
  for (size_t at; (at = text.find("%C")) != std::string::npos;) text.replace(at, 2, hex8(crc));
  for (size_t at; (at = text.find("%E")) != std::string::npos;) text.replace(at, 2, hex8(expected));
  return text;
}

TEST(RomIdentity, Rules) {
  uint8_t image[64];
  for (int i = 0; i < 64; ++i) image[i] = uint8_t(0xA5 ^ i);
  const uint32_t crc = rom_identity_crc32(image, sizeof image);
  for (const IdentityCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so a CRC planted for one row of the table can't carry over into
    // the next.
    GameRomAlias aliases[2] = {{"row 0", 0x01010101, 0}, {"row 1", 0x02020202, 0}};
    // The test for -1 must come first, as it would index before the array.
    if (c.alias_row >= 0) aliases[c.alias_row].crc32 = crc;
    GameSpec spec{};
    spec.title = c.title;
    spec.rom_size = c.rom_size;
    // primary wins over crc_zero. The XOR with a non-zero constant flips bits, so this value can't
    // equal the image's CRC.
    spec.rom_crc32 = c.primary ? crc : c.crc_zero ? 0 : crc ^ 0x00FF00FFu;
    spec.rom_aliases = aliases;
    spec.rom_alias_count = c.alias_count;
    // Capture spans only the call and ends before the expectations, so the text compared is what
    // the check itself printed.
    testing::internal::CaptureStderr();
    const int passes = rom_identity_check(&spec, image, sizeof image);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(passes, c.passes);
    // The whole text is compared, so an extra or missing line fails too; %E takes the descriptor's
    // CRC as set above.
    EXPECT_EQ(printed, expand(c.line, crc, spec.rom_crc32));
  }
}

}  // namespace
