// Boot timing: optional start-up timestamps on standard error, switched on
// by the environment and decided once for the process.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "launcher/core/launcher_services.h"
#include "platform/process.h"

namespace {

int s_on = -1;  // -1 not yet decided, 0 off, 1 on
uint64_t s_freq = 0;
uint64_t s_t0 = 0;
uint64_t s_prev = 0;

const char* set_text(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] ? v : nullptr;
}

void decide() {
  const char* v = set_text("PSX_LAUNCHER_BOOT_TIMING");
  if (!v) v = set_text("REZ_BOOT_TIMING");
  s_on = 0;
  if (!platform_flag_value(v)) return;
  s_freq = SDL_GetPerformanceFrequency();
  if (s_freq == 0) return;
  s_t0 = s_prev = SDL_GetPerformanceCounter();
  s_on = 1;
}

double ms(uint64_t ticks) { return double(ticks) * 1000.0 / double(s_freq); }

}  // namespace

void launcher_boot_timing_mark(const char* mark) {
  const bool first = s_on < 0;
  if (first) decide();
  if (s_on == 0) return;
  // The first reading is both the start and the previous mark.
  const uint64_t now = first ? s_t0 : SDL_GetPerformanceCounter();
  std::fprintf(stderr, "[boot-timing] +%7.1f ms  total %7.1f ms  %s\n", ms(now - s_prev), ms(now - s_t0),
               mark && mark[0] ? mark : "?");
  std::fflush(stderr);
  s_prev = now;
}
