// A high-resolution one-shot timer for the frame waits: armed for a relative
// time in 100-nanosecond units, then waited on without a time-out. One owner
// thread.
#pragma once

#include <cstdint>

struct PlatformTimer;

// A new timer, or null when the system cannot make one.
PlatformTimer* platform_timer_create(void);
// Arms the timer to expire units x 100 ns from now (0 expires at once). 1, or
// 0 when it cannot be armed.
int platform_timer_arm(PlatformTimer* timer, uint64_t units);
// Blocks until the armed time has passed. 1, or 0 on failure (nothing armed
// counts as a failure rather than a wait without end).
int platform_timer_wait(PlatformTimer* timer);
// Closes the timer; null does nothing.
void platform_timer_close(PlatformTimer* timer);
