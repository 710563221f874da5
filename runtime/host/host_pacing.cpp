// Frame pacing: the target rate, the guest pacer and the two start-up modes.
// The frame's present with the wait and the interpolated presents:
// host_pacing_present.cpp.
#include "runtime/host/host_pacing.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/host/game_spec.h"
#include "runtime/host/host_pacing_internal.h"
#include "runtime/host/host_services.h"

// ---- Module state ------------------------------------------------------------

FramePacer s_guest_pacer;
FramePacer s_present_pacer;
uint32_t g_pacing_mode = 0;
int32_t s_interlace_display_mode = 0;

namespace {

double s_target_rate = 60000.0 / 1001.0;
uint64_t s_frequency;

// A given rate below one frame a second is refused (each wait would outlast
// any reason to wait): the line, and 0, as if none were given.
// A given rate counts only as a finite number of at least 1 fps, and at most
// a million (a frame shorter than a microsecond has no wait left to pace):
// inf or 1e308 would run unpaced, nan or 0 fall back without a word. text is
// the rate as typed (null: not known): one that is not wholly a number is
// quoted, not the 0 or the leading digits it reads as.
double usable_rate(double fps, int given, const char* source, const char* text) {
  if (!given && fps == 0.0) return 0.0;
  if (std::isfinite(fps) && fps >= 1.0 && fps <= 1e6) return fps;
  char* end = nullptr;
  if (text) strtod(text, &end);
  if (text && (end == text || *end))
    fprintf(stderr, "[pacer] %s \"%s\" is not a frame rate; ignored\n", source, text);
  else if (!std::isfinite(fps))
    fprintf(stderr, "[pacer] %s %g is not a frame rate; ignored\n", source, fps);
  else if (fps > 1e6)
    fprintf(stderr, "[pacer] %s %g fps is above 1000000 fps; ignored\n", source, fps);
  else
    fprintf(stderr, "[pacer] %s %g fps is below 1 fps; ignored\n", source, fps);
  return 0.0;
}

}  // namespace

// ---- Target rate, guest pacer, start-up modes ----------------------------------

double host_pacing_rate(double option_fps, double ini_fps, uint32_t clock, uint32_t cycles) {
  if (option_fps > 0.0) return option_fps;
  if (ini_fps > 0.0) return ini_fps;
  if (clock && cycles) return double(clock) / double(cycles);
  return 60000.0 / 1001.0;
}

void host_guest_pacer_setup(FramePacer* pacer, uint64_t frequency, double rate, int exact, uint32_t clock,
                            uint32_t cycles) {
  *pacer = FramePacer{};
  if (exact && frequency && clock && cycles) {
    // period = frequency x cycles / clock ticks, the remainder carried as an
    // exact fraction of clock: no drift, however long the run.
    // rest x cycles always fits: both are below 2^32.
    const uint64_t whole = frequency / clock, rest = frequency % clock;
    if (whole == 0 || cycles <= UINT64_MAX / whole) {
      const uint64_t high = whole * cycles, low = rest * cycles;
      if (high <= UINT64_MAX - low / clock) {
        pacer->period = high + low / clock;
        pacer->exact_num = uint32_t(low % clock);
        pacer->exact_den = clock;
        return;
      }
    }
  }
  const double ticks = rate > 0.0 ? double(frequency) / rate : 0.0;
  const double whole = std::floor(ticks);
  pacer->period = uint64_t(whole);
  pacer->step_fraction = ticks - whole;
}

void host_pacing_mode_choose(const char* option, const char* ini, const char* spec_default, uint32_t* mode) {
  const char* name = option ? option : (ini && ini[0]) ? ini : spec_default;
  if (name) {
    if (strcmp(name, "accurate") == 0) {
      *mode = 1;
    } else if (strcmp(name, "fiber") == 0) {
      *mode = 0;
    } else {
      // The descriptor's default is not tried after a refused name.
      fprintf(stderr, "[pacing] unknown mode '%s' \xE2\x80\x94 using compiled default\n", name);
      *mode = 0;
    }
  }
  fprintf(stderr, "[pacing] mode=%s\n", *mode == 1 ? "accurate" : "fiber");
}

int32_t host_interlace_mode_choose(const char* option, const char* ini, int32_t current) {
  const char* name = option ? option : ini;
  int32_t mode = current;
  if (name && name[0]) {
    const auto is = [name](const char* a, const char* b, const char* c) {
      return strcmp(name, a) == 0 || strcmp(name, b) == 0 || strcmp(name, c) == 0;
    };
    if (is("tv", "original", "squash")) {
      mode = 0;
    } else if (is("raw", "full", "expanded")) {
      mode = 1;
    } else {
      fprintf(stderr, "[display] unknown interlace_display=%s (use tv|raw); using tv\n", name);
      mode = 0;
    }
  }
  fprintf(stderr, "[display] interlace_display=%s\n", mode == 1 ? "raw" : "tv");
  return mode;
}

void host_pacing_start(const HostPacingStart* start) {
  s_interlace_display_mode =
      host_interlace_mode_choose(start->option_interlace, start->ini_interlace, s_interlace_display_mode);
  const uint32_t clock = g_game_spec.master_clock_hz, cycles = g_game_spec.cycles_per_frame;
  const double option_fps =
      usable_rate(start->option_fps, start->option_fps_given, "--target-fps", start->option_fps_text);
  const double ini_fps = usable_rate(start->ini_fps, 0, "debug.ini target_fps", nullptr);
  s_target_rate = host_pacing_rate(option_fps, ini_fps, clock, cycles);
  fprintf(stderr, "[pacer] target frame rate: %.4f fps\n", s_target_rate);
  s_frequency = SDL_GetPerformanceFrequency();
  const int rate_given = option_fps > 0.0 || ini_fps > 0.0;
  host_guest_pacer_setup(&s_guest_pacer, s_frequency, s_target_rate, !rate_given, clock, cycles);
}

void host_pacing_mode_start(const char* option_pacing, const char* ini_pacing) {
  host_pacing_mode_choose(option_pacing, ini_pacing, g_game_spec.pacing_default, &g_pacing_mode);
}

double host_target_rate(void) { return s_target_rate; }

uint64_t host_pacing_frequency(void) { return s_frequency; }
