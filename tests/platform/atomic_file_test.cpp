// Atomic replace in a temporary folder: refusals that create nothing, empty
// contents, a leftover temporary name, a child whose file-size limit stops
// the write, a folder commit that fails after the move (fsync wrapped),
// children killed while storing two contents by turns, names at the 255-byte
// limit, and the lock between processes.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <csignal>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process.h"
#include "platform/files.h"
#include "tests/host/host_test_files.h"
#include "tests/support/folder_sync_fault.h"
#include "tests/support/killed_writers.h"

namespace {

int store(const std::string& path, const std::string& bytes) {
  return platform_atomic_file_store(path.c_str(), bytes.data(), bytes.size());
}

// The temporary name the store makes from this buffer and attempt.
std::string temp_name(const std::string& path, const char* buffer, unsigned attempt) {
  char name[1024];
  snprintf(name, sizeof name, "%s.tmp-%lu-%p-%u", path.c_str(), platform_process_id(),
           static_cast<const void*>(buffer), attempt);
  return name;
}

}  // namespace

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesOnlyTheTarget) {
  TempDir dir;
  std::string path = dir.file("settings.ini");
  EXPECT_EQ(store(path, "first contents, longer than the second"), 1);
  EXPECT_EQ(store(path, "second"), 1);
  EXPECT_EQ(read_file(path), "second");
  EXPECT_EQ(list_folder(dir.path()), std::set<std::string>{"settings.ini"});
}

TEST(AtomicFile, ZeroBytesStoreAnEmptyFile) {
  TempDir dir;
  std::string path = dir.file("empty.srm");
  EXPECT_EQ(platform_atomic_file_store(path.c_str(), nullptr, 0), 1);  // creates
  EXPECT_TRUE(file_exists(path));
  EXPECT_EQ(read_file(path), "");
  write_file(path, "old");
  EXPECT_EQ(platform_atomic_file_store(path.c_str(), "unused", 0), 1);  // truncates
  EXPECT_EQ(read_file(path), "");
}

TEST(AtomicFile, RefusalsCreateNothing) {
  TempDir dir;
  EXPECT_EQ(store(dir.file("no-such-folder/file.bin"), "contents"), 0);
  EXPECT_EQ(platform_atomic_file_store(nullptr, "x", 1), 0);
  EXPECT_EQ(platform_atomic_file_store("", "x", 1), 0);
  EXPECT_EQ(platform_atomic_file_store(dir.file("null.bin").c_str(), nullptr, 1), 0);
  EXPECT_TRUE(list_folder(dir.path()).empty());
  EXPECT_FALSE(file_exists(dir.file("no-such-folder")));
}

// Paths are bytes on this system: a name that is not UTF-8 is stored as it
// is, like a well-formed one.
TEST(AtomicFile, NamesOfAnyBytesAreStored) {
  const struct {
    const char* what;
    const char* name;
  } cases[] = {
      {"UTF-8", "sp\xc3\xa4ter \xe2\x82\xac \xf0\x9f\x98\x80.cfg"},
      {"stray continuation byte", "bad\x80.bin"},
      {"byte 0xFF", "bad\xff.bin"},
      {"overlong NUL", "bad\xc0\x80.bin"},
      {"encoded surrogate", "bad\xed\xa0\x80.bin"},
      {"above U+10FFFF", "bad\xf4\x90\x80\x80.bin"},
      {"cut sequence", "bad\xe2\x82"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string folder = dir.file(std::string("user\xe9-") + c.name);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << c.what;
    const std::string path = folder + "/" + c.name;
    EXPECT_EQ(store(path, "ok"), 1) << c.what;
    EXPECT_EQ(read_file(path), "ok") << c.what;
    EXPECT_EQ(list_folder(folder), std::set<std::string>{c.name}) << c.what;
  }
}

// A replaced file keeps its permission bits, whatever the umask; a new one
// gets the umask's.
TEST(AtomicFile, AReplacedFileKeepsItsMode) {
  TempDir dir;
  const mode_t old_mask = umask(022);
  for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0444), mode_t(0755)}) {
    const std::string path = dir.file("keys-" + std::to_string(mode) + ".ini");
    write_file(path, "old");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    EXPECT_EQ(store(path, "new"), 1) << std::oct << mode;
    EXPECT_EQ(read_file(path), "new");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
  }
  const std::string fresh = dir.file("fresh.ini");
  EXPECT_EQ(store(fresh, "x"), 1);
  struct stat st;
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  umask(old_mask);
}

