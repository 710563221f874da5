// ROM image reads (array and callback forms) and the ROM file loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "runtime/machine/rom_image.h"

namespace {

// The image borrows the vector's storage, so the vector must outlive it and must not be resized
// while it is in use. Value-initialising first leaves fetch null, which selects the array form of
// the reads.
RomImage view(const std::vector<uint8_t>& bytes) {
  RomImage r{};
  r.data = bytes.data();
  r.size = (uint32_t)bytes.size();
  return r;
}

std::string temp_path(const char* name) {
  // The process id keeps test processes that run at the same time from overwriting each other's
  // files.
  return ::testing::TempDir() + "rom_image_test_" + std::to_string(getpid()) + "_" + name;
}

// ASSERT macros return from the function they stand in, so a failure here ends this helper and
// marks the test failed, but the calling test carries on.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) {
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  fclose(f);
}

// A header-sized image with "SEGA" at $100, or without it.
std::vector<uint8_t> cart(size_t size, bool magic = true) {
  std::vector<uint8_t> b(size, 0);
  // The magic needs bytes 0x100 to 0x103, so a size below 0x104 yields plain zeros even when magic
  // is true.
  if (magic && size >= 0x104) memcpy(&b[0x100], "SEGA", 4);
  return b;
}

// Runs rom_parse with standard error captured.
int parse_quiet(const std::string& path, RomImage* img, std::string* err) {
  ::testing::internal::CaptureStderr();
  int ok = rom_parse(path.c_str(), img);
  *err = ::testing::internal::GetCapturedStderr();
  return ok;
}

uint16_t reference_checksum(const std::vector<uint8_t>& b) {
  uint32_t sum = 0;
  // Writing the bound as i + 1 < size drops a trailing odd byte and avoids the unsigned wrap that
  // size - 1 would give on an empty vector. With 513 bytes, i starts at 512 and 513 < 513 fails,
  // so the sum stays 0.
  for (size_t i = 0x200; i + 1 < b.size(); i += 2) sum += (uint32_t)(b[i] << 8 | b[i + 1]);
  return (uint16_t)sum;
}

}  // namespace

TEST(RomRead, ArrayReadsAndTheirOutOfRangeValue) {
  const std::vector<uint8_t> six = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  const std::vector<uint8_t> four = {0xDE, 0xAD, 0xBE, 0xEF};
  RomImage a = view(six), b = view(four);
  struct Case {
    const RomImage* img;
    int width;
    uint32_t address;
    // Kept at 32 bits so that the out-of-range value 0xFFFFFFFF stays distinct from 0xFF or 0xFFFF
    // read as data. A 32-bit read has no such spare value.
    uint32_t want;
  } cases[] = {
      {&a, 8, 0, 0x12},          {&a, 8, 5, 0xBC},
      {&a, 8, 6, 0xFFFFFFFF},    {&a, 16, 4, 0x9ABC},        // size - 2: last word
      {&a, 16, 5, 0xFFFFFFFF},   {&a, 16, 1, 0x3456},        // odd addresses are fine
      {&a, 32, 2, 0x56789ABC},   {&a, 32, 3, 0xFFFFFFFF},
      {&b, 32, 0, 0xDEADBEEF},   {&b, 32, 1, 0xFFFFFFFF},    // 4-byte image
      {&a, 8, 0xFFFFFFFF, 0xFFFFFFFF},                       // end checks must not wrap
      {&a, 16, 0xFFFFFFFF, 0xFFFFFFFF},
      {&a, 32, 0xFFFFFFFE, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    uint32_t got = c.width == 8 ? rom_read8(c.img, c.address)
                   : c.width == 16 ? rom_read16(c.img, c.address)
                                   : rom_read32(c.img, c.address);
    EXPECT_EQ(got, c.want) << "read" << c.width << " at " << c.address;
  }
  // With size 0, an unsigned size - 2 would wrap to 0xFFFFFFFE and let address 0 through, so this
  // case pins down the form of the end check.
  RomImage empty{};
  EXPECT_EQ(rom_read16(&empty, 0), 0xFFFFFFFFu);
  EXPECT_EQ(rom_read32(nullptr, 0), 0xFFFFFFFFu);
}

namespace {
struct FetchLog {
  std::vector<uint32_t> addresses;
};
// Neighbouring addresses give bytes that differ by 7, so a swapped byte order shows in the result.
// Addresses 0x10 and 0x11 give 0x71 and 0x78, hence the word 0x7178.
uint8_t logged_fetch(uint32_t address, void* user) {
  static_cast<FetchLog*>(user)->addresses.push_back(address);
  return (uint8_t)(address * 7 + 1);
}
}  // namespace

TEST(RomRead, CallbackReplacesTheArrayAndFetchesInAddressOrder) {
  const std::vector<uint8_t> tiny = {0xAA};
  FetchLog log;
  RomImage r = view(tiny);  // size 1: without the callback everything below would be out of range
  r.fetch = logged_fetch;
  r.user = &log;
  EXPECT_EQ(rom_read8(&r, 0x100), (uint32_t)(uint8_t)(0x100 * 7 + 1));
  EXPECT_EQ(rom_read16(&r, 0x10), (uint32_t)((uint8_t)(0x10 * 7 + 1) << 8 | (uint8_t)(0x11 * 7 + 1)));
  uint32_t want32 = 0;
  // Builds the value big-endian, lowest address first: 0xE1, 0xE8, 0xEF, 0xF6 become 0xE1E8EFF6.
  for (uint32_t i = 0; i < 4; ++i) want32 = want32 << 8 | (uint8_t)((0x20 + i) * 7 + 1);
  EXPECT_EQ(rom_read32(&r, 0x20), want32);
  // The log spans all three reads, so comparing it whole also catches extra or repeated fetches.
  std::vector<uint32_t> order = {0x100, 0x10, 0x11, 0x20, 0x21, 0x22, 0x23};
  EXPECT_EQ(log.addresses, order);
}

TEST(RomParse, RefusesBadFilesWithTheirMessages) {
  std::string dir = ::testing::TempDir();
  std::string missing = temp_path("missing.bin");
  std::string empty = temp_path("empty.bin"), small = temp_path("small.bin");
  std::string nomagic = temp_path("nomagic.bin"), large = temp_path("large.bin");
  write_file(empty, {});
  // One byte under the 512-byte minimum, with the magic in place, so only the size can cause the
  // refusal.
  write_file(small, cart(511));
  write_file(nomagic, cart(1024, false));
  {
    // Sparse: one byte past the limit costs no disk space.
    write_file(large, cart(1024));
    ASSERT_EQ(truncate(large.c_str(), ROM_MAX_SIZE + 1), 0);
  }
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {missing, "rom_parser: cannot open " + missing + "\n"},
      {empty, "rom_parser: file too small (0 bytes)\n"},
      {small, "rom_parser: file too small (511 bytes)\n"},
      {large, "rom_parser: ROM too large (8388609 bytes, max 8388608)\n"},
      {nomagic,
       "rom_parser: no SEGA magic at $100 - not a Genesis ROM\n"
       "rom_parser: refusing to generate code from '" + nomagic +
           "' (1024 bytes). If this file was downloaded, verify it is the raw ROM and not an "
           "HTML/error page saved as a .bin file.\n"},
      {dir, "rom_parser: read failed\n"},  // a directory opens but cannot be read
  };
  for (const Case& c : cases) {
    RomImage img;
    memset(&img, 0x5A, sizeof img);  // the loader must not leave stale contents
    std::string err;
    EXPECT_EQ(parse_quiet(c.path, &img, &err), 0) << c.path;
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(img.data, nullptr);
    EXPECT_EQ(img.size, 0u);
  }
  for (const std::string& p : {empty, small, nomagic, large}) std::remove(p.c_str());
}

