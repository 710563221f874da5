// What only the HD recorder's own files and its tests share: the interning
// caches, the hashes, the span order, and the recorder's reset.
#pragma once

#include <cstdint>

#include "runtime/machine/vdp_hd.h"

struct HdInternEntry {
  uint64_t key;
  uint64_t serial;  // of the last frame that used the entry
  uint32_t in_use;
};
static_assert(sizeof(HdInternEntry) == 24);

// Open addressing with linear probing over `slots` (twice the capacity);
// identities are entry indices. A victim hand recycles entries that the frame
// being built does not use.
struct HdInternCache {
  HdInternEntry* entries;  // [capacity]
  uint32_t* slots;         // [slot_count]: 0 empty, HD_SLOT_DELETED, else identity + 1
  uint32_t* data;          // [capacity x words]: each identity's stored value
  uint32_t capacity;       // a power of two
  uint32_t slot_count;     // a power of two
  uint32_t words;          // u32 words stored and compared per identity
  uint32_t hand;           // next entry the victim search looks at
  uint32_t deleted;        // slots marked deleted
};

constexpr uint32_t HD_SLOT_DELETED = 0xFFFFFFFFu;
constexpr uint32_t HD_NO_IDENTITY = 0xFFFFFFFFu;

// First half of the MurmurHash3 64-bit finaliser: the home slot's hash.
inline uint64_t hd_mix(uint64_t k) {
  uint64_t x = (k ^ (k >> 33)) * 0xFF51AFD7ED558CCDull;
  return x ^ (x >> 33);
}

// The palette cache's key: FNV-style over the 256 colour words, one whole
// word at a time.
inline uint64_t hd_palette_key(const uint32_t* colours) {
  uint64_t key = 0x14650FB0739D0383ull;
  for (uint32_t i = 0; i < HD_PALETTE_COLOURS; ++i) {
    key ^= colours[i];
    key *= 0x100000001B3ull;
  }
  return key;
}

// The identity of `value` (cache->words words) under `key` for the frame of
// `serial`: a hit, or a new entry taken from one the frame does not use.
// *fresh is set when the frame had not used the identity before. Returns
// HD_NO_IDENTITY when every entry is in use by the frame (or no slot is free).
uint32_t cache_intern(HdInternCache* cache, uint64_t key, const uint32_t* value, uint64_t serial,
                      bool* fresh);
// Rebuilds the slot table without deleted marks once a quarter of its slots
// are marked.
void cache_rehash(HdInternCache* cache);

// Sprite span order: start x ascending (unsigned).
inline bool compare_span(const HdSpan& a, const HdSpan& b) { return a.x < b.x; }

// The recorder's side of gvdp_hd_reset.
void hd_recorder_reset(void);
