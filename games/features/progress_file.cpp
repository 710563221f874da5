// Saved progress store and its file. Layout: progress_file.md.
//
// Sections: checks; the store; the file image (big-endian fields, FNV-1a);
// load; save; exists.
#include "games/features/progress_file.h"

#include <cstdio>
#include <cstring>

#include "games/features/progress_internal.h"
#include "games/features/store_file.h"
#include "platform/files.h"

namespace {

// --- checks ---

constexpr char kMagic[8] = {'V', 'A', 'S', 'K', 'P', 'R', 'G', '1'};

// File offsets.
enum : uint32_t {
  kOffVersion = 8,
  kOffGame = 12,
  kOffIdentity = 16,
  kOffCount = 80,
  kOffChecksum = 84,
  kRowMode = 0,
  kRowStage = 2,
  kRowLength = 4,
  kRowCode = 5,
  kRowValue = 13,
};
// Checks that the fields join up: 16 + 64 = 80 for the count, 84 + 4 = 88 for the header, and
// below 13 + 4 = 17 for a row.
static_assert(kOffIdentity + 64 == kOffCount && kOffChecksum + 4 == PROGRESS_FILE_HEADER);
static_assert(kRowValue + 4 == PROGRESS_FILE_ROW);
static_assert(PROGRESS_FILE_MAX == 4440);

bool hex_digit(char c, bool lower_only) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (!lower_only && c >= 'A' && c <= 'F');
}

// The invariants a store must hold before it is read into or written.
bool store_valid(const ProgressStore* store) {
  // The count limit is what keeps later loops over entries inside the array. Rows themselves are
  // not looked at here; row_valid does that.
  if (!store || (store->game != 1 && store->game != 2) || store->count > PROGRESS_MAX_ROWS) return false;
  for (int i = 0; i < 64; ++i)
    if (!hex_digit(store->identity[i], true)) return false;
  return store->identity[64] == '\0';
}

// Length at most 8 also bounds the copies out of the 8-byte code array.
bool row_valid(const ProgressEntry* e) { return e->length >= 1 && e->length <= 8 && e->value <= 0xFFFFFF; }

// --- the file image ---

void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

void put32(uint8_t* p, uint32_t v) {
  put16(p, v >> 16);
  put16(p + 2, v);
}

uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

uint32_t get32(const uint8_t* p) { return get16(p) << 16 | get16(p + 2); }

// FNV-1a over the image with the checksum field taken as zero.
uint32_t checksum(const uint8_t* bytes, size_t size) {
  uint32_t h = 0x811C9DC5u;
  for (size_t i = 0; i < size; ++i) {
    // Skipping the field lets save compute the sum before storing it and load compute it with the
    // sum in place, with the same result.
    uint8_t b = i >= kOffChecksum && i < kOffChecksum + 4 ? 0 : bytes[i];
    h = (h ^ b) * 0x01000193u;
  }
  return h;
}

}  // namespace

int wide_path(const char* path) {
  return path && path[0] && strlen(path) <= PROGRESS_PATH_MAX;
}

// --- the store ---

bool vask_progress_same_row(const ProgressEntry* a, const ProgressEntry* b) {
  // Compares only the meaningful bytes, so leftovers past length cannot make two rows differ. The
  // cap at 8 keeps memcmp inside code for a row that was not validated.
  return a->mode == b->mode && a->stage == b->stage && a->length == b->length &&
         memcmp(a->code, b->code, a->length <= 8 ? a->length : 8) == 0;
}

int vask_progress_init(ProgressStore* store, int game, const char* identity) {
  if (!store || (game != 1 && game != 2) || !identity) return 0;
  for (int i = 0; i < 64; ++i)
    if (!hex_digit(identity[i], false)) return 0;  // also stops at a short text's zero
  if (identity[64] != '\0') return 0;
  // Every check comes before this, which is how a refusal leaves the store untouched. The identity
  // must not point into the same store, since it is read again after the clearing.
  memset(store, 0, sizeof *store);
  store->game = game;
  for (int i = 0; i < 64; ++i) {
    char c = identity[i];
    store->identity[i] = c >= 'A' && c <= 'F' ? char(c - 'A' + 'a') : c;
  }
  return 1;
}

int vask_progress_add(ProgressStore* store, const ProgressEntry* entry) {
  if (!store_valid(store) || !entry || !row_valid(entry)) return 0;
  // The search for an equal row precedes the full check, so with 256 rows stored a repeat still
  // returns 1 and only a new row returns 0.
  for (uint32_t i = 0; i < store->count; ++i)
    if (vask_progress_same_row(&store->entries[i], entry)) return 1;
  if (store->count >= PROGRESS_MAX_ROWS) return 0;
  ProgressEntry& slot = store->entries[store->count];
  // Clearing the slot first keeps the code bytes past length at zero, whatever the caller's entry
  // holds there.
  slot = ProgressEntry{};
  slot.mode = entry->mode;
  slot.stage = entry->stage;
  slot.length = entry->length;
  memcpy(slot.code, entry->code, entry->length);
  slot.value = entry->value;
  ++store->count;
  return 1;
}