TEST(RomParse, ReadsTheHeaderFields) {
  std::vector<uint8_t> b = cart(0x300);
  // Two big-endian longs: the initial stack pointer 0x00FFFE00, then the initial program counter
  // 0x00000200.
  const uint8_t ssp_pc[8] = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x00};
  memcpy(&b[0], ssp_pc, 8);
  memset(&b[0x120], ' ', 48);
  memcpy(&b[0x120], "KID  DOMESTIC", 13);  // inner blanks stay
  memset(&b[0x150], ' ', 48);               // all blanks: empty string
  memcpy(&b[0x1F0], "JUE", 3);
  // The stored checksum need not match the data: the bytes filled in below sum to 0xC000, not
  // 0xABCD, and the load must still succeed.
  b[0x18E] = 0xAB;
  b[0x18F] = 0xCD;
  for (size_t i = 0x200; i < b.size(); ++i) b[i] = (uint8_t)(i * 13);
  std::string path = temp_path("header.bin");
  write_file(path, b);
  RomImage img;
  std::string err;
  ASSERT_EQ(parse_quiet(path, &img, &err), 1) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(img.size, b.size());
  EXPECT_EQ(memcmp(img.data, b.data(), b.size()), 0);
  EXPECT_EQ(img.fetch, nullptr);
  EXPECT_EQ(img.initial_ssp, 0x00FFFE00u);
  EXPECT_EQ(img.initial_pc, 0x00000200u);
  EXPECT_EQ(img.header_checksum, 0xABCD);
  EXPECT_EQ(img.computed_checksum, reference_checksum(b));
  EXPECT_STREQ(img.domestic_name, "KID  DOMESTIC");
  EXPECT_STREQ(img.overseas_name, "");
  EXPECT_STREQ(img.region, "JUE");
  rom_free(&img);
  EXPECT_EQ(img.data, nullptr);
  EXPECT_EQ(img.size, 0u);
  std::remove(path.c_str());
}

