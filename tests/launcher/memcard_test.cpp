// The memory-card image byte by byte with every checksum recomputed, its
// mode, exclusive creation, refused paths, and faults injected into the file
// layer once the card exists.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "launcher/binds/ferroxui_memcard.h"
#include "platform/files.h"
#include "tests/host/host_test_files.h"
#include "tests/support/killed_writers.h"

namespace {

enum Fault { NONE, SHORT_WRITE, SYNC, CLOSE, DIE_IN_WRITE, DIE_BEFORE_SYNC, DIE_BEFORE_CLOSE };
Fault g_fault = NONE;

}  // namespace

extern "C" int __real__Z23platform_file_write_alliPKvm(int fd, const void* bytes, size_t length);
extern "C" int __real__Z18platform_file_synci(int fd);
extern "C" int __real__Z19platform_file_closei(int fd);

// Half the bytes reach the file, then the disk is full.
// The DIE_ faults end the process there, as a kill would.
extern "C" int __wrap__Z23platform_file_write_alliPKvm(int fd, const void* bytes, size_t length) {
  if (g_fault == DIE_IN_WRITE) {
    __real__Z23platform_file_write_alliPKvm(fd, bytes, length / 2);
    _exit(9);
  }
  if (g_fault != SHORT_WRITE) return __real__Z23platform_file_write_alliPKvm(fd, bytes, length);
  __real__Z23platform_file_write_alliPKvm(fd, bytes, length / 2);
  errno = ENOSPC;
  return 0;
}
extern "C" int __wrap__Z18platform_file_synci(int fd) {
  if (g_fault == DIE_BEFORE_SYNC) _exit(9);
  if (g_fault != SYNC) return __real__Z18platform_file_synci(fd);
  errno = EIO;
  return 0;
}
// The descriptor is released all the same, as a failed close does.
extern "C" int __wrap__Z19platform_file_closei(int fd) {
  if (g_fault == DIE_BEFORE_CLOSE) _exit(9);
  const int closed = __real__Z19platform_file_closei(fd);
  if (g_fault != CLOSE) return closed;
  errno = EIO;
  return 0;
}

