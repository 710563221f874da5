// SN76489 PSG: three square-wave tone channels and one noise channel, clocked
// by master cycles (one tick and one output sample every 240 cycles). Each tick
// gives a raw sample (the signed sum of the four channels) and a filtered one
// (the console's low-pass); both wait in rings of 8,192 samples until the
// mixer renders the frame's block. Also the PSG parts of the state file, the
// rollback section "psg", a co-simulation digest and channel audition.
// Emulation thread only, no locks. Every call initialises the chip first when
// nothing has yet. Stored layouts: sn76489.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum : uint32_t {
  PSG_MASTER_CYCLES_PER_TICK = 240,
  PSG_RING_SAMPLES = 8192,
  PSG_AUDITION_ALL = 15,     // bits 0-2 tone channels, bit 3 noise
  PSG_RB_HEADER_SIZE = 68,   // rollback section without pending samples
  PSG_STATE_FILE_SIZE = 64,  // record, leftover, audition record
};

// Power-on state; rings emptied; leftover and audition filter 0. The audition
// mask is kept.
void psg_init(void);
// One byte written to the PSG port: a latch byte (bit 7 set) or a data byte.
void psg_write(uint8_t value);
// Runs one tick per 240 master cycles (the rest carries to the next call).
// Ticks beyond 8,192 unread samples are lost; the chip does not run for them.
void psg_advance(uint32_t master_cycles);
// Drops the carried master cycles (the mixer does so after each frame).
void psg_reset_leftover(void);

// Moves up to n samples out of the filtered and raw rings into the non-null
// destinations; the number moved. Reading everything returns the rings to 0.
size_t psg_render_pair(int16_t* filtered, int16_t* raw, size_t n);
// The same for the filtered ring alone.
size_t psg_render(int16_t* filtered, size_t n);
// Samples waiting to be rendered.
size_t psg_samples_available(void);
// Output rate in Hz (53,693,175 / 240, reported as 223,721).
uint32_t psg_sample_rate(void);

// Audition: the mask (low four bits; 15 = all) selects the channels of a second
// mix with its own filter, kept in the audition rings.
void psg_set_audition_channels(uint32_t mask);
// Copies up to n unread audition samples (the normal ones while audition has
// not kept its own) without consuming them; the number copied.
size_t psg_peek_audition(int16_t* filtered, int16_t* raw, size_t n);

// State-file part (64 bytes). 1 when every write succeeded.
int psg_save_state(FILE* file);
// 1 when loaded; 0 and nothing changed for a short read or an out-of-range
// field. The rings are emptied.
int psg_load_state(FILE* file);
// Rollback section "psg" (68 + 8 x pending samples). Null buffer -> size;
// capacity too small -> 0; else the bytes written.
size_t psg_rb_save(void* buffer, size_t capacity);
// 1 when loaded; 0 and nothing changed for a malformed section.
int psg_rb_load(const void* buffer, size_t length);

// FNV-1a 64 (system basis) over the chip's fields and the leftover.
uint64_t psg_cosim_hash(void);
