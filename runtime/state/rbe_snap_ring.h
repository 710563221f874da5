// Snapshot ring: a bounded set of opaque snapshots, each keyed by a 32-bit
// tick its user chooses (compared unsigned). Rewind keeps one machine-state
// blob per captured tick in it. A tick already held is replaced; otherwise a
// free slot is taken, searching from the cursor, else the smallest tick is
// evicted. Captures write into a spare buffer that is swapped with the chosen
// slot, so a steady stream of captures reuses evicted buffers and allocates
// nothing. Every operation takes a null ring (0 or nothing). Main thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct RbeSnapEntry {
  uint32_t used;
  uint32_t tick;
  void* data;         // owned (malloc) or null
  uint64_t size;      // bytes of snapshot in data
  uint64_t capacity;  // bytes allocated for data
};
static_assert(sizeof(RbeSnapEntry) == 32, "RbeSnapEntry is two u32, a pointer and two u64");

struct RbeSnapRing {
  RbeSnapEntry* entries;  // capacity slots
  int32_t capacity;       // 1..512
  int32_t used;
  int32_t cursor;         // where the next free-slot search starts
  RbeSnapEntry spare;     // the next capture's buffer; belongs to no tick
};

// Allocates a fresh snapshot into *out / *size for tick; non-zero on success.
struct RbeSnapProducer {
  int (*produce)(void* user, uint32_t tick, void** out, size_t* size);
  void* user;
};
// Reads a snapshot held by the ring; its result is the load's.
struct RbeSnapConsumer {
  int (*consume)(void* user, uint32_t tick, const void* buffer, size_t size);
  void* user;
};
// Writes the snapshot of tick into *buffer (capacity *capacity, both
// in-out: it may reallocate) and its length into *size; 1 or 0.
typedef int (*RbeSnapCapture)(void* user, uint32_t tick, void** buffer, size_t* capacity, size_t* size);

// n slots: 40 when n is 0 (or less), at most 512. Null when out of memory.
RbeSnapRing* rbe_snap_ring_create(int32_t n);
// Frees every buffer, the spare's, the table and the ring.
void rbe_snap_ring_destroy(RbeSnapRing* ring);
// Frees every buffer and the spare's; empty, cursor 0; the table stays.
void rbe_snap_ring_clear(RbeSnapRing* ring);
int32_t rbe_snap_ring_depth(const RbeSnapRing* ring);
int32_t rbe_snap_ring_count(const RbeSnapRing* ring);
// 1 when a slot holds tick.
int rbe_snap_ring_has(const RbeSnapRing* ring, uint32_t tick);
// Takes ownership of a malloc'd buffer of size bytes for tick: 1. Refused (0,
// buffer not taken) without a ring, buffer or size.
int rbe_snap_ring_store(RbeSnapRing* ring, uint32_t tick, void* buffer, size_t size);
// The producer's fresh snapshot stored for tick: the store's result, else
// the producer's (or 0).
int rbe_snap_ring_save(RbeSnapRing* ring, uint32_t tick, RbeSnapProducer producer);
// capture writes tick's snapshot into the spare, which then takes the chosen
// slot's place. 1, or 0 with the ring as it was.
int rbe_snap_ring_capture(RbeSnapRing* ring, uint32_t tick, RbeSnapCapture capture, void* user);
// The buffer held for tick (still the ring's) and its size; null and 0 when absent.
const void* rbe_snap_ring_peek(const RbeSnapRing* ring, uint32_t tick, size_t* size);
// consumer on tick's snapshot when present and non-empty: its result, else 0.
int rbe_snap_ring_load(const RbeSnapRing* ring, uint32_t tick, RbeSnapConsumer consumer);
// Frees tick's snapshot: 1 when it was held.
int rbe_snap_ring_drop_tick(RbeSnapRing* ring, uint32_t tick);
// Frees every snapshot of a tick above tick: how many.
int32_t rbe_snap_ring_drop_after(RbeSnapRing* ring, uint32_t tick);
// The smallest / largest tick held; 0 when empty.
uint32_t rbe_snap_ring_oldest_tick(const RbeSnapRing* ring);
uint32_t rbe_snap_ring_newest_tick(const RbeSnapRing* ring);

// The capture rewind passes: a tracked machine-state blob (genesis_rb_save)
// into *buffer, reallocated to exactly the blob bound when below it or more
// than 4096 bytes above. user is unused.
int genesis_rb_capture(void* user, uint32_t tick, void** buffer, size_t* capacity, size_t* size);
