// The replay writer: the producer's appends to the ring and the writer thread
// that owns the replay files.
//
// Sections: the writer record; ring access; producer calls; the thread (files
// and their closing, rotation, the five records, the loop); test seam.
//
// The ring needs no lock: the producer copies a record's bytes and then
// publishes the write index (release); the thread reads the write index
// (acquire) before the bytes and publishes the read index after it has
// consumed them. Errors are set by compare-and-swap from 0: the first wins.
#include "runtime/state/replay_writer.h"

#include <SDL.h>
#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/state/replay_writer_internal.h"

namespace {

// ---- The writer record ---------------------------------------------------------

// The thread's own state.
struct Consumer {
  uint32_t read_position;
  FILE* replay;
  FILE* sav;
  uint64_t sav_offset;  // of the next attachment in ".sav"; 0 for each new set
  int flush_pending;
  uint32_t last_flush_ms;
  char begin[REPLAY_BEGIN_PAYLOAD];  // the last begin payload
  char replay_buffer[REPLAY_STREAM_BUFFER];
  char sav_buffer[REPLAY_STREAM_BUFFER];
};

const char* const k_member[5] = {"", ".sav", ".config.ini", ".mods.toml", ".mods.txt"};
const char k_magic_line[] = "GENESISREPLAY 1\n";

}  // namespace

struct GenesisReplayWriter {
  SDL_Thread* thread;
  std::atomic<int32_t> stop;
  std::atomic<int32_t> error;
  std::atomic<int32_t> read_index;   // written by the thread only
  std::atomic<int32_t> write_index;  // written by the producer only
  int32_t write_position;            // the producer's own copy
  uint8_t* ring;                     // REPLAY_RING_BYTES
  // Producer only: the folder of the last begun replay, to which remove
  // records are held ("" with a separator-free path: the current folder).
  char begun_folder[REPLAY_BEGIN_PATH];
  int32_t begun;
  // Test seam.
  std::atomic<int32_t> hold;
  std::atomic<int32_t> held;
  std::atomic<int32_t> ended;
  Consumer consumer;
};

