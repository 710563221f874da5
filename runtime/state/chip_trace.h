// Chip-trace context of the sound-chip write queue: the master-cycle offset of
// the last chip write, the vertical-interrupt mark and the per-write trace
// hook. This build compiles the trace itself out; the hook does nothing.
// (The frame, line and writer-PC counters of the same context are declared
// in state_services.h.)
#pragma once

#include <cstdint>

// Master-cycle offset in the frame of the last sound-chip write (set by
// audio_event_push).
extern uint32_t g_snd_mc;
// Vertical-interrupt mark of the sound diagnostics: the guest frame counter
// as the runner's pre-raster hook last read it.
extern uint32_t g_snd_vint;

// Called by audio_event_push for every chip write: kind 1 PSG (port 0), kind 0
// YM2612 (port 0-3). Does nothing in this build.
void snd_trace_chip(int kind, uint8_t port, uint8_t value);

// Writes the chip-write trace ring to path. Not compiled into this build:
// prints a note on stderr and writes nothing.
void chip_trace_dump(const char* path);
