// Stand-in until the audio output module lands: keeps the divisor only.
#include "runtime/sound/audio_stub.h"

namespace {
int s_psg_vol_div = 8;
}  // namespace

void audio_set_psg_vol_div(int div) {
  if (div >= 1 && div <= 64) s_psg_vol_div = div;
}
