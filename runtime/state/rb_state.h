// The machine-state blob (RbBlob, layout in rb_state.md): the whole emulated
// machine between two guest frames in one caller-owned buffer, made of ten
// sections each filled by its module's provider. Also its fingerprints: the
// per-part digests (RbDigest) and the four per-frame replay partition hashes,
// and the blob self-test.
//
// Main thread only, between guest frames. Not reentrant (module scratch).
//
// Functions, by file:
//   rb_state.cpp   genesis_rb_bound, genesis_rb_save(_untracked), genesis_rb_load,
//                  genesis_rb_part_name
//   rb_digest.cpp  genesis_rb_digest, genesis_rb_replay_hashes, genesis_rb_fold32,
//                  genesis_rb_replay_parts, replay_hash_matches_blob,
//                  genesis_rb_digest_implementation, genesis_rb_selftest
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t {
  RB_BLOB_VERSION = 10,
  RB_BLOB_HEADER = 16,     // magic "GRB2", u32 version, u64 riziderazu id
  RB_SECTION_COUNT = 10,
  RB_PART_COUNT = 12,
  RB_REPLAY_PARTITIONS = 4,
  RB_REPLAY_MIN_LIMIT = 56,  // the header and ten section lengths
};

// Twelve part digests in part-name order (exec, cpu, sched, ram, vdp, bus,
// z80, fm, psg, evq, input, game) and their combination.
struct RbDigest {
  uint64_t combined;
  uint64_t parts[RB_PART_COUNT];
};
static_assert(sizeof(RbDigest) == 13 * 8, "RbDigest is thirteen u64");

// In order: cpu/scheduler, work RAM, machine/audio/input, game/mod state.
struct ReplayPartitionHashes {
  uint32_t part[RB_REPLAY_PARTITIONS];
};
static_assert(sizeof(ReplayPartitionHashes) == 16, "ReplayPartitionHashes is four u32");

// ---- Blob (rb_state.cpp) --------------------------------------------------

// Bytes a blob can need now: 16 plus, per section, 4 + its provider's maximum.
size_t genesis_rb_bound(void);
// Writes a blob with riziderazu id 0. Bytes written, or 0 (null buffer, too
// small a capacity - silently - or a provider failure, with a line).
size_t genesis_rb_save_untracked(void* buffer, size_t capacity);
// As the untracked save, then stamps the id the replay recorder hands out
// (0 while none records).
size_t genesis_rb_save(void* buffer, size_t capacity);
// Restores the machine from a blob (only read). 1, or 0 with a line and the
// machine as it was (framing is checked first; a rejected section undoes the
// ones before it). Ends with the replay's and the game video's notices.
int genesis_rb_load(const void* blob, size_t size);
// Digest part names for 0..11, else "?".
const char* genesis_rb_part_name(uint32_t index);

// ---- Digests, partition hashes, self-test (rb_digest.cpp) -----------------

// Digests the live machine; all zero when it cannot be snapshotted.
void genesis_rb_digest(RbDigest* out);
// The four partition hashes of the live machine, streamed without a blob.
// 1, or 0 with out untouched (null out, limit below 56 or below the blob
// bound, a provider failure, no scratch).
int genesis_rb_replay_hashes(ReplayPartitionHashes* out, size_t limit);
// The low 32 bits of value ^ (value >> 32).
uint32_t genesis_rb_fold32(uint64_t value);
// Locates the four partitions inside a valid blob. 1, or 0 (outputs untouched).
int genesis_rb_replay_parts(const void* blob, size_t size, const uint8_t* parts[RB_REPLAY_PARTITIONS],
                            size_t lengths[RB_REPLAY_PARTITIONS]);
// 1 when the streamed hashes of the live machine equal those of the blob's
// partitions; 0 otherwise (the first difference is printed).
int replay_hash_matches_blob(const void* blob, size_t size, size_t limit);
// "XXH64-v0.8.3".
const char* genesis_rb_digest_implementation(void);
// Flips one byte per section and checks load, digests and hashes; leaves the
// machine as it found it. Number of failures (0 = pass); lines on stderr.
int genesis_rb_selftest(void);
