// Minimal runner services until the runner's start-up lands (it replaces
// this file under the same names). The pacing mode lives with pacing
// (host_pacing.cpp), the crash report in crash_report.cpp.
#include "runtime/host/host_services.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/process.h"
#include "runtime/host/host_frame_utils.h"

FILE* g_yield_log_file;
uint32_t g_ws_margin;

static std::string program_folder(void) {
  char folder[1024];
  platform_program_folder(folder, sizeof folder);  // "." when unknown
  return folder;
}

static std::string file_folder(void) {
  const char* user = getenv("GENESIS_USER_DIR");
  return (user && user[0]) ? std::string(user) : program_folder();
}

const char* exe_relative(const char* name) {
  static char buffer[513];
  const std::string folder = file_folder();
  const int n = snprintf(buffer, sizeof buffer, "%s/%s", folder.c_str(), name ? name : "");
  if (n < 0 || size_t(n) >= sizeof buffer) {
    // A cut path names another file: none is better.
    fprintf(stderr, "[host] path too long (%d characters, at most 512): %s/%s\n", n, folder.c_str(),
            name ? name : "");
    buffer[0] = 0;
  }
  return buffer;
}

int resolve_runner_path(const char* path, char* out, size_t cap) {
  if (!path || !path[0] || !out || cap == 0) return 0;
  const int n = path_is_absolute(path)
                    ? snprintf(out, cap, "%s", path)
                    : snprintf(out, cap, "%s/%s", file_folder().c_str(), path);
  return n >= 0 && size_t(n) < cap ? 1 : 0;
}
