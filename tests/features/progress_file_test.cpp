// Progress store and file in temporary folders: the store's rules, the
// file's bytes, a table of refused files, every truncation and bit flip,
// pad bytes, save refusals, writers killed at random, and the exists answer.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "games/features/progress_file.h"
#include "games/features/progress_internal.h"
#include "tests/host/host_test_files.h"
#include "tests/support/killed_writers.h"

namespace {

// 64 hex digits in lower case, the form the store keeps and the file holds.
const char kIdentity[] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Builds a row whose unused code bytes are zero. At most 8 bytes are copied; tests that need a bad
// length set it by hand afterwards.
ProgressEntry row(uint16_t mode, uint16_t stage, std::vector<uint8_t> code, uint32_t value = 0) {
  ProgressEntry e{};
  e.mode = mode;
  e.stage = stage;
  e.length = uint8_t(code.size());
  if (!code.empty()) memcpy(e.code, code.data(), code.size() < 8 ? code.size() : 8);
  e.value = value;
  return e;
}

// Rows go in through the store's own add, so their order is kept and their offsets in the saved
// file are known. An equal row would also answer 1 without being added.
ProgressStore store_of(int game, std::vector<ProgressEntry> rows = {}) {
  ProgressStore s;
  EXPECT_EQ(vask_progress_init(&s, game, kIdentity), 1);
  for (const ProgressEntry& e : rows) EXPECT_EQ(vask_progress_add(&s, &e), 1);
  return s;
}

// Many offsets below rest on this order. The first row has length 2 and so six pad bytes, the
// second has length 4 and can be shortened, and the last carries 0xFFFFFF, the largest value a row
// may have.
const std::vector<ProgressEntry> kThree = {row(1, 6, {'Q', 'X'}, 0x058EF2), row(0, 1, {1, 2, 3, 4}, 0x01BECC),
                                           row(6, 10, {'A', 'B', 'C', 'D', 'E', 'F'}, 0xFFFFFF)};

// Compares all eight code bytes, so a stray byte past a row's length counts as a difference. The
// value needs its own test because row equality leaves it out. Entries beyond count are ignored.
bool same_store(const ProgressStore& a, const ProgressStore& b) {
  if (a.game != b.game || a.count != b.count || memcmp(a.identity, b.identity, sizeof a.identity) != 0) return false;
  for (uint32_t i = 0; i < a.count; ++i) {
    const ProgressEntry &x = a.entries[i], &y = b.entries[i];
    if (!vask_progress_same_row(&x, &y) || x.value != y.value || memcmp(x.code, y.code, 8) != 0) return false;
  }
  return true;
}

// Each byte goes through uint8_t first. Where char is signed, 0x8E would otherwise widen to
// 0xFFFFFF8E and spoil the higher bytes.
uint32_t be32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint8_t(b[at + 3]);
}

void set_be32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (24 - 8 * i));
}

// FNV-1a 32 of the bytes with the checksum field zeroed.
uint32_t fnv1a(std::string bytes) {
  // The checksum sits at 84, the last four bytes of the 88-byte header, and can't cover itself, so
  // it counts as zero. The string is a copy; the caller's bytes stay whole.
  set_be32(bytes, 84, 0);
  uint32_t h = 0x811C9DC5u;
  for (unsigned char c : bytes) h = (h ^ c) * 0x01000193u;
  return h;
}

// Gives an edited file a matching checksum, so a refusal must come from the edit itself and not
// from the sum.
std::string rechecked(std::string bytes) {
  set_be32(bytes, 84, fnv1a(bytes));
  return bytes;
}

// Uses the name saved.bin, which each call replaces, so tests keep their own files under other
// names.
std::string saved(const ProgressStore& s, const TempDir& dir) {
  std::string path = dir.file("saved.bin");
  EXPECT_EQ(vask_progress_save(&s, path.c_str()), 1);
  return read_file(path);
}

}  // namespace

