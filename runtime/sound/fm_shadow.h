// Enhanced FM path: a second FM core fed the same writes at the same times as
// the native one, with a lighter output filter; a verifier lets its output
// replace the native FM block only while the two agree. Armed by
// GENESIS_AUDIO_SHADOW; disarmed, every operation is a no-op. The native core
// (ym2612.h) stays authoritative and alone is saved. The core and the
// verifier are advanced on the mixer's shadow job (possibly on a worker);
// everything else runs on the emulation thread. No allocation.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the switches; when armed, initialises and reports it. The mixer calls
// it from audio_mixer_init. 1 when armed.
int fm_shadow_init(void);
// 1 when armed.
int fm_shadow_enabled(void);
// 1 while the enhanced output replaces the native block (0 when disarmed).
int fm_shadow_active(void);
// The same YM2612 port write the native core gets (ports 0-3).
void fm_shadow_write(uint8_t port, uint8_t value);
// Master cycles elapsed: one enhanced frame per 1,008.
void fm_shadow_advance(uint32_t master_cycles);
// After the native block is rendered: judges it against the enhanced frames
// and replaces its n stereo frames while substituting.
void fm_shadow_verify_and_substitute(int16_t* fm_out, size_t n);
// Back to the state of initialisation (when armed).
void fm_shadow_reset(void);
// After each successful restore of the native core (ym2612_load_state,
// ym2612_rb_load): when armed, the enhanced core takes the same chip image
// (fm_state.md) and accumulator, and its unread frames are dropped. The
// verifier keeps its state.
void fm_shadow_take_native(const uint8_t* image, size_t length, uint32_t master_accum);
