// Stand-in for the audio output module's PSG divisor setter, which the
// command line calls; the audio module replaces this header and its .cpp.
#pragma once

// PSG sample divisor, stored only when 1..64 (default 8).
void audio_set_psg_vol_div(int div);
