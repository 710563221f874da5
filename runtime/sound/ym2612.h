// YM2612 glue: the one FM chip (our own core, fm::Chip, YM2612 variant) as the
// system's FM source. Clocked by master cycles (one sample every 1,008, 53,267
// Hz); each sample is scaled, kept raw and passed through the console's
// low-pass, and both forms wait in rings of 8,192 stereo frames until the mixer
// renders the frame's block. Also the FM part of the state file, the rollback
// section "fm", a co-simulation digest and channel audition.
// Emulation thread only, no locks. Every call initialises the chip first when
// nothing has yet. Stored layouts: ym2612.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum : uint32_t {
  YM2612_MASTER_CYCLES_PER_SAMPLE = 1008,
  YM2612_RING_FRAMES = 8192,
  YM2612_AUDITION_ALL = 127,        // bits 0-5 FM channels 1-6, bit 6 the DAC
  YM2612_IMAGE_MAX = 1048576,       // longest chip image a load accepts
  YM2612_RB_FIXED_SIZE = 48,        // rollback section less the image and pending frames
  YM2612_STATE_TAIL_SIZE = 40,      // state-file part after the image
};

// Creates the chip on first use; power-on state, rings emptied, accumulator
// and both filters 0. The audition mask is kept.
void ym2612_init(void);
// Master cycles elapsed: one sample per 1,008 (the rest carries to the next
// call). Samples beyond 8,192 unread frames are lost; the chip does not run
// for them.
void ym2612_advance(uint32_t master_cycles);
// Port 0 / 2: part I / II register address; 1 / 3: data. Other ports: ignored.
void ym2612_write(uint8_t port, uint8_t value);

// Moves up to n stereo frames (left, right) out of the filtered and raw rings
// into the non-null destinations; the number moved. Reading everything
// returns the rings to 0.
size_t ym2612_render_pair(int16_t* filtered, int16_t* raw, size_t n);
// The same for the filtered ring alone.
size_t ym2612_render(int16_t* dst, size_t n);
// Frames waiting to be rendered.
size_t ym2612_samples_available(void);
// Output rate in Hz: 53,267.
uint32_t ym2612_sample_rate(void);

// Audition: the mask (low seven bits; 127 = all) selects the channels of a
// second mix with its own filter, kept in the audition rings.
void ym2612_set_audition_channels(uint32_t mask);
// Copies up to n unread audition frames (the normal ones while audition has
// not kept its own) without consuming them; the number copied.
size_t ym2612_peek_audition(int16_t* filtered, int16_t* raw, size_t n);

// State-file part (4 + image + 40 bytes). 1 when every write succeeded.
int ym2612_save_state(FILE* file);
// 1 when loaded; 0 and nothing changed for a short read, an out-of-range
// field or an image the chip refuses. The rings are emptied. A successful
// load (and a rollback load) hands the image to the enhanced FM path as well.
int ym2612_load_state(FILE* file);
// Rollback section "fm" (48 + image + 16 x pending frames). Null buffer ->
// size; capacity too small -> 0; else the bytes written.
size_t ym2612_rb_save(void* buffer, size_t capacity);
// 1 when loaded; 0 and nothing changed for a malformed section.
int ym2612_rb_load(const void* buffer, size_t length);

// FNV-1a 64 (system basis) over the chip image, the accumulator and the filter.
uint64_t ym2612_cosim_hash(void);
