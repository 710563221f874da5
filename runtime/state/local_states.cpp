// local_states: the module record, configuration, shutdown and clearing of
// the rewind history, the frame note with the live thumbnail and the
// captures, the slot files and their thumbnails, the slot menu's opening and
// the deferred-save bookkeeping.
//
// Sections: the record and configuration; slot files and thumbnails; the
// live thumbnail and the frame note; the slot menu and saves.
#include "runtime/state/local_states.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "runtime/host/host_atomic_file.h"
#include "runtime/host/rom_identity.h"
#include "runtime/host/runner_state_file.h"
#include "runtime/state/local_states_internal.h"
#include "runtime/state/rbe_snap_ring.h"

// ---- The record and configuration -------------------------------------------------

LocalStates g_local_states;
// Thumbnail file layout (local_states.md): the magic, then the pixels.
static_assert(sizeof(k_slot_thumb_magic) == 8 && SLOT_THUMB_MAGIC_BYTES + SLOT_THUMB_PIXELS * 4 == 46088,
              "a thumbnail file is 8 bytes of magic and 46,080 of pixels");
const char k_slot_thumb_magic[SLOT_THUMB_MAGIC_BYTES] = {'G', 'T', 'H', 'U', 'M', 'B', '1', '\0'};
const char k_slot_thumb_state_magic[8] = {'G', 'T', 'S', 'T', 'A', 'T', 'E', '\0'};
static_assert(SLOT_THUMB_BOUND_BYTES == 46108, "a bound thumbnail adds 20 bytes naming its state file");
void (*g_local_states_fault)(int point);

namespace {

// VUREZUDOVAZED_REWIND_DEPTH / _INTERVAL: a non-empty value replaces the setting.
int env_override(const char* name, int value) {
  const char* text = getenv(name);
  return text && text[0] ? atoi(text) : value;
}

void free_presentation(RewindEntry* e) {
  free(e->presentation);
  e->presentation = nullptr;
}

// Takes entry e out of the history's bytes, its sizes zeroed.
void forget_entry(RewindEntry* e) {
  LocalStates& m = g_local_states;
  m.history_bytes -= size_t(e->snapshot_bytes + e->presentation_bytes);
  free_presentation(e);
  e->snapshot_bytes = 0;
  e->presentation_bytes = 0;
}

size_t charged(void) {
  const LocalStates& m = g_local_states;
  return m.history_bytes + size_t(m.depth) * REWIND_ENTRY_CHARGE;
}

}  // namespace

void genesis_local_states_configure(const char* prefix, int enabled, int depth, int interval) {
  genesis_local_states_shutdown();
  LocalStates& m = g_local_states;
  snprintf(m.prefix, sizeof m.prefix, "%s", prefix ? prefix : "");
  const char* on = getenv("VUREZUDOVAZED_REWIND");
  if (on && on[0] == '0') enabled = 0;
  depth = env_override("VUREZUDOVAZED_REWIND_DEPTH", depth);
  interval = env_override("VUREZUDOVAZED_REWIND_INTERVAL", interval);
  depth = depth < REWIND_DEPTH_MIN ? REWIND_DEPTH_MIN : depth > REWIND_DEPTH_MAX ? REWIND_DEPTH_MAX : depth;
  interval = interval < 1 ? 1 : interval > REWIND_INTERVAL_MAX ? REWIND_INTERVAL_MAX : interval;
  if (!enabled) return;
  m.depth = depth;
  m.interval = interval;
  m.ring = rbe_snap_ring_create(depth);
  m.entries = static_cast<RewindEntry*>(calloc(size_t(depth), sizeof(RewindEntry)));
  if (!m.ring || !m.entries) {
    fprintf(stderr, "[rewind] allocation failed; disabled\n");
    rbe_snap_ring_destroy(m.ring);
    m.ring = nullptr;
    genesis_local_states_shutdown();
    return;
  }
  fprintf(stderr, "[rewind] %d snapshots, interval %d (%.1f seconds)\n", depth, interval,
          double(depth) * double(interval) / 60.0);
}

