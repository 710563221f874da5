// Chip-trace context of the sound-chip writes: which frame, line and writer
// the last write came from, kept by the machine and the write queue, and the
// trace entry points. This build compiles the trace ring itself out: the
// per-write hook does nothing and the dump only says so.
#pragma once

#include <cstdint>

// Emulated frames (advanced once per frame by the machine's frame loop).
extern uint32_t g_snd_frame;
// Scanline of the last sound-chip write (master-cycle offset / 3420; the
// frame loop also sets it per line).
extern int32_t g_snd_line;
// Master-cycle offset in the frame of the last sound-chip write.
extern uint32_t g_snd_mc;
// Program counter of the last Z80-side writer ($FFFF after a 68000 write).
extern uint32_t g_snd_pcz;
// Vertical-interrupt mark: the guest's frame counter, stored by the runner's
// pre-raster hook.
extern uint32_t g_snd_vint;
// Trace switch; 1 from the start.
extern uint32_t g_snd_trace;

// Called by audio_event_push for every chip write: kind 1 PSG (port 0), kind 0
// YM2612 (port 0-3). Does nothing in this build.
void snd_trace_chip(int kind, uint8_t port, uint8_t value);
// Would write the trace ring to path: prints "[CHIP] trace not compiled in:
// this build keeps no chip trace and writes no file" on stderr (no build of
// this system has the trace) and writes no file.
void chip_trace_dump(const char* path);
