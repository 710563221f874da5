// What only the enhanced FM path and its tests need: views of the enhanced
// core, its ring and the verifier, and a tap on each frame's verification.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/sound/audio_shadow.h"

enum : uint32_t {
  FM_SHADOW_RING_FRAMES = 8192,
  FM_SHADOW_CYCLES_PER_FRAME = 1008,
};

// Called by each verification, after judging and before substituting, with the
// enhanced frames (f32 left, right; before the gain) matched to the native ones.
typedef void (*FmShadowTap)(const float* frames, size_t count, void* user);
void fm_shadow_set_tap(FmShadowTap tap, void* user);

const ShadowVerifier* fm_shadow_verifier(void);
// The enhanced core's state image (fm_state.md): null buffer -> size.
size_t fm_shadow_save_core(uint8_t* buffer, size_t capacity);
// 1 when the core is the YM3438 (GENESIS_FM_LADDER=off).
int fm_shadow_ladder_free(void);
// Unread enhanced frames, the accumulator (below 1,008) and the filter outputs.
size_t fm_shadow_unread(void);
uint32_t fm_shadow_accumulator(void);
void fm_shadow_filter(int32_t* left, int32_t* right);
