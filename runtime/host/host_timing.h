// Host timing log: the frame loop records every slow frame (over 49,999 us)
// and every frame in which the audio bridge concealed a gap, with its phase
// durations and the audio output's timing, in a ring of the last 128; at the
// end of a run GENESIS_HOST_TIMING_DUMP prints it. Not kept under --benchmark
// or while turbo runs (the loop does not call in then). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/host/host_loop.h"

enum : uint32_t {
  HOST_HITCH_RING = 128,
  HOST_HITCH_US = 49999,  // a frame longer than this is a hitch
};

struct HostHitchRecord {
  uint32_t frame;
  uint32_t total_us;
  HostFrameTiming phase_us;  // input, simulation, reserved, post, audio, persistence, present, layout, pacer
  uint64_t conceals;         // the audio bridge's concealment events
  uint64_t repeated;         // and concealed frames
  uint32_t lock_us;          // the audio output's device-lock wait,
  uint32_t callback_us;      // callback peak and bridge fill at its last delivery
  uint32_t fill_us;
};
static_assert(offsetof(HostHitchRecord, phase_us) == 8 && offsetof(HostHitchRecord, conceals) == 48 &&
                  offsetof(HostHitchRecord, lock_us) == 64 && sizeof(HostHitchRecord) == 80,
              "HostHitchRecord");

struct HostTimingLog {
  HostHitchRecord ring[HOST_HITCH_RING];  // record n at n mod 128
  uint32_t events;                        // records ever written
  uint32_t max_frame_us;                  // longest frame seen
};

// The run's log.
extern HostTimingLog s_host_timing_log;

// End of a frame: its number, its total in microseconds and its phases; a
// hitch is recorded with the audio output's timing of the moment.
void host_hitch_update(uint32_t frame, uint32_t total_us, const HostFrameTiming* timing);
// 1 when GENESIS_HOST_TIMING_DUMP is set, non-empty and does not start with "0".
int host_timing_dump_requested(void);
// The header line and the retained records, oldest first.
void host_timing_dump(const HostTimingLog* log, FILE* stream);
