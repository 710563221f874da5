// HD raster job recorder: the recording calls the renderer makes, palette
// binding, the three frame slots with their lock-free hand-over to readers,
// and the two interning caches.
//
// Sections: module state; interning; invalidation and publication; rows;
// spans and operators; palettes; control; readers.
#include "runtime/machine/vdp_hd.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/vdp.h"
#include "runtime/machine/vdp_hd_internal.h"
#include "runtime/machine/vdp_render_internal.h"

int g_gvdp_hd_capture_active = 0;

namespace {

// ---- module state ------------------------------------------------------------

HdInternEntry s_pattern_meta[HD_PATTERNS];
uint32_t s_pattern_table[2 * HD_PATTERNS];
uint32_t s_patterns[HD_PATTERNS];
HdInternEntry s_palette_meta[HD_PALETTES];
uint32_t s_palette_table[2 * HD_PALETTES];
uint32_t s_palettes[HD_PALETTES * HD_PALETTE_COLOURS];

// A pattern row is its own key and value.
HdInternCache s_pattern_cache = {s_pattern_meta, s_pattern_table, s_patterns,
                                 HD_PATTERNS, 2 * HD_PATTERNS, 1, 0, 0};
HdInternCache s_palette_cache = {s_palette_meta, s_palette_table, s_palettes,
                                 HD_PALETTES, 2 * HD_PALETTES, HD_PALETTE_COLOURS, 0, 0};

bool s_enabled;
// The three slots, allocated zeroed at the first enable and kept. Atomic only
// so that a reader on another thread never sees the pointer half-set.
std::atomic<HdRasterFrame*> s_frames{nullptr};
int s_build = -1;                     // slot being built, or -1
HdRasterFrame* s_frame;               // that slot, or null
std::atomic<int32_t> s_published{-1};  // newest complete slot, or -1
const GenesisVdp* s_owner;            // the VDP that started the frame being built
uint64_t s_serial;                    // last serial given
int s_line = -1;                      // row being recorded, or -1 with no row open
// The staged spans, their counts, the merge test's values and the pattern
// memo are in g_hd_stage (vdp_hd_internal.h).

// The last palette bound and its identity: rows mostly repeat it, and an
// equal palette in the same frame has the same identity.
uint32_t s_last_palette[HD_PALETTE_COLOURS];
uint64_t s_last_palette_serial;
uint32_t s_last_palette_id;

static_assert(alignof(int32_t) >= std::atomic_ref<int32_t>::required_alignment);

std::atomic_ref<int32_t> slot_state(HdRasterFrame& f) { return std::atomic_ref<int32_t>(f.state); }

}  // namespace

// ---- interning -----------------------------------------------------------------

uint32_t cache_intern(HdInternCache* c, uint64_t key, const uint32_t* value, uint64_t serial,
                      bool* fresh) {
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  const uint32_t mask = c->slot_count - 1;
  const size_t bytes = (size_t)c->words * sizeof(uint32_t);
  uint32_t slot = (uint32_t)hd_mix(key) & mask;
  uint32_t insert = kNone;
  for (uint32_t n = 0; n < c->slot_count; ++n, slot = (slot + 1) & mask) {
    uint32_t v = c->slots[slot];
    if (v == 0) {
      if (insert == kNone) insert = slot;
      break;
    }
    if (v == HD_SLOT_DELETED) {
      if (insert == kNone) insert = slot;
      continue;
    }
    uint32_t id = v - 1;
    HdInternEntry& e = c->entries[id];
    // Equal keys with different values are a collision, not a hit.
    const uint32_t* stored = c->data + (size_t)id * c->words;
    if (e.key == key &&
        (c->words == 1 ? *stored == *value : std::memcmp(stored, value, bytes) == 0)) {
      *fresh = e.serial != serial;
      e.serial = serial;
      return id;
    }
  }
  if (insert == kNone) return HD_NO_IDENTITY;

  // Victim: the first entry from the hand that the frame being built does not
  // use, so no identity changes meaning within a frame.
  const uint32_t cmask = c->capacity - 1;
  uint32_t victim = kNone;
  for (uint32_t n = 0; n < c->capacity; ++n) {
    uint32_t i = (c->hand + n) & cmask;
    if (!c->entries[i].in_use || c->entries[i].serial != serial) {
      victim = i;
      break;
    }
  }
  // All in use: the hand went once round and is back where it started.
  if (victim == kNone) return HD_NO_IDENTITY;
  c->hand = (victim + 1) & cmask;

  HdInternEntry& e = c->entries[victim];
  if (e.in_use) {
    uint32_t s = (uint32_t)hd_mix(e.key) & mask;
    for (uint32_t n = 0; n < c->slot_count; ++n, s = (s + 1) & mask) {
      if (c->slots[s] == victim + 1) {
        c->slots[s] = HD_SLOT_DELETED;
        c->deleted += 1;
        break;
      }
    }
  }
  if (c->slots[insert] == HD_SLOT_DELETED) c->deleted -= 1;
  c->slots[insert] = victim + 1;
  e.key = key;
  e.serial = serial;
  e.in_use = 1;
  std::memcpy(c->data + (size_t)victim * c->words, value, bytes);
  *fresh = true;
  return victim;
}

