// Snapshot ring: the slot choice shared by store and capture, the ring's
// operations, and the machine-state capture rewind uses.
#include "runtime/state/rbe_snap_ring.h"

#include <cstdlib>

#include "runtime/state/rb_state.h"

namespace {

enum : int32_t { RING_DEFAULT = 40, RING_MAX = 512 };
enum : size_t { CAPTURE_SLACK = 4096 };

// Scans the whole table because slot order says nothing about tick order. The used test matters
// for tick 0: an emptied entry is zeroed, so its tick field would match.
int32_t find_tick(const RbeSnapRing* ring, uint32_t tick) {
  for (int32_t i = 0; i < ring->capacity; ++i)
    if (ring->entries[i].used && ring->entries[i].tick == tick) return i;
  return -1;
}

// The slot tick goes into: its own, else the first free one from the cursor,
// else the smallest tick's. -1 for a ring without slots.
int32_t choose_slot(RbeSnapRing* ring, uint32_t tick) {
  // A held tick keeps its slot even in a full ring, so replacing it evicts nothing and leaves the
  // cursor alone.
  const int32_t held = find_tick(ring, tick);
  if (held >= 0) return held;
  const int32_t n = ring->capacity;
  if (n <= 0) return -1;
  int32_t slot = -1;
  if (ring->used < n) {
    // Wraps once around the table: with 4 slots and cursor 3 it tries 3, 0, 1, 2.
    for (int32_t k = 0; k < n && slot < 0; ++k) {
      const int32_t i = (ring->cursor + k) % n;
      if (!ring->entries[i].used) slot = i;
    }
  }
  if (slot < 0) {
    // Eviction goes by tick value, not by age. A full ring of 10, 20, 30 that is given 5 loses 10,
    // although 5 is smaller still.
    for (int32_t i = 0; i < n; ++i)
      if (ring->entries[i].used && (slot < 0 || ring->entries[i].tick < ring->entries[slot].tick)) slot = i;
  }
  // Only the cursor moves here. The caller must fill the slot and raise used if it was empty.
  if (slot >= 0) ring->cursor = (slot + 1) % n;
  return slot;
}

// Zeroes the entry but leaves ring->used alone; callers correct the count themselves.
void free_entry(RbeSnapEntry* e) {
  std::free(e->data);
  *e = RbeSnapEntry{};
}

}  // namespace

RbeSnapRing* rbe_snap_ring_create(int32_t n) {
  const int32_t capacity = n <= 0 ? RING_DEFAULT : n > RING_MAX ? RING_MAX : n;
  // Zeroed memory is already a valid empty ring: cursor 0, no spare buffer.
  RbeSnapRing* ring = static_cast<RbeSnapRing*>(std::calloc(1, sizeof(RbeSnapRing)));
  if (!ring) return nullptr;
  ring->entries = static_cast<RbeSnapEntry*>(std::calloc(size_t(capacity), sizeof(RbeSnapEntry)));
  if (!ring->entries) {
    std::free(ring);
    return nullptr;
  }
  ring->capacity = capacity;
  return ring;
}

void rbe_snap_ring_destroy(RbeSnapRing* ring) {
  if (!ring) return;
  rbe_snap_ring_clear(ring);
  std::free(ring->entries);
  std::free(ring);
}

void rbe_snap_ring_clear(RbeSnapRing* ring) {
  if (!ring) return;
  for (int32_t i = 0; i < ring->capacity; ++i) free_entry(&ring->entries[i]);
  free_entry(&ring->spare);
  ring->used = 0;
  ring->cursor = 0;
}

int32_t rbe_snap_ring_depth(const RbeSnapRing* ring) { return ring ? ring->capacity : 0; }
int32_t rbe_snap_ring_count(const RbeSnapRing* ring) { return ring ? ring->used : 0; }
int rbe_snap_ring_has(const RbeSnapRing* ring, uint32_t tick) { return ring && find_tick(ring, tick) >= 0; }

int rbe_snap_ring_store(RbeSnapRing* ring, uint32_t tick, void* buffer, size_t size) {
  if (!ring || !buffer || size == 0) return 0;
  const int32_t slot = choose_slot(ring, tick);
  // From here on the buffer belongs to the ring, so it is freed even though the result is 0.
  if (slot < 0) {
    std::free(buffer);
    return 0;
  }
  RbeSnapEntry& e = ring->entries[slot];
  if (!e.used) ++ring->used;
  std::free(e.data);
  // Only size is known about the allocation, so it also stands as the capacity a later capture
  // sees when this buffer becomes the spare.
  e = RbeSnapEntry{1, tick, buffer, size, size};
  return 1;
}

int rbe_snap_ring_save(RbeSnapRing* ring, uint32_t tick, RbeSnapProducer producer) {
  if (!ring || !producer.produce) return 0;
  void* buffer = nullptr;
  size_t size = 0;
  const int result = producer.produce(producer.user, tick, &buffer, &size);
  if (result && buffer && size) return rbe_snap_ring_store(ring, tick, buffer, size);
  return result;
}