void genesis_local_states_shutdown(void) {
  LocalStates& m = g_local_states;
  if (m.ring) {
    fprintf(stderr, "[rewind] shutdown: %d snapshots retained, %zu guest/presentation/thumbnail bytes\n", m.count,
            charged());
    rbe_snap_ring_destroy(m.ring);
  }
  if (m.entries)
    for (int i = 0; i < m.depth; ++i) free_presentation(&m.entries[i]);
  free(m.entries);
  m.ring = nullptr;
  m.entries = nullptr;
  m.mode = LOCAL_STATES_CLOSED;
  m.selected = 0;
  m.head = 0;
  m.count = 0;
  m.depth = 0;
  m.cadence = 0;
  m.tick = 0;
  m.history_bytes = 0;
  m.pending_slot = 0;
}

void genesis_local_states_clear(void) {
  LocalStates& m = g_local_states;
  rbe_snap_ring_clear(m.ring);
  for (int i = 0; m.entries && i < m.depth; ++i) forget_entry(&m.entries[i]);
  m.history_bytes = 0;
  m.cadence = 0;
  m.head = 0;
  m.count = 0;
  m.tick = 0;
}

size_t genesis_local_states_history_bytes(void) { return charged(); }

RewindEntry* local_states_rewind_entry(int age) {
  LocalStates& m = g_local_states;
  if (!m.entries || age < 0 || age >= m.count) return nullptr;
  return &m.entries[(m.head - 1 - age + 2 * m.depth) % m.depth];
}

// ---- Slot files and thumbnails --------------------------------------------------

namespace {

int slot_name(int n, const char* suffix, char* out, size_t cap) {
  if (n < 1 || n > LOCAL_STATES_SLOTS || !out || cap == 0) return 0;
  const int len = snprintf(out, cap, "%snative_save_%d.bin%s", g_local_states.prefix, n, suffix);
  return len > 0 && size_t(len) < cap;
}

void put_le(uint8_t* p, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(value >> (8 * i));
}
uint64_t get_le(const uint8_t* p, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t(p[i]) << (8 * i);
  return value;
}

// The state trailer's length and CRC-32 fields for a state file's bytes.
void state_mark(const void* state, size_t length, uint8_t* mark) {
  memcpy(mark, k_slot_thumb_state_magic, 8);
  put_le(mark + 8, length, 8);
  put_le(mark + 16, rom_identity_crc32(static_cast<const uint8_t*>(state), length), 4);
}

// A thumbnail file's bytes for pixels; with a state file's bytes, the
// trailer that binds it to them. The length used.
size_t thumbnail_file(const uint32_t* pixels, const void* state, size_t state_length,
                      uint8_t (&bytes)[SLOT_THUMB_BOUND_BYTES]) {
  memcpy(bytes, k_slot_thumb_magic, SLOT_THUMB_MAGIC_BYTES);
  uint8_t* p = bytes + SLOT_THUMB_MAGIC_BYTES;
  for (int i = 0; i < SLOT_THUMB_PIXELS; ++i, p += 4) put_le(p, pixels[i], 4);
  if (!state) return SLOT_THUMB_FILE_BYTES;
  state_mark(state, state_length, p);
  return SLOT_THUMB_BOUND_BYTES;
}

// 1 when the thumbnail file at path reads whole with the magic and, when it
// names a state file, state_path holds that file; pixels filled. A picture
// older than its state (a save cut between the two files) is not shown.
int read_thumbnail(const char* path, const char* state_path, uint32_t* pixels) {
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  static uint8_t bytes[SLOT_THUMB_BOUND_BYTES];
  const size_t got = fread(bytes, 1, sizeof bytes, f);
  fclose(f);
  if (got < SLOT_THUMB_FILE_BYTES || memcmp(bytes, k_slot_thumb_magic, SLOT_THUMB_MAGIC_BYTES) != 0) return 0;
  const uint8_t* mark = bytes + SLOT_THUMB_FILE_BYTES;
  if (got == SLOT_THUMB_BOUND_BYTES && memcmp(mark, k_slot_thumb_state_magic, 8) == 0) {
    std::vector<uint8_t> state;
    if (!platform_file_read_all(state_path, &state)) return 0;
    uint8_t now[SLOT_THUMB_STATE_BYTES];
    state_mark(state.data(), state.size(), now);
    if (memcmp(now, mark, sizeof now) != 0) return 0;
  }
  const uint8_t* p = bytes + SLOT_THUMB_MAGIC_BYTES;
  for (int i = 0; i < SLOT_THUMB_PIXELS; ++i, p += 4) pixels[i] = uint32_t(get_le(p, 4));
  return 1;
}

}  // namespace

int local_states_slot_path(int n, char* out, size_t cap) { return slot_name(n, "", out, cap); }
int local_states_thumb_path(int n, char* out, size_t cap) { return slot_name(n, ".thumb", out, cap); }