void cache_rehash(HdInternCache* c) {
  if (c->deleted < c->slot_count / 4) return;
  const uint32_t mask = c->slot_count - 1;
  std::memset(c->slots, 0, (size_t)c->slot_count * sizeof(uint32_t));
  for (uint32_t i = 0; i < c->capacity; ++i) {
    if (!c->entries[i].in_use) continue;
    uint32_t s = (uint32_t)hd_mix(c->entries[i].key) & mask;
    while (c->slots[s] != 0) s = (s + 1) & mask;
    c->slots[s] = i + 1;
  }
  c->deleted = 0;
}

namespace {

// ---- invalidation and publication ---------------------------------------------

void close_row() {
  g_gvdp_hd_capture_active = 0;
  g_hd_stage.width = 0;
  s_line = -1;
}

// The frame being built is never published, the published one is withdrawn,
// and no row stays open. The slot stays claimed until the next drop.
void invalidate() {
  s_published.store(-1);
  if (s_frame) s_frame->header.valid = 0;
  close_row();
}

void drop_build() {
  HdRasterFrame* f = s_frame;
  if (!f) return;
  f->header.valid = 0;
  slot_state(*f).store(0);
  s_build = -1;
  s_frame = nullptr;
}

// The slot is freed before its index is published, so a reader never finds
// the published slot claimed.
void publish() {
  slot_state(*s_frame).store(0);
  s_published.store(s_build);
  s_build = -1;
  s_frame = nullptr;
}

void publish_if_complete(HdRasterFrame& f) {
  if (f.header.rows_done == f.header.height && f.palettes_bound == f.header.height) publish();
}

// A free slot that is not the published one (readers may be about to take
// that), tried in index order.
int claim_slot() {
  HdRasterFrame* frames = s_frames.load(std::memory_order_relaxed);
  int published = s_published.load();
  for (int i = 0; i < (int)HD_SLOTS; ++i) {
    if (i == published) continue;
    int32_t expected = 0;
    if (slot_state(frames[i]).compare_exchange_strong(expected, HD_STATE_BUILDING)) return i;
  }
  return -1;
}

void start_frame(HdRasterFrame& f, const GenesisVdp* vdp, uint32_t width) {
  HdRasterHeader& h = f.header;
  h.width = width;
  h.serial = ++s_serial;
  HdRowStage& st = g_hd_stage;
  st.memo_tag = (uint16_t)(h.serial % 65535 + 1);
  if (st.memo_tag == 1) std::memset(st.memo, 0, sizeof st.memo);
  h.height = (uint32_t)gvdp_output_height(vdp);
  h.span_total = 0;
  h.pattern_count = 0;
  h.palette_count = 0;
  h.rows_done = 0;
  h.valid = 1;
  std::memset(f.row_done, 0, sizeof f.row_done);
  std::memset(f.palette_bound, 0, sizeof f.palette_bound);
  f.palettes_bound = 0;
}

}  // namespace

