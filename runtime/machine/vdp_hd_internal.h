// What only the HD recorder's own files, the renderer and the tests share:
// the row stage with the renderer's inline span path, the interning caches,
// the hashes, the span order, and the recorder's reset.
#pragma once

#include <cstdint>

#include "runtime/machine/vdp_hd.h"

// ---- the row stage (vdp_hd_stage.cpp) ------------------------------------------

// In front of the pattern cache: pattern rows already interned by the frame
// being built, direct-mapped. A frame's identities never change within the
// frame, so a match answers exactly what the cache would (a hit, not fresh).
// Entries carry a frame tag 1-65535 instead of the serial, to stay 8 bytes;
// the table is cleared whenever the tags start again at 1.
struct PatternMemo {
  uint32_t value;
  uint16_t id;
  uint16_t tag;
};
constexpr int HD_MEMO_BITS = 14;

inline uint32_t hd_memo_slot(uint32_t pattern) { return (pattern * 0x9E3779B1u) >> (32 - HD_MEMO_BITS); }

// The row being recorded, as gvdp_hd_emit stages it: its spans per layer
// (sorted and stored when the row ends) and the pattern memo.
struct HdRowStage {
  uint32_t width;           // the open row's width; 0 with no row open
  uint32_t counts[3];       // spans staged: plane A, plane B, sprites
  uint32_t last_value[2];   // pattern row value of each plane's last span, for the merge test
  uint16_t memo_tag;        // tag of the frame being built
  HdSpan spans[3][HD_LAYER_SPANS];
  PatternMemo memo[1 << HD_MEMO_BITS];
};

// Alone in its file, so that tests with a fake recorder (which never open a
// row here) still link without the real one.
extern HdRowStage g_hd_stage;

// What gvdp_hd_emit does for a span whose pattern row the frame being built
// has interned already (a memo hit), without the call: the renderer's inner
// loops try it first and call gvdp_hd_emit when it answers false (no row
// open: width 0; a span outside the row, an empty mask, a full layer, a
// pattern row new to the frame). The caller guarantees the rest of the rules: count 1-8
// with first + count <= 8 in shape, and a span that cannot continue the
// layer's last one (sprites never do; a plane span from its tile row's first
// pixel never does).
inline bool hd_stage_known(uint32_t layer, uint32_t x, uint32_t pattern, uint32_t shape, uint32_t attrs) {
  HdRowStage& st = g_hd_stage;
  const uint32_t n = shape & 0xFF, staged = st.counts[layer];
  const PatternMemo& memo = st.memo[hd_memo_slot(pattern)];
  if (x >= st.width || st.width - x < n || (attrs & 0xFF0000) == 0 || staged >= HD_LAYER_SPANS ||
      memo.value != pattern || memo.tag != st.memo_tag)
    return false;
  st.spans[layer][staged] = HdSpan{x, memo.id, shape, attrs};
  st.counts[layer] = staged + 1;
  if (layer < 2) st.last_value[layer] = pattern;
  return true;
}

// ---- interning ----------------------------------------------------------------------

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
