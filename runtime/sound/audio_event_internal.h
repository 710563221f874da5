// What only the queue and its tests need.
#pragma once

#include <cstdint>

// Events lost to a full ring since the start of the run (never reset).
uint64_t audio_event_overflow_count(void);
