// What only the mixer and its tests need: the environment switches and the
// cross-fade positions.
#pragma once

#include <cstdint>

// The diagnostic toggles (GENESIS_MIXER_NO_SPREAD, _NO_PAIRGUARD,
// _NO_LEFTOVER, _NO_CLAMP; set when non-empty and not starting with "0").
struct MixerToggles {
  int no_spread, no_pairguard, no_leftover, no_clamp;
};

// What the first drain does: reads the toggles (printing the toggle line when
// any is set) and GENESIS_AUDIO_APPLIEDDUMP (opening that file; a dump opened
// before is closed first). Tests call it again after changing the environment.
void mixer_read_environment(void);
MixerToggles mixer_toggles(void);
// The cross-fade positions: 0 filtered, the span raw.
void mixer_filter_positions(uint32_t* fm, uint32_t* psg);