// ---- rows ------------------------------------------------------------------------

void gvdp_hd_begin_row(const GenesisVdp* vdp, int row, int width, int active_start,
                       int active_width, int backdrop, int outside, int display_on,
                       int shadow_highlight) {
  close_row();
  if (!s_enabled || !vdp) return;
  if (row == 0) {
    drop_build();
    s_owner = vdp;
    cache_rehash(&s_pattern_cache);
    cache_rehash(&s_palette_cache);
    s_build = claim_slot();
    if (s_build < 0) {
      s_published.store(-1);
      return;
    }
    s_frame = &s_frames.load(std::memory_order_relaxed)[s_build];
    start_frame(*s_frame, vdp, (uint32_t)width);
  }
  HdRasterFrame* f = s_frame;
  if (!f || vdp != s_owner) return;
  HdRasterHeader& h = f->header;
  // Unsigned: a negative argument is as far out of range as a huge one.
  const uint32_t r = (uint32_t)row, w = (uint32_t)width;
  const uint32_t start = (uint32_t)active_start, active = (uint32_t)active_width;
  if (!h.valid || w == 0 || w > HD_ROW_MAX || h.height > HD_ROWS_MAX || r >= h.height ||
      w != h.width || start > w || w - start < active) {
    invalidate();
    return;
  }
  s_line = row;
  HdRowStage& st = g_hd_stage;
  st.counts[0] = st.counts[1] = st.counts[2] = 0;
  st.width = w;
  HdRasterRow& rec = h.rows[r];
  rec = HdRasterRow{};
  rec.width = w;
  rec.active_start = start;
  rec.active_width = active;
  rec.backdrop = (uint32_t)backdrop;
  rec.outside = (uint32_t)outside;
  rec.shadow_highlight = (uint32_t)shadow_highlight;
  rec.display_on = (uint32_t)display_on;
  rec.op_first = r * HD_OPERATOR_WORDS;
  std::memset(h.operators + rec.op_first, 0, (w + 7) / 8 * sizeof(uint32_t));
  g_gvdp_hd_capture_active = 1;
}

void gvdp_hd_set_diagnostic(int on, uint32_t phase, uint32_t mask) {
  if (s_line < 0) return;
  HdRasterRow& rec = s_frame->header.rows[s_line];
  rec.marker_on = (uint32_t)on;
  rec.marker_phase = phase;
  rec.marker_mask = mask;
}

void gvdp_hd_end_row(void) {
  HdRasterFrame* f = s_frame;
  if (!f) return;
  HdRasterHeader& h = f->header;
  if (s_line < 0) {
    if (!h.valid) s_published.store(-1);
    return;
  }
  HdRowStage& st = g_hd_stage;
  const uint32_t total = st.counts[0] + st.counts[1] + st.counts[2];
  if (HD_FRAME_SPANS - h.span_total < total) {
    invalidate();
    return;
  }
  std::sort(st.spans[2], st.spans[2] + st.counts[2],
            [](const HdSpan& a, const HdSpan& b) { return compare_span(a, b); });
  HdRasterRow& rec = h.rows[s_line];
  uint32_t* firsts[3] = {&rec.a_first, &rec.b_first, &rec.s_first};
  uint32_t* counts[3] = {&rec.a_count, &rec.b_count, &rec.s_count};
  for (int layer = 0; layer < 3; ++layer) {
    *firsts[layer] = h.span_total;
    *counts[layer] = st.counts[layer];
    std::memcpy(h.spans + h.span_total, st.spans[layer], st.counts[layer] * sizeof(HdSpan));
    h.span_total += st.counts[layer];
  }
  if (!f->row_done[s_line]) {
    f->row_done[s_line] = 1;
    h.rows_done += 1;
  }
  close_row();
  if (!h.valid)
    s_published.store(-1);
  else
    publish_if_complete(*f);
}