namespace {

void set_error(GenesisReplayWriter* w, int32_t code) {
  int32_t expected = REPLAY_WRITER_NO_ERROR;
  w->error.compare_exchange_strong(expected, code, std::memory_order_acq_rel);
}

const char* error_text(int32_t code) {
  switch (code) {
    case REPLAY_WRITER_QUEUE_FULL: return "replay disk writer fell behind; bounded queue full";
    case REPLAY_WRITER_BAD_WRITE: return "invalid or oversized replay write";
    case REPLAY_WRITER_FILE_FAILED: return "replay file write failed";
    default: return nullptr;
  }
}

// ---- Ring access -----------------------------------------------------------------

void ring_put(uint8_t* ring, uint32_t at, const void* bytes, uint32_t length) {
  if (length == 0) return;
  const uint32_t first = std::min(length, REPLAY_RING_BYTES - at);
  memcpy(ring + at, bytes, first);
  memcpy(ring, static_cast<const uint8_t*>(bytes) + first, length - first);
}

void ring_get(const uint8_t* ring, uint32_t at, void* out, uint32_t length) {
  if (length == 0) return;
  const uint32_t first = std::min(length, REPLAY_RING_BYTES - at);
  memcpy(out, ring + at, first);
  memcpy(static_cast<uint8_t*>(out) + first, ring, length - first);
}

void put_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

uint32_t le32(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// ---- Producer calls ------------------------------------------------------------

bool accepting(const GenesisReplayWriter* w) {
  return w && !w->stop.load(std::memory_order_acquire) && !w->error.load(std::memory_order_acquire);
}

int refuse_bad(GenesisReplayWriter* w) {
  set_error(w, REPLAY_WRITER_BAD_WRITE);
  return 0;
}

// Queues one record whose payload is the given bytes (length checked by the caller).
int enqueue(GenesisReplayWriter* w, uint32_t type, const void* payload, uint32_t length) {
  const uint32_t read = uint32_t(w->read_index.load(std::memory_order_acquire));
  const uint32_t at = uint32_t(w->write_position);
  const uint32_t free_bytes = (read - at - 1) & REPLAY_RING_MASK;
  if (free_bytes < REPLAY_RECORD_HEADER + length) {
    set_error(w, REPLAY_WRITER_QUEUE_FULL);
    return 0;
  }
  uint8_t head[REPLAY_RECORD_HEADER];
  put_le32(head, type);
  put_le32(head + 4, length);
  ring_put(w->ring, at, head, REPLAY_RECORD_HEADER);
  ring_put(w->ring, (at + REPLAY_RECORD_HEADER) & REPLAY_RING_MASK, payload, length);
  const uint32_t next = (at + REPLAY_RECORD_HEADER + length) & REPLAY_RING_MASK;
  w->write_position = int32_t(next);
  w->write_index.store(int32_t(next), std::memory_order_release);
  return 1;
}

int writer_main(void* data);

// 1 when path names a file directly inside folder (folder ends with its
// separator, or is "" for the current folder).
bool directly_inside(const char* folder, const char* path) {
  const size_t n = strlen(folder);
  if (strncmp(path, folder, n) != 0) return false;
  const char* name = path + n;
  return name[0] && !strpbrk(name, "/\\") && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

}  // namespace

GenesisReplayWriter* GenesisReplayWriterCreate(void) {
  GenesisReplayWriter* w = new (std::nothrow) GenesisReplayWriter();
  if (!w) return nullptr;
  w->ring = static_cast<uint8_t*>(calloc(1, REPLAY_RING_BYTES));
  if (w->ring) w->thread = SDL_CreateThread(writer_main, "genesis-replay-writer", w);
  if (!w->thread) {
    free(w->ring);
    delete w;
    return nullptr;
  }
  return w;
}

int GenesisReplayWriterBegin(GenesisReplayWriter* w, const char* replay_path, const char* header,
                             const char* settings, const char* mod_description_path, const char* mods) {
  if (!accepting(w)) return 0;
  if (!replay_path || !header || !settings || !mod_description_path || !mods) return refuse_bad(w);
  const char* fields[5] = {replay_path, header, settings, mod_description_path, mods};
  const size_t widths[5] = {REPLAY_BEGIN_PATH, REPLAY_BEGIN_HEADER, REPLAY_BEGIN_SETTINGS, REPLAY_BEGIN_MOD_SOURCE,
                            REPLAY_BEGIN_MODS};
  static char payload[REPLAY_BEGIN_PAYLOAD];
  memset(payload, 0, sizeof payload);
  size_t offset = 0;
  for (int i = 0; i < 5; ++i) {
    const size_t n = strlen(fields[i]);
    if (n >= widths[i]) return refuse_bad(w);
    memcpy(payload + offset, fields[i], n);
    offset += widths[i];
  }
  if (!enqueue(w, REPLAY_RECORD_BEGIN, payload, REPLAY_BEGIN_PAYLOAD)) return 0;
  const char* cut = replay_path;
  for (const char* p = replay_path; *p; ++p)
    if (*p == '/' || *p == '\\') cut = p + 1;
  snprintf(w->begun_folder, sizeof w->begun_folder, "%.*s", int(cut - replay_path), replay_path);
  w->begun = 1;
  return 1;
}

int GenesisReplayWriterSnapshot(GenesisReplayWriter* w, const void* bytes, uint64_t length) {
  if (!accepting(w)) return 0;
  if (length > REPLAY_PAYLOAD_MAX || (!bytes && length)) return refuse_bad(w);
  return enqueue(w, REPLAY_RECORD_SNAPSHOT, bytes, uint32_t(length));
}

int GenesisReplayWriterLine(GenesisReplayWriter* w, const char* text) {
  if (!accepting(w) || !text) return 0;
  const size_t n = strlen(text);
  if (n > REPLAY_PAYLOAD_MAX) return refuse_bad(w);
  return enqueue(w, REPLAY_RECORD_LINE, text, uint32_t(n));
}

int GenesisReplayWriterHashes(GenesisReplayWriter* w, uint32_t execution, const uint32_t hashes[4]) {
  if (!accepting(w)) return 0;
  if (!hashes) return refuse_bad(w);
  char line[64];
  const int n = snprintf(line, sizeof line, "H %u %08x %08x %08x %08x\n", execution, hashes[0], hashes[1],
                         hashes[2], hashes[3]);
  return enqueue(w, REPLAY_RECORD_LINE, line, uint32_t(n));
}

int GenesisReplayWriterFrame(GenesisReplayWriter* w, uint32_t execution, const void* const parts[4],
                             const uint64_t lengths[4]) {
  if (!accepting(w)) return 0;
  if (!parts || !lengths) return refuse_bad(w);
  uint64_t total = 0;
  for (int i = 0; i < 4; ++i) {
    if (lengths[i] > REPLAY_SPAN_MAX || (!parts[i] && lengths[i])) return refuse_bad(w);
    total += lengths[i];
  }
  if (total > REPLAY_SPANS_MAX) return refuse_bad(w);
  uint32_t hashes[4];
  for (int i = 0; i < 4; ++i) {
    const uint64_t h = XXH64(parts[i], size_t(lengths[i]), 0);
    hashes[i] = uint32_t(h) ^ uint32_t(h >> 32);
  }
  return GenesisReplayWriterHashes(w, execution, hashes);
}

int GenesisReplayWriterRemove(GenesisReplayWriter* w, const char* path) {
  if (!accepting(w)) return 0;
  if (!path) return refuse_bad(w);
  const size_t n = strlen(path);
  // A recording's files stay in its own folder: nothing else is removed.
  if (n >= REPLAY_REMOVE_PAYLOAD || !w->begun || !directly_inside(w->begun_folder, path)) return refuse_bad(w);
  return enqueue(w, REPLAY_RECORD_REMOVE, path, uint32_t(n + 1));
}

int GenesisReplayWriterEnd(GenesisReplayWriter* w) {
  if (!accepting(w)) return 0;
  return enqueue(w, REPLAY_RECORD_END, nullptr, 0);
}

const char* GenesisReplayWriterError(const GenesisReplayWriter* w) {
  return w ? error_text(w->error.load(std::memory_order_acquire)) : nullptr;
}

const char* GenesisReplayWriterDestroy(GenesisReplayWriter* w) {
  if (!w) return nullptr;
  w->hold.store(0, std::memory_order_release);
  w->stop.store(1, std::memory_order_release);
  SDL_WaitThread(w->thread, nullptr);
  const char* text = error_text(w->error.load(std::memory_order_acquire));
  free(w->ring);
  delete w;
  return text;
}

// ---- The thread --------------------------------------------------------------------

namespace {

// Files: a failed close can mean lost data, so it counts as a failure.
bool close_file(FILE** f) {
  if (!*f) return true;
  const bool ok = fclose(*f) == 0;
  *f = nullptr;
  return ok;
}

bool close_set(Consumer& c) {
  const bool sav = close_file(&c.sav);
  const bool replay = close_file(&c.replay);
  return sav && replay;
}

bool write_all(FILE* f, const void* bytes, size_t length) {
  return length == 0 || fwrite(bytes, 1, length, f) == length;
}

bool write_text_file(const char* path, const char* text) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  const bool wrote = write_all(f, text, strlen(text));
  return close_file(&f) && wrote;
}

void member_name(char* out, size_t cap, const char* path, int generation, int member) {
  if (generation == 0)
    snprintf(out, cap, "%.1279s%s", path, k_member[member]);
  else
    snprintf(out, cap, "%.1279s.previous-%d%s", path, generation, k_member[member]);
}

// Whether the file at name may move with its set: a replay, a replay cut
// short (empty, or a first part of the first line: what a run that died
// before its first flush leaves) or a file that cannot be read. A readable
// file with another first line is not a replay and is never replaced.
// *exists when there is a file at all.
bool rotatable(const char* name, bool* exists) {
  errno = 0;
  FILE* f = fopen(name, "rb");
  *exists = f != nullptr || errno != ENOENT;
  if (!f) return true;
  char first[sizeof k_magic_line - 1];
  const size_t n = fread(first, 1, sizeof first, f);
  const bool unreadable = ferror(f) != 0;
  fclose(f);
  return unreadable || memcmp(first, k_magic_line, n) == 0;
}

// Rotation. Every existing generation's replay file is checked before
// anything moves, so a refused begin leaves all three generations in place.
bool rotate(const char* path) {
  char name[REPLAY_BEGIN_PATH + 32];
  bool present[3] = {};
  for (int g = 2; g >= 0; --g) {
    member_name(name, sizeof name, path, g, 0);
    if (!rotatable(name, &present[g])) return false;
  }
  char to[REPLAY_BEGIN_PATH + 32];
  for (int g = 2; g >= 0; --g) {
    if (!present[g]) continue;
    for (int m = 0; m < 5; ++m) {
      member_name(name, sizeof name, path, g, m);
      errno = 0;
      int failed;
      if (g == 2) {
        failed = std::remove(name) != 0;
      } else {
        member_name(to, sizeof to, path, g + 1, m);
        failed = std::rename(name, to) != 0;
      }
      if (failed && errno != ENOENT) return false;
    }
  }
  return true;
}

bool copy_file(const char* from, const char* to) {
  errno = 0;
  FILE* in = fopen(from, "rb");
  if (!in) return errno == ENOENT;  // no description file: no copy
  FILE* out = fopen(to, "wb");
  bool ok = out != nullptr;
  char chunk[REPLAY_COPY_CHUNK];
  while (ok) {
    const size_t n = fread(chunk, 1, sizeof chunk, in);
    if (n && !write_all(out, chunk, n)) ok = false;
    if (n < sizeof chunk) {
      if (ferror(in)) ok = false;
      break;
    }
  }
  fclose(in);
  if (out && !close_file(&out)) ok = false;
  return ok;
}

FILE* open_stream(const char* path, char* buffer) {
  FILE* f = fopen(path, "wb");
  if (f && setvbuf(f, buffer, _IOFBF, REPLAY_STREAM_BUFFER) != 0) {
    fclose(f);
    return nullptr;
  }
  return f;
}

// ---- The records

bool act_begin(Consumer& c) {
  if (!close_set(c)) return false;
  const char* path = c.begin;
  const char* header = path + REPLAY_BEGIN_PATH;
  const char* settings = header + REPLAY_BEGIN_HEADER;
  const char* mod_source = settings + REPLAY_BEGIN_SETTINGS;
  const char* mods = mod_source + REPLAY_BEGIN_MOD_SOURCE;
  if (!rotate(path)) return false;
  char name[REPLAY_BEGIN_PATH + 32];
  c.replay = open_stream(path, c.replay_buffer);
  member_name(name, sizeof name, path, 0, 1);
  if (c.replay) c.sav = open_stream(name, c.sav_buffer);
  if (!c.sav || !write_all(c.replay, header, strlen(header))) return false;
  member_name(name, sizeof name, path, 0, 2);
  if (!write_text_file(name, settings)) return false;
  member_name(name, sizeof name, path, 0, 3);
  if (mod_source[0] && !copy_file(mod_source, name)) return false;
  member_name(name, sizeof name, path, 0, 4);
  if (!write_text_file(name, mods)) return false;
  c.sav_offset = 0;
  c.flush_pending = 1;
  return true;
}

bool act_snapshot(GenesisReplayWriter* w, uint32_t at, uint32_t length) {
  Consumer& c = w->consumer;
  if (!c.replay || !c.sav) return false;
  const uint32_t first = std::min(length, REPLAY_RING_BYTES - at);
  if (!write_all(c.sav, w->ring + at, first) || !write_all(c.sav, w->ring, length - first)) return false;
  uint32_t hash = replay_fnv1a32(REPLAY_FNV32_BASIS, w->ring + at, first);
  hash = replay_fnv1a32(hash, w->ring, length - first);
  if (fprintf(c.replay, "S %zu %u %08x\n", size_t(c.sav_offset), length, hash) <= 0) return false;
  c.sav_offset += length;
  c.flush_pending = 1;
  return true;
}

bool act_line(GenesisReplayWriter* w, uint32_t at, uint32_t length) {
  Consumer& c = w->consumer;
  if (!c.replay) return false;
  const uint32_t first = std::min(length, REPLAY_RING_BYTES - at);
  if (!write_all(c.replay, w->ring + at, first) || !write_all(c.replay, w->ring, length - first)) return false;
  c.flush_pending = 1;
  return true;
}

bool act_remove(GenesisReplayWriter* w, uint32_t at, uint32_t length) {
  Consumer& c = w->consumer;
  char path[REPLAY_REMOVE_PAYLOAD];
  if (length == 0 || length > sizeof path) return false;
  ring_get(w->ring, at, path, length);
  if (path[length - 1] != 0) return false;
  errno = 0;
  if (std::remove(path) != 0 && errno != ENOENT) return false;
  if (c.replay) c.flush_pending = 1;
  return true;
}

// Acts on the record at the read position. false on a failure (the thread
// then ends).
bool take_record(GenesisReplayWriter* w, uint32_t write_index) {
  Consumer& c = w->consumer;
  const uint32_t used = (write_index - c.read_position) & REPLAY_RING_MASK;
  uint8_t head[REPLAY_RECORD_HEADER];
  if (used < REPLAY_RECORD_HEADER) return false;
  ring_get(w->ring, c.read_position, head, REPLAY_RECORD_HEADER);
  const uint32_t type = le32(head);
  const uint32_t length = le32(head + 4);
  if (type > REPLAY_RECORD_END || length > used - REPLAY_RECORD_HEADER) return false;
  const uint32_t at = (c.read_position + REPLAY_RECORD_HEADER) & REPLAY_RING_MASK;
  bool ok = false;
  switch (type) {
    case REPLAY_RECORD_BEGIN:
      if (length != REPLAY_BEGIN_PAYLOAD) break;
      ring_get(w->ring, at, c.begin, length);
      // Every field ends with a NUL whatever the ring held.
      c.begin[REPLAY_BEGIN_PATH - 1] = 0;
      c.begin[REPLAY_BEGIN_PATH + REPLAY_BEGIN_HEADER - 1] = 0;
      c.begin[REPLAY_BEGIN_PATH + REPLAY_BEGIN_HEADER + REPLAY_BEGIN_SETTINGS - 1] = 0;
      c.begin[REPLAY_BEGIN_PAYLOAD - REPLAY_BEGIN_MODS - 1] = 0;
      c.begin[REPLAY_BEGIN_PAYLOAD - 1] = 0;
      ok = act_begin(c);
      break;
    case REPLAY_RECORD_SNAPSHOT: ok = act_snapshot(w, at, length); break;
    case REPLAY_RECORD_LINE: ok = act_line(w, at, length); break;
    case REPLAY_RECORD_REMOVE: ok = act_remove(w, at, length); break;
    case REPLAY_RECORD_END: ok = close_set(c); break;
    default: break;
  }
  if (!ok) return false;
  c.read_position = (c.read_position + REPLAY_RECORD_HEADER + length) & REPLAY_RING_MASK;
  w->read_index.store(int32_t(c.read_position), std::memory_order_release);
  return true;
}

// Written data reaches the system at most about 100 ms after it was queued.
bool flush_check(Consumer& c) {
  if (!c.flush_pending) return true;
  const uint32_t now = SDL_GetTicks();
  if (now - c.last_flush_ms < REPLAY_FLUSH_INTERVAL_MS) return true;
  if ((c.sav && fflush(c.sav) != 0) || (c.replay && fflush(c.replay) != 0)) return false;
  c.last_flush_ms = now;
  c.flush_pending = 0;
  return true;
}

int writer_main(void* data) {
  GenesisReplayWriter* w = static_cast<GenesisReplayWriter*>(data);
  Consumer& c = w->consumer;
  c.last_flush_ms = SDL_GetTicks();
  bool failed = false;
  for (;;) {
    if (w->hold.load(std::memory_order_acquire)) {
      w->held.store(1, std::memory_order_release);
      SDL_Delay(1);
      continue;
    }
    if (w->held.load(std::memory_order_relaxed)) w->held.store(0, std::memory_order_release);
    const uint32_t write_index = uint32_t(w->write_index.load(std::memory_order_acquire));
    if (c.read_position == write_index) {
      if (w->stop.load(std::memory_order_acquire) || w->error.load(std::memory_order_acquire)) {
        // Records queued just before the stop still count.
        if (uint32_t(w->write_index.load(std::memory_order_acquire)) == c.read_position) break;
        continue;
      }
      SDL_Delay(REPLAY_IDLE_SLEEP_MS);
    } else if (!take_record(w, write_index)) {
      failed = true;
      break;
    }
    if (!flush_check(c)) {
      failed = true;
      break;
    }
  }
  if (!close_set(c)) failed = true;
  if (failed) set_error(w, REPLAY_WRITER_FILE_FAILED);
  w->ended.store(1, std::memory_order_release);
  return 0;
}

}  // namespace

uint32_t replay_fnv1a32(uint32_t h, const void* bytes, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < length; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// ---- Test seam -------------------------------------------------------------------

void replay_writer_hold(GenesisReplayWriter* w, int hold) {
  w->hold.store(hold ? 1 : 0, std::memory_order_release);
  while (!w->ended.load(std::memory_order_acquire) && w->held.load(std::memory_order_acquire) != (hold ? 1 : 0))
    SDL_Delay(1);
}

int replay_writer_place(GenesisReplayWriter* w, uint32_t offset) {
  const uint32_t read = uint32_t(w->read_index.load(std::memory_order_acquire));
  if (read != uint32_t(w->write_position)) return 0;
  offset &= REPLAY_RING_MASK;
  w->consumer.read_position = offset;
  w->write_position = int32_t(offset);
  w->read_index.store(int32_t(offset), std::memory_order_release);
  w->write_index.store(int32_t(offset), std::memory_order_release);
  return 1;
}

uint32_t replay_writer_free(const GenesisReplayWriter* w) {
  const uint32_t read = uint32_t(w->read_index.load(std::memory_order_acquire));
  return (read - uint32_t(w->write_position) - 1) & REPLAY_RING_MASK;
}

int32_t replay_writer_error_code(const GenesisReplayWriter* w) { return w->error.load(std::memory_order_acquire); }

int replay_writer_thread_ended(const GenesisReplayWriter* w) { return w->ended.load(std::memory_order_acquire); }