void local_states_refresh_slots(void) {
  for (int n = 1; n <= LOCAL_STATES_SLOTS; ++n) {
    LocalStateSlot& s = g_local_states.slots[n - 1];
    char path[LOCAL_STATES_PATH_MAX], thumb[LOCAL_STATES_PATH_MAX];
    s.exists = 0;
    s.thumb_valid = 0;
    if (!local_states_slot_path(n, path, sizeof path)) continue;
    if (FILE* f = fopen(path, "rb")) {
      s.exists = 1;
      fclose(f);
    }
    if (s.exists && local_states_thumb_path(n, thumb, sizeof thumb))
      s.thumb_valid = read_thumbnail(thumb, path, s.thumb);
  }
}

void local_states_write_thumbnail(int n, const uint32_t* pixels) {
  char path[LOCAL_STATES_PATH_MAX], state_path[LOCAL_STATES_PATH_MAX];
  if (pixels && local_states_thumb_path(n, path, sizeof path) &&
      local_states_slot_path(n, state_path, sizeof state_path)) {
    // Built whole and stored by the atomic replace: a crash mid-write leaves
    // the previous thumbnail, never a torn one.
    std::vector<uint8_t> state;
    const int bound = platform_file_read_all(state_path, &state) && !state.empty();
    static uint8_t bytes[SLOT_THUMB_BOUND_BYTES];
    const size_t length = thumbnail_file(pixels, bound ? state.data() : nullptr, state.size(), bytes);
    platform_atomic_store_in_place(genesis_atomic_file_store(path, bytes, length), path, "SAVE");
  }
  local_states_refresh_slots();
}

namespace {

struct StagedThumbnail {
  const uint32_t* pixels;
  char path[LOCAL_STATES_PATH_MAX];
  char temporary[LOCAL_STATES_PATH_MAX + 64];
  int staged;
};

// Before the state's replace: the thumbnail, bound to the bytes about to be
// stored, waits in a temporary file beside its name.
void stage_thumbnail(const void* state, size_t length, void* user) {
  StagedThumbnail* t = static_cast<StagedThumbnail*>(user);
  static uint8_t bytes[SLOT_THUMB_BOUND_BYTES];
  const size_t n = thumbnail_file(t->pixels, state, length, bytes);
  t->staged = genesis_atomic_file_stage(t->path, bytes, n, t->temporary, sizeof t->temporary);
  if (g_local_states_fault) g_local_states_fault(LOCAL_STATES_FAULT_THUMB_STAGED);
}

}  // namespace

int local_states_save_slot(int n, const uint32_t* pixels) {
  char state[LOCAL_STATES_PATH_MAX];
  StagedThumbnail t = {};
  t.pixels = pixels;
  if (!pixels || !local_states_slot_path(n, state, sizeof state) || !local_states_thumb_path(n, t.path, sizeof t.path))
    return 0;
  // The state's replace commits the save: a kill before it keeps the old
  // pair, one after it leaves the new state beside the old thumbnail, which
  // then no longer matches its state and is not shown.
  const int saved = runner_save_state_file_staged(state, stage_thumbnail, &t);
  if (t.staged) {
    if (saved && g_local_states_fault) g_local_states_fault(LOCAL_STATES_FAULT_STATE_STORED);
    if (!saved || !platform_atomic_store_in_place(platform_file_replace(t.temporary, t.path), t.path, "SAVE"))
      platform_file_remove(t.temporary);
  }
  local_states_refresh_slots();
  return saved;
}

// ---- The live thumbnail and the frame note ----------------------------------------

void local_states_fit_thumbnail(const uint32_t* pixels, int pitch, int w, int h, uint32_t out[SLOT_THUMB_PIXELS]) {
  const int t = h * SLOT_THUMB_W / w;
  int pw, ph, left = 0, top = 0;
  if (t > SLOT_THUMB_H) {
    ph = SLOT_THUMB_H;
    pw = w * SLOT_THUMB_H / h;
    if (pw < 1) pw = 1;
    left = (SLOT_THUMB_W - pw) / 2;
  } else {
    pw = SLOT_THUMB_W;
    ph = t < 1 ? 1 : t;
    top = (SLOT_THUMB_H - ph) / 2;
  }
  for (int i = 0; i < SLOT_THUMB_PIXELS; ++i) out[i] = 0xFF000000u;
  for (int y = 0; y < ph; ++y) {
    const uint32_t* row = pixels + size_t(y * h / ph) * size_t(pitch);
    uint32_t* dst = out + (top + y) * SLOT_THUMB_W + left;
    for (int x = 0; x < pw; ++x) dst[x] = row[x * w / pw] | 0xFF000000u;
  }
}

