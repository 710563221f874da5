#include "platform/process.h"

#include <cstdio>
#include <cstring>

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
