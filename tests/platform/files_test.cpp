/*
 * Checks the platform file calls against real files in a temporary folder: replacing, committing,
 * existence and missing tests, guarded reading, private creation and absolute paths. The fixture
 * makes a new folder for each test and removes it afterwards, and its helpers turn short names
 * into paths there and write or read whole files. Results are mostly checked through the standard
 * library rather than the calls under test, so a call does not vouch for itself. Memory streams
 * need no folder and are tested without the fixture, by passing bytes from a writer to a reader.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path().string() + "/vask-files-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs the string's own buffer, and dir_
    // can be set only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // With an error code remove_all does not throw, so a failed clean-up does not fail the test.
    fs::remove_all(dir_, ec);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  // The temporary stream closes at the end of the statement, so the text is in the file when put
  // returns.
  void put(const char* name, const char* text) const { std::ofstream(path(name), std::ios::binary) << text; }
  // A missing file reads as "" just like an empty one, so tests that care check existence
  // separately.
  std::string get(const char* name) const {
    std::stringstream s;
    s << std::ifstream(path(name), std::ios::binary).rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(PlatformFiles, ReplaceMovesOverTheTarget) {
  put("old", "old contents");
  put("new", "new contents");
  ASSERT_EQ(platform_file_replace(path("new").c_str(), path("old").c_str()), 1);
  EXPECT_EQ(get("old"), "new contents");
  EXPECT_FALSE(fs::exists(path("new")));
  put("fresh", "x");
  EXPECT_EQ(platform_file_replace(path("fresh").c_str(), path("absent").c_str()), 1) << "no target yet";
  EXPECT_EQ(get("absent"), "x");
}

TEST_F(PlatformFiles, ReplaceRefusals) {
  put("source", "kept");
  const std::string missing_folder = path("no/such/folder/target");
  EXPECT_EQ(platform_file_replace(path("source").c_str(), missing_folder.c_str()), 0);
  EXPECT_EQ(platform_file_replace(path("missing").c_str(), path("target").c_str()), 0);
  EXPECT_EQ(platform_file_replace("", path("target").c_str()), 0);
  EXPECT_EQ(platform_file_replace(path("source").c_str(), nullptr), 0);
  // The source has been through two refused replacements by now, and neither may have moved or
  // changed it.
  EXPECT_EQ(get("source"), "kept");
  EXPECT_FALSE(fs::exists(path("target")));
}

TEST_F(PlatformFiles, CommitFlushesTheStream) {
  FILE* f = fopen(path("committed").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("line\n", f);
  // The short line would otherwise sit in the stdio buffer, and the second reader below would find
  // the file empty.
  EXPECT_EQ(platform_file_commit(f), 1);
  EXPECT_EQ(get("committed"), "line\n") << "on disk before the stream is closed";
  fclose(f);
  EXPECT_EQ(platform_file_commit(nullptr), 0);
}

TEST_F(PlatformFiles, ExistsMeansARegularFile) {
  put("file", "");
  fs::create_directory(path("folder"));
  EXPECT_EQ(platform_file_exists(path("file").c_str()), 1);
  EXPECT_EQ(platform_file_exists(path("folder").c_str()), 0);
  EXPECT_EQ(platform_file_exists(path("missing").c_str()), 0);
  EXPECT_EQ(platform_file_exists(""), 0);
  EXPECT_EQ(platform_file_exists(nullptr), 0);
}

// Readers open regular files only and never wait: a FIFO nothing writes to,
// a folder and a link to a device are refused at once, with EINVAL.
TEST_F(PlatformFiles, ReadStreamsOpenRegularFilesOnly) {
  put("file", "text");
  fs::create_directory(path("folder"));
  // An ordinary open of a FIFO for reading waits for a writer, so a missing guard would hang the
  // test here.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  // /dev/zero has no end, so reading all of it would not finish. The link also shows that the
  // check looks at what a link leads to.
  fs::create_symlink("/dev/zero", path("zero"));
  FILE* f = platform_file_read_stream(path("file").c_str(), 1);
  ASSERT_NE(f, nullptr);
  char text[8] = {};
  EXPECT_EQ(fread(text, 1, sizeof text, f), 4u);
  EXPECT_STREQ(text, "text");
  fclose(f);
  for (const char* name : {"fifo", "folder", "zero"}) {
    // Cleared so that an EINVAL left by the name before cannot pass for this one's.
    errno = 0;
    EXPECT_EQ(platform_file_read_stream(path(name).c_str(), 0), nullptr) << name;
    EXPECT_EQ(errno, EINVAL) << name;
    EXPECT_STREQ(platform_file_open_error(errno), "not a regular file");
    std::vector<uint8_t> bytes;
    EXPECT_EQ(platform_file_read_all(path(name).c_str(), &bytes), 0) << name;
    EXPECT_TRUE(bytes.empty()) << name;
  }
  errno = 0;
  EXPECT_EQ(platform_file_read_stream(path("missing").c_str(), 1), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(PlatformFiles, MissingOnlyWhenNothingIsThere) {
  put("file", "");
  fs::create_directory(path("folder"));
  EXPECT_EQ(platform_path_missing(path("file").c_str()), 0);
  EXPECT_EQ(platform_path_missing(path("folder").c_str()), 0);
  EXPECT_EQ(platform_path_missing(path("missing").c_str()), 1);
  EXPECT_EQ(platform_path_missing(path("missing/inner").c_str()), 1);
  EXPECT_EQ(platform_path_missing(path("file/inner").c_str()), 1);  // a file where a folder should be
  // An empty or null path names nothing, so it is not reported as missing: the answer 1 is kept
  // for a real path.
  EXPECT_EQ(platform_path_missing(""), 0);
  EXPECT_EQ(platform_path_missing(nullptr), 0);
}

TEST_F(PlatformFiles, ReadableAndPrivateFiles) {
  put("file", "x");
  fs::create_directory(path("folder"));
  EXPECT_EQ(platform_file_readable(path("file").c_str()), 1);
  EXPECT_EQ(platform_file_readable(path("folder").c_str()), 0);
  EXPECT_EQ(platform_file_readable(path("missing").c_str()), 0);
  EXPECT_EQ(platform_file_readable(nullptr), 0);

  // A mask of 0 removes no permission bits, so owner-only access must come from the call itself.
  // The mask belongs to the whole process and is put back before an assertion can leave the test.
  const mode_t old_mask = umask(0);  // the mode holds whatever the mask
  const int fd = platform_file_create_private(path("private").c_str());
  umask(old_mask);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(platform_file_close(fd), 1);
  EXPECT_EQ(fs::status(path("private")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  errno = 0;
  // Creation is exclusive: a file already there is refused, not opened or emptied.
  EXPECT_EQ(platform_file_create_private(path("private").c_str()), -1);
  EXPECT_EQ(errno, EEXIST);
}

TEST_F(PlatformFiles, AbsolutePaths) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // In the root folder the prefix is empty, so that adding "/game.bin" does not give "//game.bin".
  const std::string here = std::string(cwd) == "/" ? "" : cwd;
  struct Case {
    const char* path;
    std::string absolute;
  };
  // Empty and "." parts drop out and ".." removes the part before it: "/roms//./old/../game.bin"
  // loses "old" and becomes "/roms/game.bin". At the root ".." has nothing to remove, so "/../.."
  // is "/".
  const Case cases[] = {
      {"/roms/game.bin", "/roms/game.bin"},
      {"/roms//./old/../game.bin", "/roms/game.bin"},
      {"/../..", "/"},
      {"game.bin", here + "/game.bin"},
      {"./saves/../game.bin", here + "/game.bin"},
  };
  for (const Case& c : cases) {
    char out[4096];
    EXPECT_EQ(platform_path_absolute(c.path, out, sizeof out), 1) << c.path;
    EXPECT_EQ(std::string(out), c.absolute) << c.path;
  }
  // The path needs 14 characters and a terminator, 15 bytes against 8. The buffer is emptied, not
  // filled with a cut path that could name another file.
  char small[8] = "x";
  EXPECT_EQ(platform_path_absolute("/roms/game.bin", small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(platform_path_absolute("", small, sizeof small), 0);
  EXPECT_EQ(platform_path_absolute(nullptr, small, sizeof small), 0);
}

// What goes in comes back out, up to the end of the stream; binary bytes
// (zeros, 0xFF) pass unchanged.
TEST(PlatformMemoryStreams, WrittenBytesReadBack) {
  char* bytes = nullptr;
  size_t length = 1;
  FILE* out = platform_memory_stream_open(&bytes, &length);
  ASSERT_NE(out, nullptr);
  // The length is given because the zero byte would otherwise end the string after "GF".
  const std::string text("GF\0\xFF tail", 9);
  ASSERT_EQ(fwrite(text.data(), 1, text.size(), out), text.size());
  EXPECT_EQ(ftell(out), long(text.size()));
  // The buffer and length are read only after the close, which flushes what the stream still
  // holds.
  ASSERT_EQ(fclose(out), 0);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(bytes, length), text);

  FILE* in = platform_memory_reader_open(bytes, length);
  ASSERT_NE(in, nullptr);
  char back[16] = {};
  // Asking for 16 bytes when 9 are there makes the read stop at the stream's end.
  EXPECT_EQ(fread(back, 1, sizeof back, in), text.size());
  EXPECT_EQ(std::string(back, text.size()), text);
  EXPECT_EQ(fgetc(in), EOF);
  fclose(in);
  // The written buffer belongs to the caller, and it is freed only once the reader over it is
  // closed.
  free(bytes);

  EXPECT_EQ(platform_memory_reader_open(text.data(), 0), nullptr);
  EXPECT_EQ(platform_memory_reader_open(nullptr, 4), nullptr);
  EXPECT_EQ(platform_memory_stream_open(nullptr, &length), nullptr);
}

}  // namespace
