#include "platform/process.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int platform_user_shadow_stack_enabled(void) {
  // Linux reports enabled x86 user features as "x86_Thread_features: shstk ...".
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[512];
  int enabled = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "x86_Thread_features:", 20) == 0) {
      if (std::strstr(line + 20, "shstk")) enabled = 1;
      break;
    }
  }
  std::fclose(f);
  return enabled;
}

int platform_program_folder(char* out, unsigned long cap) {
  if (!out || cap < 2) return 0;
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  char* slash = nullptr;
  if (n > 0) {
    path[n] = 0;
    slash = std::strrchr(path, '/');
  }
  if (!slash || (unsigned long)(slash - path) + 1 > cap) {
    std::strcpy(out, ".");
    return 0;
  }
  if (slash == path) slash++;  // the root folder itself
  *slash = 0;
  std::strcpy(out, path);
  return 1;
}

unsigned long platform_process_id(void) { return (unsigned long)getpid(); }

int platform_program_path(char* out, unsigned long cap) {
  if (!out || cap == 0) return 0;
  out[0] = 0;
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || (size_t)n >= sizeof path || (unsigned long)n >= cap) return 0;
  std::memcpy(out, path, size_t(n));
  out[n] = 0;
  return 1;
}