TEST(RomParse, ChecksumCountsOnlyWholeWordsFrom0x200) {
  struct Case {
    size_t size;
    uint16_t want;
  } cases[] = {
      {512, 0},       // no words past the header
      {513, 0},       // a lone odd byte is not counted
      {514, 0x0102},
      {515, 0x0102},
      {518, (uint16_t)(0x0102 + 0x0304 + 0x0506)},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = cart(c.size);
    // Data bytes count up from 1 at 0x200, so 514 bytes hold the single word 0x0102 and 518 bytes
    // sum to 0x090C.
    for (size_t i = 0x200; i < c.size; ++i) b[i] = (uint8_t)(i - 0x1FF);
    std::string path = temp_path("sum.bin");
    write_file(path, b);
    RomImage img;
    std::string err;
    ASSERT_EQ(parse_quiet(path, &img, &err), 1) << c.size;
    EXPECT_EQ(img.computed_checksum, c.want) << c.size;
    rom_free(&img);
    std::remove(path.c_str());
  }
  // The checksum wraps at 16 bits.
  std::vector<uint8_t> b = cart(0x200 + 6);
  // Three words of 0xFFFF add up to 0x2FFFD, of which the low 16 bits, 0xFFFD, remain.
  memset(&b[0x200], 0xFF, 6);
  std::string path = temp_path("wrap.bin");
  write_file(path, b);
  RomImage img;
  std::string err;
  ASSERT_EQ(parse_quiet(path, &img, &err), 1);
  EXPECT_EQ(img.computed_checksum, (uint16_t)(3 * 0xFFFF));
  rom_free(&img);
  std::remove(path.c_str());
}

TEST(RomParse, LoadsAnImageOfExactlyTheMaximumSize) {
  std::string path = temp_path("max.bin");
  write_file(path, cart(1024));
  // Truncate extends the file with zeros up to the limit, while the magic from the first 1024
  // bytes stays.
  ASSERT_EQ(truncate(path.c_str(), ROM_MAX_SIZE), 0);
  RomImage img;
  std::string err;
  ASSERT_EQ(parse_quiet(path, &img, &err), 1) << err;
  EXPECT_EQ(img.size, (uint32_t)ROM_MAX_SIZE);
  EXPECT_EQ(rom_read16(&img, ROM_MAX_SIZE - 2), 0u);
  // Only the first byte of this word lies inside the image, so the whole read counts as out of
  // range.
  EXPECT_EQ(rom_read16(&img, ROM_MAX_SIZE - 1), 0xFFFFFFFFu);
  rom_free(&img);
  std::remove(path.c_str());
}

// Random files around the size limits and with random headers: the loader
// accepts exactly the well-formed ones, and what it reports matches the bytes.
TEST(RomParse, SeededRandomFiles) {
  // The fixed seed makes each run produce the same files, so a failure can be repeated.
  std::mt19937 rng(0x0DEC0DE);
  const size_t sizes[] = {0, 1, 255, 511, 512, 513, 514, 1023, 4096};
  std::string path = temp_path("fuzz.bin");
  for (int iter = 0; iter < 300; ++iter) {
    // Every third round takes a size from the boundary list; the others range from 0 to 2999.
    size_t size = (iter % 3 == 0) ? sizes[rng() % std::size(sizes)] : rng() % 3000;
    std::vector<uint8_t> b(size);
    // About a quarter of the bytes are forced to blanks, so that names often end in blanks to
    // trim.
    for (uint8_t& v : b) v = (uint8_t)(rng() % 4 == 0 ? ' ' : rng());
    bool magic = size >= 0x104 && rng() % 2;
    if (magic) memcpy(&b[0x100], "SEGA", 4);
    write_file(path, b);
    RomImage img;
    std::string err;
    int ok = parse_quiet(path, &img, &err);
    // The magic alone is not enough: sizes from 0x104 to 511 can carry it and must still be
    // refused.
    bool want = size >= 512 && magic;
    ASSERT_EQ(ok, want ? 1 : 0) << "size " << size;
    if (!ok) {
      EXPECT_EQ(img.data, nullptr);
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      EXPECT_EQ(err.rfind("rom_parser: ", 0), 0u);
      continue;
    }
    EXPECT_EQ(img.size, size);
    EXPECT_EQ(img.computed_checksum, reference_checksum(b));
    // Names: the header bytes with only the trailing run of blanks cut
    // (an embedded NUL is not a blank).
    const struct {
      const char* name;
      size_t at;
    } names[] = {{img.domestic_name, 0x120}, {img.overseas_name, 0x150}};
    for (const auto& n : names) {
      size_t keep = 48;
      while (keep > 0 && b[n.at + keep - 1] == ' ') --keep;
      // Random names may contain NUL bytes, where a string comparison would stop early, so the
      // kept bytes are compared by count.
      EXPECT_EQ(memcmp(n.name, &b[n.at], keep), 0);
      // Covers the trimmed tail and the terminator at index 48; a field of 48 blanks has keep 0
      // and must be all zeros.
      for (size_t i = keep; i < 49; ++i) EXPECT_EQ(n.name[i], '\0');
    }
    EXPECT_EQ(img.region[3], '\0');
    rom_free(&img);
  }
  std::remove(path.c_str());
}
