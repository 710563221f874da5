// Chip-write event queue: every YM2612 and PSG write of the 68000 and the Z80,
// with the master-clock time at which it happened, in one ring. The end-of-frame
// mixer pops the frame's events, orders them by time and replays them; events of
// the next frame are requeued. Single thread (the emulation thread), no locks.
//
// The queue is part of the machine state: rollback section "evq", a fixed-size
// state image and a 64-bit co-simulation digest; see audio_event.md.
#pragma once

#include <cstddef>
#include <cstdint>

struct AudioEvent {
  uint32_t stamp;      // master cycles since the start of the mixer frame (may exceed a frame)
  uint8_t port;        // 0/1 YM2612 part I address/data, 2/3 part II address/data, 4 PSG
  uint8_t value;
  uint8_t padding[2];  // zero in every serialised form
};

static_assert(sizeof(AudioEvent) == 8, "AudioEvent is a stored record");
static_assert(offsetof(AudioEvent, stamp) == 0);
static_assert(offsetof(AudioEvent, port) == 4);
static_assert(offsetof(AudioEvent, value) == 5);

enum : uint32_t {
  AUDIO_EVENT_SLOTS = 262144,                      // ring slots; one stays empty
  AUDIO_EVENT_MAX_PENDING = AUDIO_EVENT_SLOTS - 1,
  AUDIO_EVENT_PORT_PSG = 4,
  AUDIO_EVENT_STATE_SIZE = 4 + AUDIO_EVENT_SLOTS * 8,  // 2,097,156
};

// Appends one chip write (port 0-4). A full ring drops and counts it (the first
// nine losses of the run are reported on stderr). Also sets g_snd_line and
// g_snd_mc, calls snd_trace_chip, and writes the GENESIS_AUDIO_WRITEDUMP line
// when enabled (all of these also for a write the full ring then drops).
void audio_event_push(uint32_t stamp, uint8_t port, uint8_t value);
// 1 and the oldest event, or 0 when the queue is empty.
int audio_event_pop(AudioEvent* out);
// Appends n events in order; when the ring fills, the rest are dropped and the
// loss is counted once, silently.
void audio_event_requeue(const AudioEvent* events, size_t n);
// Discards every pending event.
void audio_event_queue_reset(void);
// Number of pending events.
size_t audio_event_queue_count(void);

// Rollback section "evq": u32 count, then count records of 8 bytes, oldest
// first. Save: null buffer -> size; too small -> 0; else bytes written.
size_t audio_event_rb_save(void* buffer, size_t capacity);
// 1 when loaded; 0 (queue unchanged) for a malformed section.
int audio_event_rb_load(const void* buffer, size_t length);

// Fixed-size state image (the section's content padded with zeros).
size_t audio_event_state_size(void);
// 1 when written; 0 unless buffer is given and length is exactly the size.
int audio_event_state_save(void* buffer, size_t length);
// 1 when the image is valid (the queue changes only when apply != 0), else 0.
int audio_event_state_load(const void* buffer, size_t length, int apply);

// FNV-1a 64 (system basis) over the pending count and every pending event.
uint64_t audio_event_cosim_hash(void);