// ---- spans and operators ---------------------------------------------------------

namespace {

// The identity of a pattern row the memo did not have for this frame, listed
// in the frame when fresh, then remembered. A memo entry of an earlier frame
// still names the value's identity while the cache holds the value there (a
// value is held once): the cache's hit without its search. Otherwise through
// the cache. HD_NO_IDENTITY when every identity is in use by the frame.
uint32_t intern_pattern(HdRasterHeader& h, uint32_t pattern, PatternMemo* memo) {
  bool fresh = false;
  uint32_t id = memo->id;
  HdInternEntry& e = s_pattern_meta[id];
  if (memo->value == pattern && memo->tag != 0 && e.in_use && e.key == pattern && s_patterns[id] == pattern) {
    fresh = e.serial != h.serial;
    e.serial = h.serial;
  } else {
    id = cache_intern(&s_pattern_cache, pattern, &pattern, h.serial, &fresh);
    if (id == HD_NO_IDENTITY) return id;
  }
  if (fresh) {
    h.patterns[id] = pattern;
    h.pattern_list[h.pattern_count++] = id;
  }
  *memo = PatternMemo{pattern, (uint16_t)id, g_hd_stage.memo_tag};
  return id;
}

}  // namespace

void gvdp_hd_emit(int layer, int x, int count, uint32_t pattern, int first, int flip,
                  int palette_base, int priority, int mask) {
  if (s_line < 0 || (uint32_t)layer > 2 || count == 0 || mask == 0) return;
  HdRasterHeader& h = s_frame->header;
  const uint32_t ux = (uint32_t)x, n = (uint32_t)count, pf = (uint32_t)first;
  if (n > 8 || pf > 8 - n || ux >= h.width || h.width - ux < n) [[unlikely]] {
    invalidate();
    return;
  }
  const uint32_t shape = n | pf << 8 | (uint32_t)(flip != 0) << 16;
  const uint32_t attrs = ((uint32_t)palette_base & 0xFF) | (uint32_t)(priority != 0) << 8 |
                         ((uint32_t)mask & 0xFF) << 16;
  HdRowStage& st = g_hd_stage;
  HdSpan* list = st.spans[layer];
  const uint32_t staged = st.counts[layer];
  // A plane tile row split across fetch chunks continues its previous span.
  if (layer < 2 && staged > 0) {
    HdSpan& last = list[staged - 1];
    const uint32_t lc = hd_span_count(last);
    if (last.x + lc == ux && lc + n <= 8 && pf == hd_span_first(last) + lc &&
        (last.shape >> 16) == (shape >> 16) && (last.attrs & 0x1FF) == (attrs & 0x1FF) &&
        st.last_value[layer] == pattern) {
      last.shape += n;
      return;
    }
  }
  if (staged >= HD_LAYER_SPANS) [[unlikely]] {
    invalidate();
    return;
  }
  PatternMemo* memo = &st.memo[hd_memo_slot(pattern)];
  uint32_t id;
  if (memo->value == pattern && memo->tag == st.memo_tag) {
    id = memo->id;
  } else {
    id = intern_pattern(h, pattern, memo);
    if (id == HD_NO_IDENTITY) [[unlikely]] {
      invalidate();
      return;
    }
  }
  list[staged] = HdSpan{ux, id, shape, attrs};
  st.counts[layer] = staged + 1;
  if (layer < 2) st.last_value[layer] = pattern;  // the frame's stored value of that identity
}

void gvdp_hd_operator(int x, int light, int high) {
  if (s_line < 0) return;
  HdRasterHeader& h = s_frame->header;
  if ((uint32_t)x >= h.width) return;
  const uint32_t bit = (uint32_t)x & 7;
  uint32_t& word = h.operators[(uint32_t)s_line * HD_OPERATOR_WORDS + (uint32_t)x / 8];
  word |= (light ? 0x100u : 1u) << bit;
  if (high) word |= 0x10000u << bit;
}

