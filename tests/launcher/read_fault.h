// A read fault for the binding tests: with the program linked with
// -Wl,--wrap=_Z22platform_file_read_allPKcPSt6vectorIhSaIhEE, every
// whole-file read fails (errno EIO) while g_read_fault is set, as a file the
// process may not read would (root ignores permissions); with
// g_read_fault_path set, only reads of that path. Include it in one file of a
// test program.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

inline bool g_read_fault = false;
// When set, only reads of this path fail.
inline const char* g_read_fault_path = nullptr;

extern "C" int __real__Z22platform_file_read_allPKcPSt6vectorIhSaIhEE(const char* path, std::vector<uint8_t>* out);
extern "C" int __wrap__Z22platform_file_read_allPKcPSt6vectorIhSaIhEE(const char* path, std::vector<uint8_t>* out) {
  if (g_read_fault && (!g_read_fault_path || std::strcmp(path, g_read_fault_path) == 0)) {
    errno = EIO;
    return 0;
  }
  return __real__Z22platform_file_read_allPKcPSt6vectorIhSaIhEE(path, out);
}