// --- load ---

int vask_progress_load(ProgressStore* store, const char* path) {
  if (!store_valid(store) || !wide_path(path)) return 0;
  FILE* f = platform_file_read_stream(path, 1);
  if (!f) return 0;
  uint8_t bytes[PROGRESS_FILE_MAX];
  // Reads at most 4440 bytes, the size with 256 rows; the one-byte read after it tells a file of
  // exactly that size from a longer one.
  size_t size = fread(bytes, 1, sizeof bytes, f);
  uint8_t extra;
  bool read = fread(&extra, 1, 1, f) == 0 && !ferror(f);  // a longer file fails
  // Closed before the result is judged, so the stream is released on the failing path too.
  bool closed = fclose(f) == 0;
  if (!read || !closed) return 0;

  if (size < PROGRESS_FILE_HEADER || memcmp(bytes, kMagic, sizeof kMagic) != 0) return 0;
  if (get32(bytes + kOffVersion) != 1 || get32(bytes + kOffGame) != uint32_t(store->game)) return 0;
  // Byte for byte: an identity in upper case does not match.
  if (memcmp(bytes + kOffIdentity, store->identity, 64) != 0) return 0;
  uint32_t rows = get32(bytes + kOffCount);
  // The row limit is tested first, so the product stays small. The size must then match exactly: 3
  // rows need 88 + 51 = 139 bytes, and a cut or padded file is refused.
  if (rows > PROGRESS_MAX_ROWS || size != PROGRESS_FILE_HEADER + PROGRESS_FILE_ROW * rows) return 0;
  if (checksum(bytes, size) != get32(bytes + kOffChecksum)) return 0;

  // Rows are collected in a separate store and copied over only after the last check, so a file
  // that fails halfway changes nothing for the caller.
  ProgressStore fresh;
  if (!vask_progress_init(&fresh, store->game, store->identity)) return 0;
  for (uint32_t i = 0; i < rows; ++i) {
    const uint8_t* r = bytes + PROGRESS_FILE_HEADER + PROGRESS_FILE_ROW * i;
    ProgressEntry e{};
    e.mode = uint16_t(get16(r + kRowMode));
    e.stage = uint16_t(get16(r + kRowStage));
    e.length = r[kRowLength];
    memcpy(e.code, r + kRowCode, 8);  // the add keeps only the first length bytes
    e.value = get32(r + kRowValue);
    if (!vask_progress_add(&fresh, &e)) return 0;
  }
  // The add returns 1 for a repeated row without raising the count, so a repeat shows only as a
  // count below rows.
  if (fresh.count != rows) return 0;  // two equal rows
  *store = fresh;
  return 1;
}

// --- save ---

int vask_progress_save(const ProgressStore* store, const char* path) {
  if (!store_valid(store)) return 0;
  // A row that load would refuse must not reach the file, and the copy of e.length bytes below
  // relies on this check too.
  for (uint32_t i = 0; i < store->count; ++i)
    if (!row_valid(&store->entries[i])) return 0;
  uint8_t bytes[PROGRESS_FILE_MAX] = {};
  size_t size = PROGRESS_FILE_HEADER + PROGRESS_FILE_ROW * size_t(store->count);
  memcpy(bytes, kMagic, sizeof kMagic);
  put32(bytes + kOffVersion, 1);
  put32(bytes + kOffGame, uint32_t(store->game));
  memcpy(bytes + kOffIdentity, store->identity, 64);
  put32(bytes + kOffCount, store->count);
  for (uint32_t i = 0; i < store->count; ++i) {
    const ProgressEntry& e = store->entries[i];
    uint8_t* r = bytes + PROGRESS_FILE_HEADER + PROGRESS_FILE_ROW * i;
    put16(r + kRowMode, e.mode);
    put16(r + kRowStage, e.stage);
    r[kRowLength] = e.length;
    memcpy(r + kRowCode, e.code, e.length);  // the rest stays zero
    put32(r + kRowValue, e.value);
  }
  // Stored last, because the sum covers the header fields and rows written above.
  put32(bytes + kOffChecksum, checksum(bytes, size));
  if (!path || !path[0] || strlen(path) > PROGRESS_SAVE_PATH_MAX) return 0;
  return vask_store_file(path, bytes, size);
}

// --- exists ---

int vask_progress_file_exists(const char* path) {
  // An unusable path counts as existing, so a caller goes on to a load that fails instead of
  // taking the progress for new.
  if (!wide_path(path)) return 1;
  return platform_path_missing(path) ? 0 : 1;
}
