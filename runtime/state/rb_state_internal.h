// What rb_state's own files and its tests share: the section table, the
// framing walk, and the digest of a given blob.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/state/rb_state.h"

struct RbDigest;

enum : uint32_t {
  RB_SEC_EXEC = 0,
  RB_SEC_CPU,
  RB_SEC_SCHED,
  RB_SEC_RAM,
  RB_SEC_MACHINE,
  RB_SEC_FM,
  RB_SEC_PSG,
  RB_SEC_EVQ,
  RB_SEC_INPUT,
  RB_SEC_GAME,
};

// Parts of the digest.
enum : uint32_t {
  RB_PART_EXEC = 0,
  RB_PART_CPU = 1,
  RB_PART_RAM = 3,
  RB_PART_VDP = 4,
  RB_PART_BUS = 5,
  RB_PART_Z80 = 6,
  RB_PART_GAME = 11,
};

enum : uint32_t {
  RB_CPU_SECTION = 76,
  RB_RAM_SECTION = 65536,
  RB_INPUT_SECTION = 24,       // SimInput (20) and the step count (u32)
  RB_MACHINE_VDP_END = 65824,  // machine section: end of the VDP part
  RB_MACHINE_BUS_END = 90536,  // end of the bus part
  RB_MACHINE_DIGEST_MIN = 90624,  // shorter: the three machine parts stay at the seed
};

// The system's FNV-1a basis (not the standard 0xcbf29ce484222325) and prime.
constexpr uint64_t kRbBasis = 0x14650FB0739D0383ull;
constexpr uint64_t kRbFnvPrime = 0x100000001B3ull;

typedef size_t (*RbSaveFn)(void* buffer, size_t capacity);
typedef int (*RbLoadFn)(const void* bytes, size_t length);
typedef void (*RbDigestFn)(uint32_t part, const uint8_t* bytes, size_t length, RbDigest* digest);

struct RbSection {
  const char* name;
  uint32_t part;  // first digest part
  RbSaveFn save;
  RbLoadFn load;
  RbDigestFn digest;
};

// The ten rows in blob order (rb_state.cpp).
extern const RbSection k_sections[RB_SECTION_COUNT];

// Where the sections of a blob lie: data offset and length of each.
struct RbLayout {
  size_t offset[RB_SECTION_COUNT];
  size_t length[RB_SECTION_COUNT];
  uint64_t riziderazu;
};

// Walks the framing: magic, version, ten length-prefixed sections ending
// exactly at size. 1 and the layout, or 0.
int rb_locate(const void* blob, size_t size, RbLayout* layout);

// Digest functions of the rows (rb_digest.cpp).
void rb_digest_exec(uint32_t part, const uint8_t* bytes, size_t length, RbDigest* digest);
void rb_digest_machine(uint32_t part, const uint8_t* bytes, size_t length, RbDigest* digest);
void rb_digest_bytes(uint32_t part, const uint8_t* bytes, size_t length, RbDigest* digest);

// Digest of a given blob's sections (exec still from the live machine). 1, or
// 0 with the record zero when the framing does not check out.
int rb_digest_blob(const void* blob, size_t size, RbDigest* out);
// FNV-1a 64 from the basis over the twelve parts, each little-endian.
uint64_t rb_digest_combine(const uint64_t parts[RB_PART_COUNT]);
