// Chip-trace context; the trace ring itself is not compiled into this build.
#include "runtime/state/chip_trace.h"

uint32_t g_snd_mc;

void snd_trace_chip(int, uint8_t, uint8_t) {}