int rbe_snap_ring_capture(RbeSnapRing* ring, uint32_t tick, RbeSnapCapture capture, void* user) {
  if (!ring || !capture) return 0;
  RbeSnapEntry& spare = ring->spare;
  void* buffer = spare.data;
  size_t capacity = size_t(spare.capacity);
  size_t size = 0;
  const int ok = capture(user, tick, &buffer, &capacity, &size);
  // Written back before the result is looked at: a capture that failed may already have
  // reallocated, leaving the old spare pointer dead.
  spare.data = buffer;
  spare.capacity = buffer ? capacity : 0;
  spare.size = 0;
  if (!ok || !buffer || size == 0 || size > capacity) return 0;
  // Chosen only after the capture succeeded, so a failure neither evicts a snapshot nor moves the
  // cursor.
  const int32_t slot = choose_slot(ring, tick);
  if (slot < 0) return 0;
  RbeSnapEntry& e = ring->entries[slot];
  if (!e.used) ++ring->used;
  const RbeSnapEntry previous = e;
  e = RbeSnapEntry{1, tick, buffer, size, capacity};
  // The replaced snapshot's buffer is the next capture's.
  spare = RbeSnapEntry{0, 0, previous.data, 0, previous.data ? previous.capacity : 0};
  return 1;
}

// The pointer lasts only until the tick is replaced, evicted or dropped, or the ring is cleared.
// After a capture evicts it, the next capture writes over the same buffer.
const void* rbe_snap_ring_peek(const RbeSnapRing* ring, uint32_t tick, size_t* size) {
  const int32_t slot = ring ? find_tick(ring, tick) : -1;
  if (size) *size = slot >= 0 ? size_t(ring->entries[slot].size) : 0;
  return slot >= 0 ? ring->entries[slot].data : nullptr;
}

int rbe_snap_ring_load(const RbeSnapRing* ring, uint32_t tick, RbeSnapConsumer consumer) {
  size_t size = 0;
  const void* data = rbe_snap_ring_peek(ring, tick, &size);
  if (!data || size == 0 || !consumer.consume) return 0;
  return consumer.consume(consumer.user, tick, data, size);
}

int rbe_snap_ring_drop_tick(RbeSnapRing* ring, uint32_t tick) {
  const int32_t slot = ring ? find_tick(ring, tick) : -1;
  if (slot < 0) return 0;
  free_entry(&ring->entries[slot]);
  if (ring->used > 0) --ring->used;
  return 1;
}

int32_t rbe_snap_ring_drop_after(RbeSnapRing* ring, uint32_t tick) {
  if (!ring) return 0;
  int32_t dropped = 0;
  for (int32_t i = 0; i < ring->capacity; ++i) {
    RbeSnapEntry& e = ring->entries[i];
    // The given tick itself stays: with 10, 20, 30 held, dropping after 20 frees only 30.
    if (!e.used || e.tick <= tick) continue;
    free_entry(&e);
    if (ring->used > 0) --ring->used;
    ++dropped;
  }
  return dropped;
}

uint32_t rbe_snap_ring_oldest_tick(const RbeSnapRing* ring) {
  uint32_t oldest = 0;
  // Tells "nothing seen yet" from a held tick 0, which a starting value of 0 could not.
  int found = 0;
  for (int32_t i = 0; ring && i < ring->capacity; ++i) {
    const RbeSnapEntry& e = ring->entries[i];
    if (e.used && (!found || e.tick < oldest)) oldest = e.tick, found = 1;
  }
  return oldest;
}

uint32_t rbe_snap_ring_newest_tick(const RbeSnapRing* ring) {
  uint32_t newest = 0;
  for (int32_t i = 0; ring && i < ring->capacity; ++i)
    if (ring->entries[i].used && ring->entries[i].tick > newest) newest = ring->entries[i].tick;
  return newest;
}

int genesis_rb_capture(void*, uint32_t, void** buffer, size_t* capacity, size_t* size) {
  if (!buffer || !capacity || !size) return 0;
  *size = 0;
  const size_t bound = genesis_rb_bound();
  if (bound == 0) return 0;
  // The order protects the unsigned subtraction from wrapping. With a bound of 100000, a capacity
  // of 104096 is kept and 104097 is cut back to 100000.
  if (*capacity < bound || *capacity - bound > CAPTURE_SLACK) {
    void* grown = std::realloc(*buffer, bound);
    // A failed realloc leaves the old block alive, and *buffer and *capacity still describe it, so
    // the caller's spare remains usable.
    if (!grown) return 0;
    *buffer = grown;
    *capacity = bound;
  }
  *size = genesis_rb_save(*buffer, *capacity);
  return *size != 0;
}