// A symbolic link is written through: the link stays a link, its target
// takes the new contents (a relative link from the link's folder, a chain,
// a link whose target does not exist yet); a loop of links stores nothing.
TEST(AtomicFile, WritesThroughSymbolicLinks) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.file("links").c_str(), 0700), 0);
  write_file(dir.file("real/a.ini"), "old a");
  ASSERT_EQ(chmod(dir.file("real/a.ini").c_str(), 0600), 0);
  const struct {
    const char* link;
    const char* target;  // as written in the link
    std::string file;    // the file that takes the contents
  } cases[] = {
      {"links/relative.ini", "../real/a.ini", dir.file("real/a.ini")},
      {"links/absolute.ini", nullptr, dir.file("real/a.ini")},
      {"links/chain.ini", "relative.ini", dir.file("real/a.ini")},
      {"links/dangling.ini", "../real/new.ini", dir.file("real/new.ini")},
  };
  const std::string absolute = dir.file("real/a.ini");
  for (const auto& c : cases) {
    const char* target = c.target ? c.target : absolute.c_str();
    ASSERT_EQ(symlink(target, dir.file(c.link).c_str()), 0) << c.link;
  }
  for (const auto& c : cases) {
    const std::string contents = std::string("through ") + c.link;
    EXPECT_EQ(store(dir.file(c.link), contents), 1) << c.link;
    EXPECT_TRUE(platform_path_is_link(dir.file(c.link).c_str())) << c.link;
    EXPECT_EQ(read_file(c.file), contents) << c.link;
    EXPECT_EQ(read_file(dir.file(c.link)), contents) << c.link;
  }
  struct stat st;
  ASSERT_EQ(stat(absolute.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(list_folder(dir.file("real")), (std::set<std::string>{"a.ini", "new.ini"}));

  ASSERT_EQ(symlink("loop-b", dir.file("links/loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", dir.file("links/loop-b").c_str()), 0);
  EXPECT_EQ(store(dir.file("links/loop-a"), "x"), 0);
  EXPECT_TRUE(platform_path_is_link(dir.file("links/loop-a").c_str()));
}

TEST(AtomicFile, ALeftoverFirstCandidateMakesItTakeTheNext) {
  TempDir dir;
  std::string path = dir.file("state.bin");
  std::vector<char> name(path.size() + PLATFORM_ATOMIC_NAME_EXTRA);
  std::string leftover = temp_name(path, name.data(), 0);
  write_file(leftover, "someone else's");
  EXPECT_EQ(platform_atomic_file_store_named(path.c_str(), "new", 3, name.data(), name.size()), 1);
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(read_file(leftover), "someone else's");
  EXPECT_EQ(list_folder(dir.path()).size(), 2u);  // the target and the untouched leftover
}

TEST(AtomicFile, SixteenTakenNamesFail) {
  TempDir dir;
  std::string path = dir.file("state.bin");
  write_file(path, "old");
  std::vector<char> name(path.size() + PLATFORM_ATOMIC_NAME_EXTRA);
  for (unsigned i = 0; i < PLATFORM_ATOMIC_ATTEMPTS; ++i) write_file(temp_name(path, name.data(), i), "x");
  errno = 0;
  EXPECT_EQ(platform_atomic_file_store_named(path.c_str(), "new", 3, name.data(), name.size()), 0);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(list_folder(dir.path()).size(), 1u + PLATFORM_ATOMIC_ATTEMPTS);
}

// The folder's commit fails after the move: each call fails with the
// commit's error and says the move took place, the new contents are under
// the target name and no temporary is left. A later failure before any move,
// or on another thread, says it did not.
TEST(AtomicFile, AFolderCommitFailingAfterTheMoveIsToldApart) {
  TempDir dir;
  const std::string path = dir.file("save.srm"), from = dir.file("from.bin");
  char name[1024];
  const struct {
    const char* what;
    bool staged;  // from.bin written first
    int (*call)(const std::string& from, const std::string& path, char* name);
  } cases[] = {
      {"store", false, [](const std::string&, const std::string& p, char*) { return store(p, "new"); }},
      {"store with a name buffer", false,
       [](const std::string&, const std::string& p, char* n) {
         return platform_atomic_file_store_named(p.c_str(), "new", 3, n, 1024);
       }},
      {"replace", true, [](const std::string& f, const std::string& p, char*) {
         return platform_file_replace(f.c_str(), p.c_str());
       }},
      {"move to a new name", true, [](const std::string& f, const std::string& p, char*) {
         std::remove(p.c_str());
         return platform_file_move_new(f.c_str(), p.c_str());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(path, "old");
    if (c.staged) write_file(from, "new");
    g_folder_sync_fault = EIO;
    errno = 0;
    const int result = c.call(from, path, name);
    const int error = errno;
    g_folder_sync_fault = 0;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, EIO);
    EXPECT_EQ(platform_file_moved_unsynced(), 1);
    errno = error;
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform_atomic_store_in_place(result, path.c_str(), "test"), 1) << "in place counts as stored";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[test] " + path + " written, but its folder could not be synced: " + std::strerror(EIO) +
                  "; it may not survive a power cut\n");
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(list_folder(dir.path()), std::set<std::string>{"save.srm"});
    int other = -1;
    std::thread([&] { other = platform_file_moved_unsynced(); }).join();
    EXPECT_EQ(other, 0) << "another thread's own";
  }
  EXPECT_EQ(store(dir.file("no-such-folder/file.bin"), "contents"), 0);
  EXPECT_EQ(platform_file_moved_unsynced(), 0) << "a store that failed before its move";
  EXPECT_EQ(platform_atomic_store_in_place(0, "x", "test"), 0);
  g_folder_sync_fault = EIO;
  EXPECT_EQ(platform_file_replace(dir.file("absent").c_str(), path.c_str()), 0);
  g_folder_sync_fault = 0;
  EXPECT_EQ(platform_file_moved_unsynced(), 0) << "a replace that failed at the move";
  EXPECT_EQ(store(path, "newer"), 1);
  EXPECT_EQ(read_file(path), "newer");
}

// The write stops at the limit (EFBIG, the signal ignored): the store fails,
// removes its temporary and keeps the old file byte for byte.
TEST(AtomicFile, AFileSizeLimitKeepsTheOldFile) {
  TempDir dir;
  std::string path = dir.file("save.srm");
  std::string old_bytes = "old contents that must survive\n";
  write_file(path, old_bytes);
  std::string new_bytes(100000, 'n');
  int status = run_child([&] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    return store(path, new_bytes) == 0 ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(path), old_bytes);
  EXPECT_EQ(list_folder(dir.path()), std::set<std::string>{"save.srm"});
}

// Children store two contents by turns and are killed at random moments; the
// target always holds one of them whole (killed children may leave a
// temporary behind, never a mixture under the target name).
TEST(AtomicFile, KilledWritersLeaveOneContentWhole) {
  TempDir dir;
  std::string path = dir.file("target.bin");
  const std::string a(150000, 'a'), b(23000, 'b');
  ASSERT_EQ(store(path, a), 1);
  kill_writers_at_random(
      25, 4000,
      [&] {
        for (;;) {
          store(path, b);
          store(path, a);
        }
      },
      [&](int round, int delay) {
        const std::string now = read_file(path);
        EXPECT_TRUE(now == a || now == b) << "round " << round << " after " << delay << " us: " << now.size()
                                          << " bytes";
      });
  // What the killed writers left goes at the next start.
  platform_atomic_sweep_stale(dir.path().c_str());
  EXPECT_EQ(list_folder(dir.path()), std::set<std::string>{"target.bin"});
}

// The start-up sweep: temporaries of an ended process go, those of a running
// one and names of another making stay.
TEST(AtomicFile, SweepRemovesOnlyTheTemporariesOfEndedProcesses) {
  TempDir dir;
  const pid_t ended = ended_process_id();
  ASSERT_GT(ended, 0);
  const std::string dead = std::to_string(ended), live = std::to_string(platform_process_id());
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {"native_save_1.bin.tmp-" + dead + "-0x7ffd1c2e3a40-0", true},
      {"settings.ini.tmp-" + dead + "-0x55d0e1f2a2b0-3", true},
      {"native_save_2.bin.tmp-" + live + "-0x7ffd1c2e3a40-0", false},
      {"notes.tmp-" + dead + "-1", false},                      // not the store's naming
      {"notes.tmp-" + dead + "-0x12-", false},                  // no attempt number
      {"dispatch_misses.toml.tmp", false},
      {"native_save_3.bin", false},
  };
  for (const Case& c : cases) write_file(dir.file(c.name), "x");
  ASSERT_EQ(mkdir(dir.file("logs.tmp-" + dead + "-0x1-0").c_str(), 0755), 0);  // a folder stays
  EXPECT_EQ(platform_atomic_sweep_stale(dir.path().c_str()), 2);
  for (const Case& c : cases) EXPECT_EQ(file_exists(dir.file(c.name)), !c.removed) << c.name;
  EXPECT_EQ(platform_atomic_sweep_stale((dir.path() + "/absent").c_str()), 0);
}

