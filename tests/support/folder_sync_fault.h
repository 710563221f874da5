// A folder-commit fault, as a disk whose folder entries cannot be committed
// gives: with the program linked with -Wl,--wrap=fsync, every fsync of a
// folder fails with the errno value in g_folder_sync_fault while it is not 0;
// files commit as usual, so a rename has already taken place when its folder's
// commit fails. Include it in one file of a test program.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cerrno>

inline std::atomic<int> g_folder_sync_fault{0};

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
  struct stat st;
  const int fault = g_folder_sync_fault.load();
  if (fault && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = fault;
    return -1;
  }
  return __real_fsync(fd);
}
