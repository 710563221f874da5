// What the waits stand on, for tests: the performance counter, the
// millisecond sleep, the platform timer and the quit check of long waits.
#pragma once

#include <cstdint>

struct PlatformTimer;

struct HostWaitOps {
  uint64_t (*counter)(void);
  void (*delay_ms)(uint32_t ms);
  PlatformTimer* (*timer_create)(void);
  int (*timer_arm)(PlatformTimer* timer, uint64_t units);  // 100-ns units
  int (*timer_wait)(PlatformTimer* timer);
  void (*timer_close)(PlatformTimer* timer);
  // After each 50 ms slice of a longer wait: 1 when a quit request waits
  // (null: never asked).
  int (*quit_pending)(void);
};

// Replaces the ops (null: SDL's counter, delay and event queue, the platform
// timer) and
// forgets the timer without closing it.
void host_wait_set_ops(const HostWaitOps* ops);
// The counter the waits read.
uint64_t host_wait_counter(void);
