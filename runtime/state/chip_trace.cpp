// Chip-trace context; the trace ring itself is not compiled into this build.
#include "runtime/state/chip_trace.h"

#include <cstdio>

uint32_t g_snd_frame;
int32_t g_snd_line;
uint32_t g_snd_mc;
uint32_t g_snd_pcz;
uint32_t g_snd_vint;
uint32_t g_snd_trace = 1;

void snd_trace_chip(int, uint8_t, uint8_t) {}

void chip_trace_dump(const char*) {
  std::fputs("[CHIP] trace not compiled in: this build keeps no chip trace and writes no file\n", stderr);
}
