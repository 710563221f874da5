// The frame waits: sleeping until a performance-counter deadline on the
// high-resolution timer (made on first use), woken 0.1 ms early and finished
// by a busy wait on the counter, or by millisecond sleeps when no timer can
// be had. A wait longer than 50 ms goes in 50 ms slices, and after each one
// the events are pumped and a quit request (a closed window, SIGINT, SIGTERM)
// ends the wait early, left queued for the frame loop. Main thread.
#pragma once

#include <cstdint>

// Waits until the counter reaches deadline; the counter read when it did
// (before the deadline after a quit request). frequency 0 (or a deadline
// already passed) returns at once.
uint64_t genesis_host_wait_until(uint64_t deadline, uint64_t frequency);
// Sleeps until the counter reaches deadline (or a quit request), without the
// final busy wait.
void genesis_host_park_until(uint64_t deadline, uint64_t frequency);
// 1 when the high-resolution timer exists, else 0.
int genesis_host_wait_native_active(void);
// Closes the timer; a later wait makes it again.
void genesis_host_wait_shutdown(void);