TEST(ProgressStore, InitAndAdd) {
  ProgressStore s, before;
  // Fills the store with a pattern, so the memcmp after the refusals notices even a single cleared
  // byte.
  memset(&s, 0x5A, sizeof s);
  memcpy(&before, &s, sizeof s);
  // In order: null, empty, too short, 63 digits, 65 digits, and 64 characters ending in g, which
  // is no hex digit.
  const char* refused[] = {nullptr, "", "0123", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde",
                           "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0",
                           "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdeg"};
  for (const char* id : refused) EXPECT_EQ(vask_progress_init(&s, 1, id), 0) << (id ? id : "null");
  EXPECT_EQ(vask_progress_init(&s, 0, kIdentity), 0);
  EXPECT_EQ(vask_progress_init(&s, 3, kIdentity), 0);
  EXPECT_EQ(memcmp(&s, &before, sizeof s), 0) << "refusals leave the store untouched";

  // Capital digits are taken here but stored in lower case. A file is stricter: a capital in its
  // identity is refused.
  ASSERT_EQ(vask_progress_init(&s, 2, "0123456789ABCDEF0123456789abcdef0123456789ABCDEF0123456789AbCdEf"), 1);
  EXPECT_STREQ(s.identity, kIdentity);
  EXPECT_EQ(s.count, 0u);

  // An equal row keeps the first one's value; bytes past the length are not copied.
  ProgressEntry a = row(1, 2, {'A', 'B'}, 0x100);
  a.code[5] = 'Z';
  EXPECT_EQ(vask_progress_add(&s, &a), 1);
  EXPECT_EQ(s.entries[0].code[5], 0);
  // Mode, stage and code decide whether rows are equal, not the value. The add answers 1 although
  // nothing is added, and 0x100 stays.
  ProgressEntry again = row(1, 2, {'A', 'B'}, 0x200);
  EXPECT_EQ(vask_progress_add(&s, &again), 1);
  EXPECT_EQ(s.count, 1u);
  EXPECT_EQ(s.entries[0].value, 0x100u);
  // The first breaks the lower limit of the length, 1. The second has a full code of 8 bytes,
  // which is allowed, but a value one above 0xFFFFFF.
  ProgressEntry bad_rows[] = {row(1, 2, {}), row(1, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 0x1000000)};
  bad_rows[0].length = 0;
  for (ProgressEntry& e : bad_rows) EXPECT_EQ(vask_progress_add(&s, &e), 0);
  ProgressEntry nine = row(1, 3, {1});
  nine.length = 9;
  EXPECT_EQ(vask_progress_add(&s, &nine), 0);
  EXPECT_EQ(s.count, 1u);

  // A full store takes no new row, and still answers 1 for an equal one.
  for (uint16_t i = 1; s.count < PROGRESS_MAX_ROWS; ++i) {
    ProgressEntry e = row(0, i, {uint8_t(i)});
    ASSERT_EQ(vask_progress_add(&s, &e), 1);
  }
  ProgressEntry extra = row(5, 5, {5});
  EXPECT_EQ(vask_progress_add(&s, &extra), 0);
  EXPECT_EQ(vask_progress_add(&s, &a), 1);
  EXPECT_EQ(s.count, PROGRESS_MAX_ROWS);
}

TEST(ProgressFile, BytesOfEmptyThreeRowAndFullStores) {
  TempDir dir;
  std::string path = dir.file("p.bin");
  ProgressStore empty = store_of(1);
  std::string bytes = saved(empty, dir);
  // The empty file is the bare header: magic at 0, version at 8, game at 12, identity at 16, row
  // count at 80 and checksum at 84, with numbers in big-endian order.
  ASSERT_EQ(bytes.size(), 88u);
  EXPECT_EQ(bytes.substr(0, 8), "VASKPRG1");
  EXPECT_EQ(be32(bytes, 8), 1u);
  EXPECT_EQ(be32(bytes, 12), 1u);
  EXPECT_EQ(bytes.substr(16, 64), kIdentity);
  EXPECT_EQ(be32(bytes, 80), 0u);
  EXPECT_EQ(be32(bytes, 84), fnv1a(bytes));
  ProgressStore loaded = store_of(1, {row(0, 1, {9, 9, 9, 9})});
  write_file(path, bytes);
  ASSERT_EQ(vask_progress_load(&loaded, path.c_str()), 1);
  EXPECT_EQ(loaded.count, 0u) << "a load replaces, never merges";

  ProgressStore three = store_of(2, kThree);
  bytes = saved(three, dir);
  ASSERT_EQ(bytes.size(), 88u + 3 * 17);
  EXPECT_EQ(be32(bytes, 12), 2u);
  // A row takes 17 bytes: mode 0 1, stage 0 6, length 2, eight code bytes starting with Q X, and
  // the value 0x058EF2 in four bytes. Three rows give 88 + 51 = 139 bytes.
  const unsigned char first_row[17] = {0, 1, 0, 6, 2, 'Q', 'X', 0, 0, 0, 0, 0, 0, 0, 0x05, 0x8E, 0xF2};
  EXPECT_EQ(memcmp(bytes.data() + 88, first_row, 17), 0);
  ProgressStore back = store_of(2);
  write_file(path, bytes);
  ASSERT_EQ(vask_progress_load(&back, path.c_str()), 1);
  EXPECT_TRUE(same_store(back, three));

  ProgressStore full = store_of(1);
  for (uint16_t i = 0; i < PROGRESS_MAX_ROWS; ++i) {
    ProgressEntry e = row(i % 5, i, {uint8_t(i), uint8_t(i >> 8)}, i);
    ASSERT_EQ(vask_progress_add(&full, &e), 1);
  }
  bytes = saved(full, dir);
  // 88 + 256 * 17 is 4,440, the largest size a file can have.
  EXPECT_EQ(bytes.size(), 4440u);
  back = store_of(1);
  write_file(path, bytes);
  ASSERT_EQ(vask_progress_load(&back, path.c_str()), 1);
  EXPECT_TRUE(same_store(back, full));
  write_file(path, bytes + "x");  // one byte past the largest file
  EXPECT_EQ(vask_progress_load(&back, path.c_str()), 0);
}