// Every name a folder can hold gets its file, also when "<name>.tmp-..."
// would pass the 255-byte limit of a name: the temporary is then a short one
// beside it that the start-up sweep still recognises when a kill leaves it.
TEST(AtomicFile, NamesUpToTheLimitAreStoredAndTheirTemporariesSwept) {
  TempDir dir;
  for (size_t length : {200u, 207u, 208u, 226u, 232u, 255u}) {
    const std::string path = dir.file(std::string(length - 4, 'n') + ".srm");
    EXPECT_EQ(store(path, "save"), 1) << length;
    EXPECT_EQ(read_file(path), "save") << length;
    EXPECT_EQ(store(path, "again"), 1) << length;
    EXPECT_EQ(read_file(path), "again") << length;
    std::vector<char> name(path.size() + PLATFORM_ATOMIC_NAME_EXTRA);
    const int fd = platform_atomic_temporary_create(path.c_str(), name.data(), name.size());
    ASSERT_GE(fd, 0) << length;
    platform_file_close(fd);
    const std::string temporary(name.data());
    const std::string entry = temporary.substr(temporary.rfind('/') + 1);
    EXPECT_LE(entry.size(), 255u) << length;
    EXPECT_EQ(platform_atomic_temporary_pid(entry.c_str()), platform_process_id()) << entry;
    // As if its process had ended: the same name under a pid no process has.
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(ended, &status, 0), ended);
    const std::string live = ".tmp-" + std::to_string(platform_process_id()) + "-";
    const std::string dead = entry.substr(0, entry.rfind(live)) + ".tmp-" + std::to_string(ended) + "-" +
                             entry.substr(entry.rfind(live) + live.size());
    ASSERT_EQ(rename(temporary.c_str(), dir.file(dead).c_str()), 0) << dead;
    EXPECT_EQ(platform_atomic_sweep_stale(dir.path().c_str()), 1) << dead;
    EXPECT_EQ(list_folder(dir.path()), std::set<std::string>{path.substr(path.rfind('/') + 1)}) << length;
    platform_file_remove(path.c_str());
  }
}

// The lock of a file is held against another process until it is released.
TEST(FileLock, AnotherProcessWaitsForTheLock) {
  TempDir dir;
  const std::string path = dir.file("list.ini");
  const int lock = platform_file_lock(path.c_str());
  ASSERT_GE(lock, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Gets the lock only once the parent has written and let go.
    const int held = platform_file_lock(path.c_str());
    const bool seen = held >= 0 && read_file(path) == "parent";
    platform_file_unlock(held);
    _exit(seen ? 0 : 1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(store(path, "parent"), 1);
  platform_file_unlock(lock);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(platform_file_lock((dir.path() + "/absent/list.ini").c_str()), -1);
  platform_file_unlock(-1);
}