// ---- palettes ----------------------------------------------------------------------

void gvdp_hd_bind_palette(int row, const uint32_t* colours, int count) {
  HdRasterFrame* f = s_frame;
  if (!f || !colours) return;
  HdRasterHeader& h = f->header;
  const uint32_t r = (uint32_t)row, n = (uint32_t)count;
  // A palette is taken only after its row's spans.
  if (!h.valid || r >= h.height || n > HD_PALETTE_COLOURS || !f->row_done[r]) return;
  uint32_t pal[HD_PALETTE_COLOURS];
  std::memcpy(pal, colours, n * sizeof(uint32_t));
  for (uint32_t i = n; i < HD_PALETTE_COLOURS; ++i) pal[i] = 0xFF000000u;
  uint32_t id = s_last_palette_id;
  if (s_last_palette_serial != h.serial || std::memcmp(pal, s_last_palette, sizeof pal) != 0) {
    bool fresh = false;
    id = cache_intern(&s_palette_cache, hd_palette_key(pal), pal, h.serial, &fresh);
    if (id == HD_NO_IDENTITY) {
      invalidate();
      return;
    }
    if (fresh) {
      std::memcpy(h.palettes[id], pal, sizeof pal);
      h.palette_list[h.palette_count++] = id;
    }
    std::memcpy(s_last_palette, pal, sizeof pal);
    s_last_palette_serial = h.serial;
    s_last_palette_id = id;
  }
  h.rows[r].palette = id;
  if (!f->palette_bound[r]) {
    f->palette_bound[r] = 1;
    f->palettes_bound += 1;
  }
  if (h.rows_done == h.height && f->palettes_bound == h.height) {
    close_row();
    publish();
  }
}

// ---- control -----------------------------------------------------------------------

void gvdp_hd_ineligible(void) { invalidate(); }

int gvdp_hd_enable(int flag) {
  const bool on = flag != 0;
  if (on && !s_frames.load(std::memory_order_relaxed)) {
    void* slots = std::calloc(HD_SLOTS, sizeof(HdRasterFrame));
    if (!slots) return 0;
    s_frames.store(static_cast<HdRasterFrame*>(slots));
  }
  if (on != s_enabled) {
    drop_build();
    s_published.store(-1);
    close_row();
    s_enabled = on;
  }
  return s_enabled ? 1 : 0;
}

void hd_recorder_reset(void) {
  drop_build();
  s_owner = nullptr;
  s_published.store(-1);
  close_row();
}

// ---- readers -----------------------------------------------------------------------

namespace {

void drop_reference(HdRasterFrame& f) {
  std::atomic_ref<int32_t> state = slot_state(f);
  int32_t s = state.load();
  while (s > 0 && !state.compare_exchange_weak(s, s - 1)) {
  }
}

}  // namespace

const HdRasterHeader* gvdp_hd_acquire(void) {
  for (;;) {
    const int32_t p = s_published.load();
    if (p < 0 || p >= (int32_t)HD_SLOTS) return nullptr;
    // A published index means the slots exist (they were stored before it).
    HdRasterFrame& f = s_frames.load()[p];
    std::atomic_ref<int32_t> state = slot_state(f);
    int32_t s = state.load();
    if ((uint32_t)s > (uint32_t)HD_STATE_READERS_MAX) continue;  // claimed, or full
    if (!state.compare_exchange_strong(s, s + 1)) continue;
    // Held now: the recorder cannot claim it. Still the published frame?
    if (s_published.load() == p && f.header.valid) return &f.header;
    drop_reference(f);
  }
}

void gvdp_hd_release(const HdRasterHeader* header) {
  HdRasterFrame* frames = s_frames.load();
  if (!frames || !header) return;
  for (uint32_t i = 0; i < HD_SLOTS; ++i) {
    if (header == &frames[i].header) {
      drop_reference(frames[i]);
      return;
    }
  }
}