void genesis_local_states_note_frame(const uint32_t* pixels, int pitch, int width, int height) {
  LocalStates& m = g_local_states;
  if (!pixels || pitch < width || width <= 0 || height <= 0 || m.mode != LOCAL_STATES_CLOSED) return;
  local_states_fit_thumbnail(pixels, pitch, width, height, m.live);
  if (!m.ring) return;
  if (m.cadence + 1 < m.interval) {
    ++m.cadence;
    return;
  }
  m.cadence = 0;
  // A failed capture is skipped; the next frame at the cadence tries again.
  if (!rbe_snap_ring_capture(m.ring, m.tick + 1, genesis_rb_capture, nullptr)) return;
  ++m.tick;
  size_t size = 0;
  rbe_snap_ring_peek(m.ring, m.tick, &size);
  if (m.count == 0)
    fprintf(stderr, "[rewind] snapshot size %zu bytes; full ring about %.1f MiB\n", size,
            double(m.depth) * double(size) / 1048576.0);
  RewindEntry& e = m.entries[m.head];
  forget_entry(&e);
  e.tick = int32_t(m.tick);
  e.snapshot_bytes = size;
  memcpy(e.thumb, m.live, sizeof e.thumb);
  m.history_bytes += size;
  m.head = (m.head + 1) % m.depth;
  if (m.count < m.depth) ++m.count;
  // Over the budget the oldest entries go, the newest always stays.
  while (m.count > 1 && charged() > REWIND_BUDGET) {
    RewindEntry& oldest = m.entries[(m.depth + m.head - m.count) % m.depth];
    rbe_snap_ring_drop_tick(m.ring, uint32_t(oldest.tick));
    forget_entry(&oldest);
    --m.count;
  }
  if (m.tick == 1)
    fprintf(stderr,
            "[rewind] local presentation %zu bytes; retained history %zu bytes; budget %u MiB (plus one capture "
            "spare)\n",
            size_t(0), charged(), 128u);
}

// ---- The slot menu and saves -------------------------------------------------------

int genesis_local_states_open_menu(void) {
  LocalStates& m = g_local_states;
  if (m.mode != LOCAL_STATES_CLOSED || runner_state_refusal()) return 0;
  local_states_refresh_slots();
  m.status[0] = '\0';
  m.selected = 0;
  m.mode = LOCAL_STATES_MENU;
  return 1;
}

void genesis_local_states_slot_saved(int slot) {
  if (slot >= 1 && slot <= LOCAL_STATES_SLOTS) local_states_write_thumbnail(slot, g_local_states.live);
}

int genesis_local_states_quick_save(int slot) {
  return slot >= 1 && slot <= LOCAL_STATES_SLOTS ? local_states_save_slot(slot, g_local_states.live) : 0;
}

namespace {

// Equal ignoring letter case, with "\" taken as "/".
int same_path(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int ca = *a == '\\' ? '/' : tolower(static_cast<unsigned char>(*a));
    const int cb = *b == '\\' ? '/' : tolower(static_cast<unsigned char>(*b));
    if (ca != cb) return 0;
    if (!ca) return 1;
  }
}

}  // namespace

void genesis_local_states_save_started(const char* path) {
  if (!path) return;
  LocalStates& m = g_local_states;
  for (int n = 1; n <= LOCAL_STATES_SLOTS; ++n) {
    char slot[LOCAL_STATES_PATH_MAX];
    if (!local_states_slot_path(n, slot, sizeof slot) || !same_path(path, slot)) continue;
    m.pending_slot = n;
    snprintf(m.pending_path, sizeof m.pending_path, "%s", path);
    memcpy(m.pending_thumb, m.live, sizeof m.pending_thumb);
    return;
  }
}

void genesis_local_states_save_finished(const char* path, int ok) {
  LocalStates& m = g_local_states;
  if (!m.pending_slot || !path || !same_path(path, m.pending_path)) return;
  if (ok && m.pending_slot >= 1 && m.pending_slot <= LOCAL_STATES_SLOTS)
    local_states_write_thumbnail(m.pending_slot, m.pending_thumb);
  m.pending_slot = 0;
}
