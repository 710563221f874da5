// A move fault, as a disk that fails a rename gives: with the program linked
// with -Wl,--wrap=rename, every rename fails with the errno value in
// g_rename_fault while it is not 0. renameat2, which moves a file only to a
// free name, is left alone, so a file can still be kept aside while the
// store over its name fails. Include it in one file of a test program.
#pragma once

#include <atomic>
#include <cerrno>

inline std::atomic<int> g_rename_fault{0};

extern "C" int __real_rename(const char* from, const char* to);
extern "C" int __wrap_rename(const char* from, const char* to) {
  const int fault = g_rename_fault.load();
  if (fault) {
    errno = fault;
    return -1;
  }
  return __real_rename(from, to);
}
