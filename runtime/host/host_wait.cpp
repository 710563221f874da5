// The frame waits over the platform timer and SDL's performance counter.
#include "runtime/host/host_wait.h"

#include <SDL.h>

#include "platform/process.h"
#include "platform/timer.h"
#include "runtime/host/host_wait_internal.h"

namespace {

enum : uint64_t {
  UNITS_PER_SECOND = 10000000,  // the timer's 100-ns units
  SPIN_ONLY_UNITS = 2000,       // 0.2 ms and less: busy wait only
  EARLY_UNITS = 1000,           // the timer wakes 0.1 ms before the deadline
  SLICE_MS = 50,                // longer waits look for a quit request this often
};

uint64_t sdl_counter(void) { return SDL_GetPerformanceCounter(); }
void sdl_delay(uint32_t ms) { SDL_Delay(ms); }
// Events pumped (SDL turns SIGINT and SIGTERM into a quit request there);
// the request stays queued for the frame loop. A stop request whose quit
// event a launcher run took counts too.
int sdl_quit_pending(void) {
  if (platform_stop_requested()) return 1;
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return 0;
  SDL_PumpEvents();
  return SDL_HasEvent(SDL_QUIT) ? 1 : 0;
}

const HostWaitOps s_default_ops = {sdl_counter,        sdl_delay,           platform_timer_create,
                                   platform_timer_arm, platform_timer_wait, platform_timer_close,
                                   sdl_quit_pending};
const HostWaitOps* s_ops = &s_default_ops;

PlatformTimer* s_timer;
uint32_t s_timer_attempted;

// value x mul / div, rounded down or (up) up, without overflowing 64 bits
// (div non-zero); saturates. rest x mul fits since rest < div and mul is at
// most 10^7 against counters below 1.8 THz.
uint64_t mul_div(uint64_t value, uint64_t mul, uint64_t div, bool up = false) {
  const uint64_t whole = value / div, rest = value % div;
  if (whole && mul > UINT64_MAX / whole) return UINT64_MAX;
  const uint64_t high = whole * mul;
  const uint64_t low = (rest * mul + (up ? div - 1 : 0)) / div;
  return high > UINT64_MAX - low ? UINT64_MAX : high + low;
}

// Made on the first wait that needs it; a failure is not retried until the
// timer is shut down.
PlatformTimer* timer(void) {
  if (!s_timer_attempted) {
    s_timer_attempted = 1;
    s_timer = s_ops->timer_create();
  }
  return s_timer;
}

uint64_t spin_until(uint64_t deadline) {
  uint64_t now = s_ops->counter();
  while (now < deadline) now = s_ops->counter();
  return now;
}

// Sleeps until the counter (now its last reading) reaches deadline, without
// a final busy wait.
void park(uint64_t deadline, uint64_t frequency, uint64_t now) {
  for (; now < deadline; now = s_ops->counter()) {
    const uint64_t remaining = deadline - now;
    PlatformTimer* t = timer();
    if (t) {
      const uint64_t units = mul_div(remaining, UNITS_PER_SECOND, frequency);
      if (units == 0) continue;  // under 100 ns: read the counter again
      if (s_ops->timer_arm(t, units) && s_ops->timer_wait(t)) continue;
    }
    const uint64_t ms = mul_div(remaining, 1000, frequency, true);
    s_ops->delay_ms(ms == 0 ? 1 : ms > UINT32_MAX ? UINT32_MAX : uint32_t(ms));
  }
}

// A wait with more than a slice left (now the counter's last reading) sleeps
// slice by slice, asking after each one whether a quit request came, until
// at most one slice is left. 1 when one came (the wait ends early); else 0
// with *now read again.
int park_slices(uint64_t deadline, uint64_t frequency, uint64_t* now) {
  const uint64_t slice = mul_div(SLICE_MS, frequency, 1000);
  if (slice == 0) return 0;
  while (*now < deadline && deadline - *now > slice) {
    park(*now + slice, frequency, *now);
    if (s_ops->quit_pending && s_ops->quit_pending()) return 1;
    *now = s_ops->counter();
  }
  return 0;
}

}  // namespace

uint64_t host_wait_counter(void) { return s_ops->counter(); }

void host_wait_set_ops(const HostWaitOps* ops) {
  s_ops = ops ? ops : &s_default_ops;
  s_timer = nullptr;
  s_timer_attempted = 0;
}

uint64_t genesis_host_wait_until(uint64_t deadline, uint64_t frequency) {
  uint64_t now = s_ops->counter();
  if (frequency == 0 || now >= deadline) return now;
  if (park_slices(deadline, frequency, &now)) return s_ops->counter();
  if (now >= deadline) return now;
  const uint64_t remaining = deadline - now;
  if (PlatformTimer* t = timer()) {
    const uint64_t units = mul_div(remaining, UNITS_PER_SECOND, frequency);
    if (units <= SPIN_ONLY_UNITS) return spin_until(deadline);
    if (s_ops->timer_arm(t, units - EARLY_UNITS) && s_ops->timer_wait(t)) return spin_until(deadline);
  }
  // Millisecond sleeps leave the last one to two milliseconds to the spin.
  const uint64_t ms = mul_div(remaining, 1000, frequency);
  if (ms > 2) s_ops->delay_ms(ms - 1 > UINT32_MAX ? UINT32_MAX : uint32_t(ms - 1));
  return spin_until(deadline);
}

void genesis_host_park_until(uint64_t deadline, uint64_t frequency) {
  if (frequency == 0) return;
  uint64_t now = s_ops->counter();
  if (park_slices(deadline, frequency, &now)) return;
  park(deadline, frequency, now);
}

int genesis_host_wait_native_active(void) { return s_timer != nullptr; }

void genesis_host_wait_shutdown(void) {
  if (s_timer) s_ops->timer_close(s_timer);
  s_timer = nullptr;
  s_timer_attempted = 0;
}
