// The user-folder check and the start-up sweep over a list of folders: the
// GENESIS_USER_DIR rule and the reasons by table, nothing left behind, a run
// killed between the probe's write and its removal leaving only what the
// sweep takes, and every folder swept once with its removals told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/process.h"
#include "tests/host/host_test_files.h"
#include "tests/support/killed_writers.h"

// The probe's removal, through the link's wrap: a child set to die there ends
// as a run killed between the probe's write and its removal.
bool s_die_at_remove = false;
extern "C" int __real__Z20platform_file_removePKc(const char* path);
extern "C" int __wrap__Z20platform_file_removePKc(const char* path) {
  if (s_die_at_remove) _exit(0);
  return __real__Z20platform_file_removePKc(path);
}

namespace {

TEST(FolderCheck, ReasonsByTableAndNothingLeftBehind) {
  TempDir dir;
  write_file(dir.file("plain"), "x");
  const struct {
    std::string folder;
    const char* reason;  // null: usable; "": the system's words
  } cases[] = {
      {dir.file("fresh"), nullptr},
      {dir.file("a/b/c/"), nullptr},
      {dir.file("plain"), "not a folder"},
      {dir.file("plain/below"), "not a folder"},
      {"/proc", "no files can be created in it (a system folder such as /proc)"},  // even for root
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const char* reason = platform_folder_unusable(c.folder.c_str());
    if (!c.reason) {
      EXPECT_EQ(reason, nullptr) << reason;
      struct stat st = {};
      ASSERT_EQ(stat(c.folder.c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_TRUE(list_folder(c.folder).empty()) << *list_folder(c.folder).begin();
      continue;
    }
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(reason[0], '\0');
    if (c.reason[0]) {
      EXPECT_STREQ(reason, c.reason);
    }
  }
}

// The refusal both program kinds show: the folder without its trailing "/",
// the reason after it, the text cut to the buffer.
TEST(FolderCheck, UserFolderRefusalText) {
  TempDir dir;
  write_file(dir.file("plain"), "x");
  const std::string plain = dir.file("plain");
  const struct {
    std::string folder;
    size_t capacity;
    int usable;
    std::string message;
  } cases[] = {
      {dir.file("made//"), 200, 1, ""},
      {plain + "//", 200, 0, "user folder '" + plain + "' cannot be used: not a folder"},
      {plain + "/below/", 200, 0, "user folder '" + plain + "/below' cannot be used: not a folder"},
      {plain, 12, 0, "user folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    char message[256] = {};
    EXPECT_EQ(platform_user_folder_usable(c.folder.c_str(), message, c.capacity), c.usable);
    EXPECT_EQ(std::string(message), c.message);
  }
  EXPECT_EQ(platform_user_folder_usable(plain.c_str(), nullptr, 0), 0) << "no buffer: the answer only";
}

// A folder must leave room for the longest fixed name within the path limit:
// one character more is refused before anything is made, whatever the 510
// rule lets through.
TEST(FolderCheck, FolderTooLongForItsLongestFileName) {
  const std::string longest = platform_user_folder_longest_name();
  size_t most = 0;
  for (size_t i = 0; i < k_platform_user_folder_name_count; ++i)
    most = std::max(most, strlen(k_platform_user_folder_names[i]));
  ASSERT_EQ(longest.size(), most);
  TempDir dir;
  // Folders of exactly n characters: names of at most 200 under dir.
  const auto folder_of = [&](size_t n) {
    std::string f = dir.path();
    while (f.size() < n) {
      const size_t left = n - f.size();
      if (left >= 2)
        f += "/" + std::string(std::min<size_t>(200, left - 1), 'u');
      else
        f += 'u';
    }
    return f;
  };
  const size_t fits = PLATFORM_USER_PATH_MAX - 1 - longest.size();
  for (const size_t n : {fits, fits + 1, size_t(510)}) {
    SCOPED_TRACE(n);
    const std::string folder = folder_of(n);
    ASSERT_EQ(folder.size(), n);
    char message[1024] = {};
    const int usable = platform_user_folder_usable(folder.c_str(), message, sizeof message);
    EXPECT_EQ(usable, n == fits ? 1 : 0) << message;
    if (n == fits) {
      EXPECT_TRUE(std::filesystem::is_directory(folder));
      EXPECT_LE((folder + "/" + longest).size(), size_t(PLATFORM_USER_PATH_MAX));
      continue;
    }
    EXPECT_EQ(std::string(message), "user folder '" + folder + "' cannot be used: its path is too long for the files "
                                    "kept in it (" + std::to_string(n) + " characters, at most " +
                                    std::to_string(fits) + ", so that its longest file name, " + longest + ", fits)");
    EXPECT_FALSE(std::filesystem::exists(folder)) << "nothing made";
  }
}

// The rule a GENESIS_USER_DIR that is set must keep, the same in the hub and
// the game programs: absolute, at most 510 bytes. Nothing is made or probed.
TEST(FolderCheck, UserDirValueRule) {
  const char* refusal = "GENESIS_USER_DIR must be an absolute directory path";
  const struct {
    std::string value;
    size_t capacity;
    int usable;
    std::string message;
  } cases[] = {
      {"/", 100, 1, ""},
      {"/" + std::string(509, 'd'), 100, 1, ""},  // 510 bytes
      {"/" + std::string(510, 'd'), 100, 0, refusal},
      {"/no/such/folder/yet", 100, 1, ""},
      {"relative/dir", 100, 0, refusal},
      {"./dir", 100, 0, refusal},
      {"~/dir", 100, 0, refusal},
      {"relative", 17, 0, "GENESIS_USER_DIR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.substr(0, 40) + " (" + std::to_string(c.value.size()) + " bytes)");
    char message[128] = {};
    EXPECT_EQ(platform_user_dir_value_usable(c.value.c_str(), message, c.capacity), c.usable);
    EXPECT_EQ(std::string(message), c.message);
  }
  EXPECT_FALSE(std::filesystem::exists("/no/such/folder/yet"));
  EXPECT_EQ(platform_user_dir_value_usable("rel", nullptr, 0), 0) << "no buffer: the answer only";
}

// A run killed after the probe is written leaves a temporary of the store's
// naming, never a file of a name of its own; the next start-up sweep takes it.
TEST(FolderCheck, AKilledProbeIsSwept) {
  TempDir dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    s_die_at_remove = true;
    platform_folder_unusable(dir.path().c_str());
    _exit(3);  // the removal was never reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const std::set<std::string> left = list_folder(dir.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(platform_atomic_temporary_pid(left.begin()->c_str()), static_cast<unsigned long>(child)) << *left.begin();
  EXPECT_EQ(left.begin()->rfind("user-folder-check.tmp-", 0), 0u) << *left.begin();
  const char* const folders[] = {dir.path().c_str()};
  EXPECT_EQ(platform_atomic_sweep_folders(folders, 1, "test"), 1);
  EXPECT_TRUE(list_folder(dir.path()).empty());
}

// Each folder is swept once however often it is named; null and empty
// entries are skipped; each folder with removals is told.
TEST(FolderCheck, SweepTakesEachFolderOnceAndTellsRemovals) {
  TempDir dir;
  const pid_t ended = ended_process_id();
  ASSERT_GT(ended, 0);
  const std::string a = dir.file("a"), b = dir.file("b"), c = dir.file("c");
  for (const std::string& folder : {a, b, c}) ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string stale = "settings.ini.tmp-" + std::to_string(ended) + "-0x1f-";
  write_file(a + "/" + stale + "0", "x");
  write_file(b + "/" + stale + "0", "x");
  write_file(b + "/" + stale + "1", "x");
  write_file(c + "/settings.ini", "kept");
  const char* const folders[] = {a.c_str(), nullptr, b.c_str(), "", a.c_str(), c.c_str(), b.c_str()};
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform_atomic_sweep_folders(folders, sizeof folders / sizeof folders[0], "tag"), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[tag] removed 1 stale temporary file of ended runs from " + a + "\n" +
                "[tag] removed 2 stale temporary files of ended runs from " + b + "\n");
  EXPECT_TRUE(list_folder(a).empty());
  EXPECT_TRUE(list_folder(b).empty());
  EXPECT_EQ(list_folder(c), std::set<std::string>{"settings.ini"});
  EXPECT_EQ(platform_atomic_sweep_folders(nullptr, 3, "tag"), 0);
}

}  // namespace
