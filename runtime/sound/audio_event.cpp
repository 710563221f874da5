// Chip-write event queue: one ring of timestamped sound-chip writes.
#include "runtime/sound/audio_event.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/sound/audio_event_internal.h"
#include "runtime/state/chip_trace.h"

namespace {

// Queues timestamped sound-chip writes in push order until they are popped. A push traces and
// dumps the write, then appends it at the head; a pop takes the oldest from the tail, and a
// requeue appends at the head again. Saving serialises the pending events oldest first, and
// loading checks a whole section before it replaces the queue. All of this shares the ring and its
// two indices without a lock, so calls must not overlap.
AudioEvent s_ring[AUDIO_EVENT_SLOTS];
uint64_t s_head;  // write index
uint64_t s_tail;  // read index
// Neither a queue reset nor a state load clears this count.
uint64_t s_overflow_count;
bool s_dump_checked;
FILE* s_dump;

// System basis of every state digest (not the standard FNV-1a basis).
constexpr uint64_t kFnvBasis = 0x14650FB0739D0383ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

inline uint64_t next_index(uint64_t i) { return (i + 1) % AUDIO_EVENT_SLOTS; }
// Equal indices mean empty, so one slot stays unused and the ring holds at most AUDIO_EVENT_SLOTS
// - 1 events.
inline bool ring_full() { return next_index(s_head) == s_tail; }

inline void put_u32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline uint32_t get_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Writes count and events oldest first into out (4 + 8n bytes).
void write_section(uint8_t* out, size_t n) {
  put_u32(out, uint32_t(n));
  uint64_t i = s_tail;
  for (size_t k = 0; k < n; ++k, i = next_index(i)) {
    uint8_t* rec = out + 4 + 8 * k;
    put_u32(rec, s_ring[i].stamp);
    rec[4] = s_ring[i].port;
    rec[5] = s_ring[i].value;
    rec[6] = 0;
    rec[7] = 0;
  }
}

// Checks count and ports of a serialised section; n out.
bool valid_records(const uint8_t* in, size_t length, size_t* n_out, bool exact_length) {
  if (!in || length < 4) return false;
  uint32_t n = get_u32(in);
  if (n > AUDIO_EVENT_MAX_PENDING) return false;
  // Three events need 4 + 8 x 3 = 28 bytes. An exact section must have just that length; otherwise
  // trailing bytes are accepted, as the fixed-size state is padded.
  if (exact_length ? length != 4 + 8 * size_t(n) : length < 4 + 8 * size_t(n)) return false;
  for (uint32_t k = 0; k < n; ++k)
    if (in[4 + 8 * k + 4] > AUDIO_EVENT_PORT_PSG) return false;
  *n_out = n;
  return true;
}

// Expects a section that valid_records has passed. The events land from slot 0 whatever the old
// indices were, and everything pending before is lost.
void load_records(const uint8_t* in, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    const uint8_t* rec = in + 4 + 8 * k;
    s_ring[k].stamp = get_u32(rec);
    s_ring[k].port = rec[4];
    s_ring[k].value = rec[5];
    s_ring[k].padding[0] = 0;
    s_ring[k].padding[1] = 0;
  }
  s_tail = 0;
  s_head = n;
}

void write_dump_line(uint32_t stamp, uint8_t port, uint8_t value) {
  // The environment is read once, at the first push; a failed open is not retried.
  if (!s_dump_checked) {
    s_dump_checked = true;
    const char* path = std::getenv("GENESIS_AUDIO_WRITEDUMP");
    if (path && *path) s_dump = std::fopen(path, "w");
  }
  if (!s_dump) return;
  unsigned long frame = g_snd_frame;
  if (port == AUDIO_EVENT_PORT_PSG)
    std::fprintf(s_dump, "f=%lu sl=%u PSG $%02X mc=%lu wf=%lu pcz=$%04X\n", frame, unsigned(stamp / 3420),
                 unsigned(value), (unsigned long)stamp, frame, unsigned(g_snd_pcz));
  else
    std::fprintf(s_dump, "f=%lu sl=%u FM  p%u $%02X mc=%lu wf=%lu pcz=$%04X\n", frame, unsigned(stamp / 3420),
                 unsigned(port), unsigned(value), (unsigned long)stamp, frame, unsigned(g_snd_pcz));
}

}  // namespace

