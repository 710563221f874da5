// Chip-trace counters of the sound-chip write context, until the chip-trace
// module takes them over under the same names.
#include "runtime/state/state_services.h"

uint32_t g_snd_frame;
int32_t g_snd_line;
uint32_t g_snd_pcz;
