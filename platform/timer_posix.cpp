// The frame-wait timer over a timerfd on CLOCK_MONOTONIC (nanosecond
// resolution; the kernel's high-resolution timers wake it within a few
// microseconds).
#include "platform/timer.h"

#include <cerrno>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

struct PlatformTimer {
  int fd;
  int armed;
};

PlatformTimer* platform_timer_create(void) {
  // The owner thread's timers expire on time rather than within the default
  // 50 us of slack the kernel may add to merge wake-ups.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  if (fd < 0) return nullptr;
  PlatformTimer* timer = static_cast<PlatformTimer*>(std::calloc(1, sizeof(PlatformTimer)));
  if (!timer) {
    close(fd);
    return nullptr;
  }
  timer->fd = fd;
  return timer;
}

int platform_timer_arm(PlatformTimer* timer, uint64_t units) {
  if (!timer) return 0;
  // An all-zero it_value disarms a timerfd: a zero wait is one nanosecond.
  const uint64_t ns = units > UINT64_MAX / 100 ? UINT64_MAX : units * 100;
  itimerspec spec = {};
  spec.it_value.tv_sec = time_t(ns / 1000000000u);
  spec.it_value.tv_nsec = long(ns % 1000000000u);
  if (ns == 0) spec.it_value.tv_nsec = 1;
  if (timerfd_settime(timer->fd, 0, &spec, nullptr) != 0) return 0;
  timer->armed = 1;
  return 1;
}

int platform_timer_wait(PlatformTimer* timer) {
  if (!timer || !timer->armed) return 0;
  uint64_t expirations = 0;
  for (;;) {
    const ssize_t n = read(timer->fd, &expirations, sizeof expirations);
    if (n == ssize_t(sizeof expirations)) break;
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
  timer->armed = 0;
  return 1;
}

void platform_timer_close(PlatformTimer* timer) {
  if (!timer) return;
  close(timer->fd);
  std::free(timer);
}
