// The snapshot ring on its own: creation bounds, the slot choice (a tick
// replaced in place, a free slot from the cursor, the smallest tick evicted,
// unsigned ticks), drops, a failed capture, a null ring, and the spare's
// buffer reuse once the ring is full.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/state/rbe_snap_ring.h"

namespace {

// A malloc'd snapshot of n bytes, each the low byte of tag.
void* snapshot(uint32_t tag, size_t n = 16) {
  void* p = malloc(n);
  memset(p, int(tag & 0xFF), n);
  return p;
}

uint8_t first_byte(const RbeSnapRing* ring, uint32_t tick) {
  size_t size = 0;
  const void* p = rbe_snap_ring_peek(ring, tick, &size);
  return p && size ? *static_cast<const uint8_t*>(p) : 0;
}

// Writes tick's low byte into 64 bytes, growing the buffer only when it is
// too small; counts the allocations. fail makes it fail after the write.
struct CaptureLog {
  int allocations = 0;
  bool fail = false;
};
int test_capture(void* user, uint32_t tick, void** buffer, size_t* capacity, size_t* size) {
  CaptureLog* log = static_cast<CaptureLog*>(user);
  if (*capacity < 64) {
    *buffer = realloc(*buffer, 64);
    *capacity = 64;
    ++log->allocations;
  }
  memset(*buffer, int(tick & 0xFF), 64);
  *size = 64;
  return log->fail ? 0 : 1;
}

TEST(RbeSnapRing, CreationBounds) {
  struct Case {
    int32_t n, depth;
  } cases[] = {{0, 40}, {-3, 40}, {1, 1}, {512, 512}, {1000, 512}};
  for (const Case& c : cases) {
    RbeSnapRing* ring = rbe_snap_ring_create(c.n);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(rbe_snap_ring_depth(ring), c.depth) << c.n;
    EXPECT_EQ(rbe_snap_ring_count(ring), 0);
    EXPECT_EQ(rbe_snap_ring_oldest_tick(ring), 0u) << "empty";
    EXPECT_EQ(rbe_snap_ring_newest_tick(ring), 0u) << "empty";
    rbe_snap_ring_destroy(ring);
  }
}

TEST(RbeSnapRing, SlotChoiceDropsAndUnsignedTicks) {
  RbeSnapRing* ring = rbe_snap_ring_create(3);
  CaptureLog log;
  // Tick 5 twice: one slot, the second snapshot.
  ASSERT_EQ(rbe_snap_ring_store(ring, 5, snapshot(0xA5), 16), 1);
  ASSERT_EQ(rbe_snap_ring_capture(ring, 5, test_capture, &log), 1);
  EXPECT_EQ(rbe_snap_ring_count(ring), 1);
  EXPECT_EQ(first_byte(ring, 5), 0x05);
  rbe_snap_ring_clear(ring);
  EXPECT_EQ(rbe_snap_ring_count(ring), 0);
  EXPECT_EQ(ring->spare.data, nullptr) << "clear frees the spare too";

  // Full with 1, 2, 3: 4 evicts 1; after dropping 3, 5 fills its slot.
  for (uint32_t t = 1; t <= 3; ++t) ASSERT_EQ(rbe_snap_ring_store(ring, t, snapshot(t), 16), 1);
  ASSERT_EQ(rbe_snap_ring_store(ring, 4, snapshot(4), 16), 1);
  EXPECT_FALSE(rbe_snap_ring_has(ring, 1));
  EXPECT_TRUE(rbe_snap_ring_has(ring, 2) && rbe_snap_ring_has(ring, 3) && rbe_snap_ring_has(ring, 4));
  EXPECT_EQ(rbe_snap_ring_drop_tick(ring, 3), 1);
  EXPECT_EQ(rbe_snap_ring_drop_tick(ring, 3), 0) << "gone";
  ASSERT_EQ(rbe_snap_ring_store(ring, 5, snapshot(5), 16), 1);
  EXPECT_TRUE(rbe_snap_ring_has(ring, 2) && rbe_snap_ring_has(ring, 4) && rbe_snap_ring_has(ring, 5))
      << "the freed slot was filled, nothing evicted";
  EXPECT_EQ(rbe_snap_ring_count(ring), 3);
  EXPECT_EQ(rbe_snap_ring_oldest_tick(ring), 2u);
  EXPECT_EQ(rbe_snap_ring_newest_tick(ring), 5u);
  rbe_snap_ring_destroy(ring);

  // drop_after(2) with 1..4 removes 3 and 4.
  ring = rbe_snap_ring_create(8);
  for (uint32_t t = 1; t <= 4; ++t) rbe_snap_ring_store(ring, t, snapshot(t), 16);
  EXPECT_EQ(rbe_snap_ring_drop_after(ring, 2), 2);
  EXPECT_EQ(rbe_snap_ring_count(ring), 2);
  EXPECT_EQ(rbe_snap_ring_newest_tick(ring), 2u);
  rbe_snap_ring_destroy(ring);

  // Ticks compare unsigned: 0xFFFFFFFF is the newest; a full ring evicts 1.
  ring = rbe_snap_ring_create(2);
  rbe_snap_ring_store(ring, 0xFFFFFFFFu, snapshot(9), 16);
  rbe_snap_ring_store(ring, 1, snapshot(1), 16);
  EXPECT_EQ(rbe_snap_ring_oldest_tick(ring), 1u);
  EXPECT_EQ(rbe_snap_ring_newest_tick(ring), 0xFFFFFFFFu);
  rbe_snap_ring_store(ring, 7, snapshot(7), 16);
  EXPECT_FALSE(rbe_snap_ring_has(ring, 1));
  EXPECT_TRUE(rbe_snap_ring_has(ring, 0xFFFFFFFFu));
  EXPECT_EQ(rbe_snap_ring_drop_after(ring, 0x7FFFFFFFu), 1) << "0xFFFFFFFF is above, not below";
  rbe_snap_ring_destroy(ring);
}

TEST(RbeSnapRing, RefusalsFailedCaptureAndNullRing) {
  RbeSnapRing* ring = rbe_snap_ring_create(4);
  EXPECT_EQ(rbe_snap_ring_store(ring, 1, nullptr, 16), 0);
  void* kept = snapshot(1);
  EXPECT_EQ(rbe_snap_ring_store(ring, 1, kept, 0), 0) << "refused without taking the buffer";
  free(kept);
  rbe_snap_ring_store(ring, 1, snapshot(1), 16);
  CaptureLog log;
  log.fail = true;
  EXPECT_EQ(rbe_snap_ring_capture(ring, 2, test_capture, &log), 0);
  EXPECT_EQ(rbe_snap_ring_count(ring), 1) << "a failed capture leaves the ring as it was";
  EXPECT_FALSE(rbe_snap_ring_has(ring, 2));
  EXPECT_EQ(first_byte(ring, 1), 0x01);
  EXPECT_EQ(ring->spare.size, 0u);
  EXPECT_EQ(ring->spare.capacity, 64u) << "the buffer it grew stays the spare's";
  EXPECT_EQ(rbe_snap_ring_capture(ring, 1, test_capture, &log), 0);
  EXPECT_EQ(first_byte(ring, 1), 0x01) << "nor replaces a held tick";

  // Producer and consumer.
  const RbeSnapProducer producer = {[](void*, uint32_t tick, void** out, size_t* size) {
                                      *out = snapshot(tick, 8);
                                      *size = 8;
                                      return 1;
                                    },
                                    nullptr};
  EXPECT_EQ(rbe_snap_ring_save(ring, 3, producer), 1);
  size_t seen = 0;
  const RbeSnapConsumer consumer = {[](void* user, uint32_t, const void*, size_t size) {
                                      *static_cast<size_t*>(user) = size;
                                      return 7;
                                    },
                                    &seen};
  EXPECT_EQ(rbe_snap_ring_load(ring, 3, consumer), 7);
  EXPECT_EQ(seen, 8u);
  EXPECT_EQ(rbe_snap_ring_load(ring, 9, consumer), 0) << "absent";
  rbe_snap_ring_destroy(ring);

  // A null ring.
  EXPECT_EQ(rbe_snap_ring_depth(nullptr), 0);
  EXPECT_EQ(rbe_snap_ring_count(nullptr), 0);
  EXPECT_EQ(rbe_snap_ring_has(nullptr, 1), 0);
  void* refused = snapshot(1);
  EXPECT_EQ(rbe_snap_ring_store(nullptr, 1, refused, 16), 0);
  free(refused);
  EXPECT_EQ(rbe_snap_ring_save(nullptr, 1, producer), 0);
  EXPECT_EQ(rbe_snap_ring_capture(nullptr, 1, test_capture, &log), 0);
  size_t size = 5;
  EXPECT_EQ(rbe_snap_ring_peek(nullptr, 1, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(rbe_snap_ring_load(nullptr, 1, consumer), 0);
  EXPECT_EQ(rbe_snap_ring_drop_tick(nullptr, 1), 0);
  EXPECT_EQ(rbe_snap_ring_drop_after(nullptr, 1), 0);
  EXPECT_EQ(rbe_snap_ring_oldest_tick(nullptr), 0u);
  EXPECT_EQ(rbe_snap_ring_newest_tick(nullptr), 0u);
  rbe_snap_ring_clear(nullptr);
  rbe_snap_ring_destroy(nullptr);
}

// Once full, each capture writes into the buffer the previous one evicted:
// the same pointers go round and nothing is allocated.
TEST(RbeSnapRing, CapturesReuseEvictedBuffers) {
  RbeSnapRing* ring = rbe_snap_ring_create(3);
  CaptureLog log;
  for (uint32_t t = 1; t <= 4; ++t) ASSERT_EQ(rbe_snap_ring_capture(ring, t, test_capture, &log), 1);
  const int warm = log.allocations;
  EXPECT_EQ(warm, 4) << "three free slots, then the spare";
  for (uint32_t t = 5; t <= 40; ++t) {
    const void* spare = ring->spare.data;
    size_t size = 0;
    const void* evicted = rbe_snap_ring_peek(ring, rbe_snap_ring_oldest_tick(ring), &size);
    ASSERT_EQ(rbe_snap_ring_capture(ring, t, test_capture, &log), 1);
    EXPECT_EQ(rbe_snap_ring_peek(ring, t, &size), spare) << t;
    EXPECT_EQ(ring->spare.data, evicted) << t;
    EXPECT_EQ(first_byte(ring, t), uint8_t(t));
  }
  EXPECT_EQ(log.allocations, warm);
  EXPECT_EQ(rbe_snap_ring_count(ring), 3);
  EXPECT_EQ(rbe_snap_ring_oldest_tick(ring), 38u);
  rbe_snap_ring_destroy(ring);
}

}  // namespace