void audio_event_push(uint32_t stamp, uint8_t port, uint8_t value) {
  // Trace context and dump first: a write lost to a full ring is still traced.
  g_snd_line = int32_t(stamp / 3420);
  g_snd_mc = stamp;
  if (port == AUDIO_EVENT_PORT_PSG)
    snd_trace_chip(1, 0, value);
  else
    snd_trace_chip(0, port, value);
  write_dump_line(stamp, port, value);
  // A full ring drops the new write and keeps the older ones.
  if (ring_full()) {
    ++s_overflow_count;
    // Requeue overflows raise the same count, so they use up these nine messages too.
    if (s_overflow_count <= 9)
      std::fprintf(stderr, "[audio-queue] OVERFLOW cap=%d head=%zu tail=%zu\n", int(AUDIO_EVENT_SLOTS),
                   size_t(s_head), size_t(s_tail));
    return;
  }
  AudioEvent& e = s_ring[s_head];
  e.stamp = stamp;
  e.port = port;
  e.value = value;
  e.padding[0] = 0;
  e.padding[1] = 0;
  s_head = next_index(s_head);
}

// A null out discards the oldest event.
int audio_event_pop(AudioEvent* out) {
  if (s_head == s_tail) return 0;
  if (out) *out = s_ring[s_tail];
  s_tail = next_index(s_tail);
  return 1;
}

// Events go behind those already pending and are not traced or dumped a second time.
void audio_event_requeue(const AudioEvent* events, size_t n) {
  if (!events) return;
  for (size_t k = 0; k < n; ++k) {
    // With room for 2 of 5 events, the last 3 are lost and the count rises by 1.
    if (ring_full()) {
      ++s_overflow_count;  // once per call, silently
      return;
    }
    AudioEvent& e = s_ring[s_head];
    e.stamp = events[k].stamp;
    e.port = events[k].port;
    e.value = events[k].value;
    e.padding[0] = 0;
    e.padding[1] = 0;
    s_head = next_index(s_head);
  }
}

void audio_event_queue_reset(void) { s_head = s_tail = 0; }

size_t audio_event_queue_count(void) {
  // Adding the slot count first keeps the unsigned difference from going below zero once the head
  // has wrapped: with 8 slots, head 1 and tail 6 give (1 + 8 - 6) % 8 = 3.
  return size_t((s_head + AUDIO_EVENT_SLOTS - s_tail) % AUDIO_EVENT_SLOTS);
}

uint64_t audio_event_overflow_count(void) { return s_overflow_count; }

// A null buffer asks for the size needed. 0 means the buffer is too small, as even an empty queue
// takes 4 bytes.
size_t audio_event_rb_save(void* buffer, size_t capacity) {
  size_t n = audio_event_queue_count();
  size_t size = 4 + 8 * n;
  if (!buffer) return size;
  if (capacity < size) return 0;
  write_section(static_cast<uint8_t*>(buffer), n);
  return size;
}

int audio_event_rb_load(const void* buffer, size_t length) {
  size_t n = 0;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  if (!valid_records(in, length, &n, true)) return 0;
  load_records(in, n);
  return 1;
}

size_t audio_event_state_size(void) { return AUDIO_EVENT_STATE_SIZE; }

int audio_event_state_save(void* buffer, size_t length) {
  if (!buffer || length != AUDIO_EVENT_STATE_SIZE) return 0;
  // Zeroes the unused tail, so equal queues save to identical bytes.
  std::memset(buffer, 0, length);
  write_section(static_cast<uint8_t*>(buffer), audio_event_queue_count());
  return 1;
}

// With apply 0 the state is only checked and the queue stays as it is.
int audio_event_state_load(const void* buffer, size_t length, int apply) {
  if (!buffer || length != AUDIO_EVENT_STATE_SIZE) return 0;
  size_t n = 0;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  if (!valid_records(in, length, &n, false)) return 0;
  if (apply) load_records(in, n);
  return 1;
}

// Hashes the count and then the events from the tail, not raw slots, so equal queues match
// wherever they sit in the ring.
uint64_t audio_event_cosim_hash(void) {
  uint64_t h = kFnvBasis;
  auto mix = [&h](uint8_t b) {
    h ^= b;
    h *= kFnvPrime;
  };
  uint64_t n = audio_event_queue_count();
  for (int k = 0; k < 8; ++k) mix(uint8_t(n >> (8 * k)));
  uint64_t i = s_tail;
  for (uint64_t k = 0; k < n; ++k, i = next_index(i)) {
    const AudioEvent& e = s_ring[i];
    for (int b = 0; b < 4; ++b) mix(uint8_t(e.stamp >> (8 * b)));
    mix(e.port);
    mix(e.value);
  }
  return h;
}