TEST(ProgressFile, RefusedFilesLeaveTheStoreAsItWas) {
  TempDir dir;
  const std::string good = saved(store_of(1, kThree), dir);
  auto edit = [&](auto change) {
    std::string b = good;
    change(b);
    return rechecked(b);
  };
  // This is byte 105. Within a row the length is at +4, the code at +5 and the value at +13, so
  // row1 + 13 is the value's top byte, which must be 0.
  const size_t row1 = 88 + 17;  // the second row
  const struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"87 bytes", good.substr(0, 87)},
      {"magic", edit([](std::string& b) { b[7] = '2'; })},
      {"version 2", edit([](std::string& b) { set_be32(b, 8, 2); })},
      {"the other game", edit([](std::string& b) { set_be32(b, 12, 2); })},
      {"an upper-case identity", edit([](std::string& b) { b[16 + 10] = 'A'; })},
      {"another identity", edit([](std::string& b) { b[16 + 63] = '0'; })},
      {"count 257", edit([](std::string& b) { set_be32(b, 80, 257); })},
      {"count 2 for three rows", edit([](std::string& b) { set_be32(b, 80, 2); })},
      {"count 4 for three rows", edit([](std::string& b) { set_be32(b, 80, 4); })},
      {"a row cut short", rechecked(good.substr(0, good.size() - 1))},
      {"length 0", edit([&](std::string& b) { b[row1 + 4] = 0; })},
      {"length 9", edit([&](std::string& b) { b[row1 + 4] = 9; })},
      {"a value with a high byte", edit([&](std::string& b) { b[row1 + 13] = 1; })},
      {"two equal rows", edit([&](std::string& b) { b.replace(row1 + 17, 17, b.substr(row1, 17)); })},
      {"equal rows but for the value", edit([&](std::string& b) {
         // Copies the second row over the third, then changes the lowest byte of the copy's value.
         // Adding such a row to a store would quietly succeed; in a file it is refused.
         b.replace(row1 + 17, 17, b.substr(row1, 17));
         b[row1 + 17 + 16] = 7;
       })},
      {"equal rows but for the pad bytes", edit([&](std::string& b) {
         // Cutting both lengths to 2 turns the old code bytes 3 and 4 into pad. The rows stay
         // equal although one pad byte is now 9, so pad must not make a duplicate look new.
         b.replace(row1 + 17, 17, b.substr(row1, 17));
         b[row1 + 4] = 2;  // both {1, 2} of length 2 ...
         b[row1 + 17 + 4] = 2;
         b[row1 + 17 + 5 + 3] = 9;  // ... the second with another pad byte
       })},
      {"the checksum", [&] {
         std::string b = good;
         b[84] ^= 1;
         return b;
       }()},
      {"a changed pad byte under the old checksum", [&] {
         // Byte 100 is the last code byte of the first row. It lies past that row's length of 2,
         // but the checksum still covers it.
         std::string b = good;
         b[88 + 5 + 7] = 'p';
         return b;
       }()},
      {"a longer file", good + std::string(4440, '\0')},
  };
  std::string path = dir.file("p.bin");
  for (const Case& c : cases) {
    // The store begins with a row found in none of the files, so a load that cleared or filled it
    // before refusing would be noticed.
    ProgressStore s = store_of(1, {row(3, 3, {7, 7, 7, 7}, 33)});
    ProgressStore before = s;
    write_file(path, c.bytes);
    EXPECT_EQ(vask_progress_load(&s, path.c_str()), 0) << c.what;
    EXPECT_TRUE(same_store(s, before)) << c.what;
  }
  ProgressStore s = store_of(1);
  EXPECT_EQ(vask_progress_load(&s, dir.file("missing.bin").c_str()), 0);
  EXPECT_EQ(vask_progress_load(&s, dir.path().c_str()), 0);  // a folder
  EXPECT_EQ(vask_progress_load(&s, ""), 0);
  EXPECT_EQ(vask_progress_load(&s, nullptr), 0);
  ProgressStore broken = store_of(1);
  // The file is good here and the store is not: its count is above the 256 rows it can hold. The
  // load refuses without repairing it.
  broken.count = 300;
  write_file(path, good);
  EXPECT_EQ(vask_progress_load(&broken, path.c_str()), 0);
  EXPECT_EQ(broken.count, 300u);
  // A row cut to length 2 alone is loadable; its pad bytes read as zeros.
  write_file(path, edit([&](std::string& b) { b[row1 + 4] = 2; }));
  ASSERT_EQ(vask_progress_load(&s, path.c_str()), 1);
  EXPECT_EQ(s.entries[1].length, 2);
  EXPECT_EQ(s.entries[1].code[2], 0) << "bytes past the length read as zeros";
}

