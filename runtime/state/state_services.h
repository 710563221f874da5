// Chip-trace counters the machine and the chip-write queue keep: the frame,
// line and writer of the last sound-chip write. (The evidence files:
// runtime_evidence.h.)
//
// state_services.cpp holds them until the chip-trace module replaces it under
// the same names.
#pragma once

#include <cstdint>

// Emulated frames (advanced by the machine's frame loop).
extern uint32_t g_snd_frame;
// Current scanline (set by the frame loop and audio_event_push).
extern int32_t g_snd_line;
// Program counter of the last sound-chip writer ($FFFF for the 68000).
extern uint32_t g_snd_pcz;
