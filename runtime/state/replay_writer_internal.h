// What the replay writer shares with the replay module and the tests: the
// ring and record constants, the attachment hash, and a seam that holds the
// writer's thread and places the ring's indexes.
#pragma once

#include <cstddef>
#include <cstdint>

struct GenesisReplayWriter;

enum : uint32_t {
  REPLAY_RING_BYTES = 1u << 24,                     // 16 MiB, indexes taken modulo
  REPLAY_RING_MASK = REPLAY_RING_BYTES - 1,
  REPLAY_RECORD_HEADER = 8,                         // u32 type, u32 payload length
  REPLAY_RECORD_MAX = REPLAY_RING_BYTES - 1,        // one byte of the ring stays free
  REPLAY_PAYLOAD_MAX = REPLAY_RECORD_MAX - REPLAY_RECORD_HEADER,
  REPLAY_SPAN_MAX = REPLAY_RECORD_MAX,              // one Frame span
  REPLAY_SPANS_MAX = REPLAY_PAYLOAD_MAX - 20,       // all four Frame spans

  // Record types.
  REPLAY_RECORD_BEGIN = 0,
  REPLAY_RECORD_SNAPSHOT = 1,
  REPLAY_RECORD_LINE = 2,
  REPLAY_RECORD_REMOVE = 3,
  REPLAY_RECORD_END = 4,

  // The begin payload: five zero-padded text fields.
  REPLAY_BEGIN_PATH = 1280,
  REPLAY_BEGIN_HEADER = 512,
  REPLAY_BEGIN_SETTINGS = 1200,
  REPLAY_BEGIN_MOD_SOURCE = 1200,
  REPLAY_BEGIN_MODS = 16384,
  REPLAY_BEGIN_PAYLOAD =
      REPLAY_BEGIN_PATH + REPLAY_BEGIN_HEADER + REPLAY_BEGIN_SETTINGS + REPLAY_BEGIN_MOD_SOURCE + REPLAY_BEGIN_MODS,
  REPLAY_REMOVE_PAYLOAD = 1400,  // a path with its NUL

  REPLAY_STREAM_BUFFER = 64 * 1024,  // each open file's stdio buffer
  REPLAY_IDLE_SLEEP_MS = 2,
  REPLAY_FLUSH_INTERVAL_MS = 100,
  REPLAY_COPY_CHUNK = 8192,          // ".mods.toml" copy
};
static_assert(REPLAY_BEGIN_PAYLOAD == 20576, "the begin record's payload is 20,576 bytes");
static_assert(REPLAY_PAYLOAD_MAX == 16777207 && REPLAY_SPANS_MAX == 16777187, "record bounds");

// FNV-1a 32 (basis 0x811C9DC5, prime 16777619) continued from h over length bytes.
uint32_t replay_fnv1a32(uint32_t h, const void* bytes, size_t length);
enum : uint32_t { REPLAY_FNV32_BASIS = 0x811C9DC5u };

// ---- Test seam --------------------------------------------------------------

// hold 1: waits until the thread idles without reading the ring (or has
// ended); hold 0 lets it go on.
void replay_writer_hold(GenesisReplayWriter* w, int hold);
// With the thread held and the ring empty: places both indexes (and both
// sides' positions) at offset. 1, or 0 when the ring is not empty.
int replay_writer_place(GenesisReplayWriter* w, uint32_t offset);
// Bytes the producer may still queue (free space of the ring).
uint32_t replay_writer_free(const GenesisReplayWriter* w);
// The current error code (REPLAY_WRITER_*).
int32_t replay_writer_error_code(const GenesisReplayWriter* w);
// 1 once the thread has ended (error 3, or stop with the ring drained).
int replay_writer_thread_ended(const GenesisReplayWriter* w);