// Pad bytes past a row's length: under the old checksum the file is refused;
// with a fresh checksum it loads, and the store shows zeros there.
TEST(ProgressFile, PadBytesAreIgnoredOnlyUnderAFreshChecksum) {
  TempDir dir;
  std::string good = saved(store_of(2, kThree), dir);
  std::string padded = good;
  // Bytes 95 to 100 become 0xA2 to 0xA7, while the two bytes that count stay Q X.
  for (int i = 2; i < 8; ++i) padded[88 + 5 + i] = char(0xA0 + i);  // the first row has length 2
  std::string path = dir.file("p.bin");
  ProgressStore s = store_of(2);
  write_file(path, padded);
  EXPECT_EQ(vask_progress_load(&s, path.c_str()), 0);
  write_file(path, rechecked(padded));
  ASSERT_EQ(vask_progress_load(&s, path.c_str()), 1);
  for (int i = 2; i < 8; ++i) EXPECT_EQ(s.entries[0].code[i], 0);
  // Saving gives the first file back byte for byte, because the pad was zeroed on loading and so
  // is written as zeros.
  EXPECT_EQ(saved(s, dir), good);
}

// FNV-1a changes with every single-byte change and the size fixes the row
// count, so nothing but the file itself loads.
TEST(ProgressFile, EveryTruncationAndBitFlipFailsAndLeavesTheStore) {
  TempDir dir;
  const std::string good = saved(store_of(1, kThree), dir);
  std::string path = dir.file("p.bin");
  ProgressStore s = store_of(1, {row(4, 16, {1, 2, 3, 106}, 5)});
  ProgressStore before = s;
  // Runs from the empty file to one byte short of the whole. ASSERT stops at the first wrong load,
  // since the store would be changed from then on.
  for (size_t n = 0; n < good.size(); ++n) {
    write_file(path, good.substr(0, n));
    ASSERT_EQ(vask_progress_load(&s, path.c_str()), 0) << "cut to " << n;
  }
  // 139 bytes with 8 bits each make 1,112 files, each with one bit changed and the old checksum
  // kept, except where the flip hits the checksum itself.
  for (size_t i = 0; i < good.size(); ++i)
    for (int bit = 0; bit < 8; ++bit) {
      std::string b = good;
      b[i] = char(b[i] ^ (1 << bit));
      write_file(path, b);
      ASSERT_EQ(vask_progress_load(&s, path.c_str()), 0) << "byte " << i << " bit " << bit;
    }
  EXPECT_TRUE(same_store(s, before));
  // The untouched bytes load into the same store, so the refusals above were due to the changes
  // and not to the path or the store.
  write_file(path, good);
  EXPECT_EQ(vask_progress_load(&s, path.c_str()), 1);
}