namespace {

uint8_t xor_of(const std::string& image, size_t frame) {
  uint8_t x = 0;
  for (size_t i = 0; i < 127; ++i) x ^= uint8_t(image[frame * 128 + i]);
  return x;
}

uint8_t at(const std::string& image, size_t offset) { return uint8_t(image[offset]); }

TEST(Memcard, TheImageOfAnEmptyCard) {
  TempDir dir;
  const std::string path = dir.file("card1.mcd");
  ASSERT_EQ(ferroxui_memcard_format_file(path.c_str()), 0);
  const std::string image = read_file(path);
  ASSERT_EQ(image.size(), 131072u);
  EXPECT_EQ(image.substr(0, 2), "MC");
  EXPECT_EQ(at(image, 127), 0x0E);
  EXPECT_EQ(image.substr(0x1F80, 128), image.substr(0, 128));
  EXPECT_EQ(at(image, 0x80), 0xA0);
  EXPECT_EQ(at(image, 0x88), 0xFF);
  EXPECT_EQ(at(image, 0x89), 0xFF);
  EXPECT_EQ(at(image, 0xFF), 0xA0);
  EXPECT_EQ(image.substr(0x800, 4), std::string(4, '\xFF'));
  EXPECT_EQ(at(image, 0x87F), 0x00);

  // Frame by frame: what each byte holds, and its checksum recomputed.
  for (size_t f = 0; f < 64; ++f) {
    const size_t base = f * 128;
    for (size_t i = 0; i < 127; ++i) {
      uint8_t want = 0;
      if (f == 0 || f == 63) {
        want = i == 0 ? 'M' : i == 1 ? 'C' : 0;
      } else if (f <= 15) {
        want = i == 0 ? 0xA0 : (i == 8 || i == 9) ? 0xFF : 0;
      } else if (f <= 35) {
        want = (i < 4 || i == 8 || i == 9) ? 0xFF : 0;
      }
      ASSERT_EQ(at(image, base + i), want) << "frame " << f << " byte " << i;
    }
    const uint8_t sum = f <= 35 || f == 63 ? xor_of(image, f) : 0;
    EXPECT_EQ(at(image, base + 127), sum) << "frame " << f;
  }
  EXPECT_EQ(image.substr(0x2000), std::string(131072 - 0x2000, '\xFF'));

  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Memcard, AnExistingFileIsNeverTouched) {
  TempDir dir;
  const std::string path = dir.file("card1.mcd");
  ASSERT_EQ(ferroxui_memcard_format_file(path.c_str()), 0);
  const std::string first = read_file(path);
  EXPECT_EQ(ferroxui_memcard_format_file(path.c_str()), -1);
  EXPECT_EQ(read_file(path), first);

  const std::string other = dir.file("notes.txt");
  write_file(other, "someone's notes");
  EXPECT_EQ(ferroxui_memcard_format_file(other.c_str()), -1);
  EXPECT_EQ(read_file(other), "someone's notes");
}

TEST(Memcard, RefusedPathsTouchNothing) {
  TempDir dir;
  EXPECT_EQ(ferroxui_memcard_format_file(""), -1);
  EXPECT_EQ(ferroxui_memcard_format_file(nullptr), -1);
  EXPECT_EQ(ferroxui_memcard_format_file(dir.file("no-folder/card.mcd").c_str()), -1);
  EXPECT_TRUE(list_folder(dir.path()).empty());
}

// Each fault after the card was created: -1, no card left behind, and the
// next try makes a whole one.
TEST(Memcard, AFaultAfterCreationRemovesTheCard) {
  const struct {
    Fault fault;
    const char* what;
  } cases[] = {{SHORT_WRITE, "short write"}, {SYNC, "failed flush"}, {CLOSE, "failed close"}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.file("card.mcd");
    g_fault = c.fault;
    EXPECT_EQ(ferroxui_memcard_format_file(path.c_str()), -1) << c.what;
    g_fault = NONE;
    EXPECT_TRUE(list_folder(dir.path()).empty()) << c.what;
    EXPECT_EQ(ferroxui_memcard_format_file(path.c_str()), 0) << c.what;
    EXPECT_EQ(read_file(path).size(), 131072u) << c.what;
  }
}

// A format that dies at each step of its write (in a child): no card cut
// short is left, and once the next start-up's sweep has taken the temporary
// the name formats again.
TEST(Memcard, AFormatKilledAtEachWriteLeavesNoCard) {
  const struct {
    Fault fault;
    const char* what;
  } cases[] = {{DIE_IN_WRITE, "in the write"}, {DIE_BEFORE_SYNC, "before the commit"},
               {DIE_BEFORE_CLOSE, "before the close"}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.file("card.mcd");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      g_fault = c.fault;
      ferroxui_memcard_format_file(path.c_str());
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 9) << c.what;
    EXPECT_FALSE(file_exists(path)) << c.what;
    platform_atomic_sweep_stale(dir.path().c_str());
    EXPECT_TRUE(list_folder(dir.path()).empty()) << c.what;
    EXPECT_EQ(ferroxui_memcard_format_file(path.c_str()), 0) << c.what;
    EXPECT_EQ(read_file(path).size(), 131072u) << c.what;
  }
}

// Formats killed at random moments: never a card cut short, and once the
// next start-up's sweep has taken the temporary the name formats again.
TEST(Memcard, AKilledFormatLeavesNoCardOrAWholeOne) {
  TempDir dir;
  const std::string path = dir.file("card.mcd");
  kill_writers_at_random(
      40, 3000,
      [&] {
        for (;;) {
          ferroxui_memcard_format_file(path.c_str());
          platform_file_remove(path.c_str());
        }
      },
      [&](int round, int delay) {
        if (file_exists(path)) {
          EXPECT_EQ(read_file(path).size(), 131072u) << "round " << round << " after " << delay << " us";
        }
        platform_atomic_sweep_stale(dir.path().c_str());
        const std::set<std::string> left = list_folder(dir.path());
        EXPECT_TRUE(left.empty() || left == std::set<std::string>{"card.mcd"}) << "round " << round;
        platform_file_remove(path.c_str());
        EXPECT_EQ(ferroxui_memcard_format_file(path.c_str()), 0) << "round " << round;
        EXPECT_EQ(read_file(path).size(), 131072u) << "round " << round;
        platform_file_remove(path.c_str());
      });
}

}  // namespace