TEST(ProgressFile, SaveRefusalsWriteNothing) {
  TempDir dir;
  std::string path = dir.file("p.bin");
  write_file(path, "old");
  // These stores are made valid and then broken by hand, because init and add would refuse the bad
  // fields. Save has to check them again itself, before it touches the old file.
  ProgressStore bad_game = store_of(1, kThree);
  bad_game.game = 3;
  ProgressStore bad_count = store_of(1);
  bad_count.count = PROGRESS_MAX_ROWS + 1;
  ProgressStore bad_identity = store_of(1);
  bad_identity.identity[3] = 'A';
  ProgressStore bad_length = store_of(1, kThree);
  bad_length.entries[2].length = 9;
  ProgressStore bad_value = store_of(1, kThree);
  bad_value.entries[1].value = 0x1000000;
  for (const ProgressStore* s : {&bad_game, &bad_count, &bad_identity, &bad_length, &bad_value})
    EXPECT_EQ(vask_progress_save(s, path.c_str()), 0);
  EXPECT_EQ(read_file(path), "old");

  ProgressStore good = store_of(1, kThree);
  EXPECT_EQ(vask_progress_save(&good, ""), 0);
  EXPECT_EQ(vask_progress_save(&good, nullptr), 0);
  // Folder, slash and x's add up to exactly 30,001 bytes.
  EXPECT_EQ(vask_progress_save(&good, (dir.path() + "/" + std::string(30001 - dir.path().size() - 1, 'x')).c_str()),
            0);
  EXPECT_EQ(vask_progress_save(&good, dir.file("missing/p.bin").c_str()), 0);
  // The missing folder is not created, and no refused save leaves a temporary behind.
  EXPECT_EQ(list_folder(dir.path()), std::set<std::string>{"p.bin"});
}

// Children save two stores by turns and are killed at random moments: the
// file always loads as one of them whole, and a leftover temporary never
// blocks the next save.
TEST(ProgressFile, KilledWritersLeaveOneStoreWhole) {
  TempDir dir;
  std::string path = dir.file("progress.bin");
  ProgressStore a = store_of(2, kThree);
  ProgressStore b = store_of(2);
  // The code counts in letters, so i = 27 gives "BB". With 200 rows this store takes 3,488 bytes
  // against 139 for the other, so a file partly overwritten by either would fail the size or
  // checksum test.
  for (uint16_t i = 0; i < 200; ++i) {
    ProgressEntry e = row(1, i, {uint8_t('A' + i % 26), uint8_t('A' + i / 26)}, i);
    ASSERT_EQ(vask_progress_add(&b, &e), 1);
  }
  // The file must exist before the first kill, as the check expects a load to succeed in each
  // round.
  ASSERT_EQ(vask_progress_save(&a, path.c_str()), 1);
  kill_writers_at_random(
      25, 4000,
      [&] {
        for (;;) {
          vask_progress_save(&b, path.c_str());
          vask_progress_save(&a, path.c_str());
        }
      },
      [&](int round, int delay) {
        ProgressStore now = store_of(2);
        ASSERT_EQ(vask_progress_load(&now, path.c_str()), 1) << "round " << round << " after " << delay << " us";
        EXPECT_TRUE(same_store(now, a) || same_store(now, b)) << "round " << round;
      });
  // Children may have died in the middle of a save. This one must work in the same folder whatever
  // they left there.
  ASSERT_EQ(vask_progress_save(&a, path.c_str()), 1);
  ProgressStore now = store_of(2);
  ASSERT_EQ(vask_progress_load(&now, path.c_str()), 1);
  EXPECT_TRUE(same_store(now, a));
}

// The answer 0 is kept for a path that is surely absent. Where the question can't be settled, as
// with a null, empty or too long path, the answer is 1, so a caller doesn't take an unreadable
// path for a free one.
TEST(ProgressFile, ExistsAnswersZeroOnlyForMissing) {
  TempDir dir;
  write_file(dir.file("p.bin"), "x");
  const struct Case {
    const char* what;
    const char* path;
    int answer;
  } cases[] = {
      {"a file", "p.bin", 1},
      {"the folder", "", 1},
      {"a missing file", "missing.bin", 0},
      {"a missing folder", "no-folder/p.bin", 0},
      {"a file as a folder", "p.bin/inner", 0},
      {"a missing file whose name is not UTF-8", "missing\xff.bin", 0},
  };
  // The folder case becomes the folder's path with a slash at the end. "p.bin/inner" goes through
  // a plain file, so nothing can exist there and it counts as missing.
  for (const Case& c : cases)
    EXPECT_EQ(vask_progress_file_exists((dir.path() + "/" + c.path).c_str()), c.answer) << c.what;
  EXPECT_EQ(vask_progress_file_exists(""), 1);
  EXPECT_EQ(vask_progress_file_exists(nullptr), 1);
  std::string long_path = dir.path() + "/" + std::string(PROGRESS_PATH_MAX, 'x');
  EXPECT_EQ(vask_progress_file_exists(long_path.c_str()), 1) << "over 30064 bytes";
}
