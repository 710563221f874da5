// Asynchronous file streams: two buffers in one block with the record; a
// full buffer is handed to the stream's worker (written inline without one)
// and collected before the next hand-over. An exit handler drains the list.
//
// Sections: record and list; collection and hand-over; writes; flushes and
// lifetime; the exit drain.
#include "runtime/host/host_stream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/host/engine_worker.h"

struct GenesisHostStream {
  FILE* file;
  GenesisWorker* worker;     // none: the write job runs inline
  GenesisHostStream* next;   // list of live streams
  uint64_t capacity;         // bytes per buffer
  uint64_t fill;             // bytes in the buffer being filled
  uint64_t pending;          // bytes handed to the job
  uint32_t active;           // buffer being filled (0 or 1)
  uint32_t job_ok;           // result of the last write job
  uint32_t error;            // sticky: a failed write, format or flush
  uint32_t write_failed;     // sticky: a failed write job
  uint32_t in_flight;        // a job was handed over and not yet collected
  uint32_t flush_after_write;
  uint8_t* buffers[2];       // follow the record in the same block
  uint8_t* job_data;         // the buffer the job writes
};

namespace {

GenesisHostStream* s_streams;
bool s_drain_registered;

void unlink_stream(GenesisHostStream* s) {
  for (GenesisHostStream** p = &s_streams; *p; p = &(*p)->next) {
    if (*p == s) {
      *p = s->next;
      return;
    }
  }
}

// --- collection and hand-over ---

// Runs on the worker: touches only the file, job data, pending and job ok.
void write_job(void* argument) {
  GenesisHostStream* s = static_cast<GenesisHostStream*>(argument);
  bool ok = fwrite(s->job_data, 1, s->pending, s->file) == s->pending && !ferror(s->file);
  if (s->flush_after_write) ok = ok && fflush(s->file) == 0;
  s->job_ok = ok;
}

// Collects the previous job. 0 when it failed or an earlier one had.
int collect(GenesisHostStream* s) {
  if (s->in_flight) {
    genesis_worker_join(s->worker);
    s->in_flight = 0;
    if (!s->job_ok) {
      s->error = 1;
      s->write_failed = 1;
      return 0;
    }
  }
  return !s->write_failed;
}

void hand_over(GenesisHostStream* s, uint32_t flush_after_write) {
  s->job_data = s->buffers[s->active];
  s->pending = s->fill;
  s->fill = 0;
  s->active ^= 1;
  s->job_ok = 0;
  s->in_flight = 1;
  s->flush_after_write = flush_after_write;
  genesis_worker_start(s->worker, write_job, s);
}

}  // namespace

// --- writes ---

int genesis_host_stream_write(GenesisHostStream* s, const void* bytes, uint64_t length) {
  if (!s || (!bytes && length > 0) || s->error) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  while (length > 0) {
    uint64_t n = s->capacity - s->fill;
    if (n > length) n = length;
    memcpy(s->buffers[s->active] + s->fill, p, n);
    s->fill += n;
    p += n;
    length -= n;
    // A full buffer leaves at once; the call waits only when the other one is
    // still being written.
    if (s->fill == s->capacity) {
      if (!collect(s)) return 0;
      hand_over(s, 0);
    }
  }
  return 1;
}

int genesis_host_stream_vprintf(GenesisHostStream* s, const char* format, va_list args) {
  if (!s || !format || s->error) return 0;
  va_list again;
  va_copy(again, args);
  char local[512];
  int n = vsnprintf(local, sizeof local, format, args);
  if (n >= 0 && size_t(n) < sizeof local) {
    va_end(again);
    return genesis_host_stream_write(s, local, uint64_t(n));
  }
  int ok = 0;
  char* text = n < 0 ? nullptr : static_cast<char*>(malloc(size_t(n) + 1));
  if (text && vsnprintf(text, size_t(n) + 1, format, again) == n) ok = genesis_host_stream_write(s, text, uint64_t(n));
  else s->error = 1;
  free(text);
  va_end(again);
  return ok;
}

int genesis_host_stream_printf(GenesisHostStream* s, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int ok = genesis_host_stream_vprintf(s, format, args);
  va_end(args);
  return ok;
}

int genesis_host_stream_fprintf(GenesisHostStream* s, FILE* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int ok = 0;
  if (s) ok = genesis_host_stream_vprintf(s, format, args);
  else if (file && format) ok = vfprintf(file, format, args) >= 0;
  va_end(args);
  return ok;
}

// --- flushes and lifetime ---

int genesis_host_stream_flush_async(GenesisHostStream* s) {
  if (!s || s->error || !collect(s)) return 0;
  hand_over(s, 1);
  return !s->error;
}

int genesis_host_stream_flush(GenesisHostStream* s) {
  if (!s) return 1;
  int ok = collect(s);
  if (ok && s->fill > 0) {
    hand_over(s, 0);
    ok = collect(s);
  }
  if (fflush(s->file) != 0 || ferror(s->file)) {
    s->error = 1;
    ok = 0;
  }
  return ok && !s->error;
}

int genesis_host_stream_flush_all(void) {
  int ok = 1;
  for (GenesisHostStream* s = s_streams; s; s = s->next)
    if (!genesis_host_stream_flush(s)) ok = 0;
  return ok;
}

namespace {

// --- the exit drain ---

void drain_at_exit(void) {
  while (s_streams) {
    GenesisHostStream* s = s_streams;
    if (!genesis_host_stream_flush(s)) fputs("[host-stream] file write failed at exit\n", stderr);
    genesis_worker_destroy(s->worker);
    s_streams = s->next;
    free(s);
  }
}

}  // namespace

GenesisHostStream* genesis_host_stream_create(FILE* file, uint64_t capacity) {
  if (!file || capacity == 0 || capacity > (SIZE_MAX - sizeof(GenesisHostStream)) / 2) return nullptr;
  GenesisHostStream* s = static_cast<GenesisHostStream*>(malloc(sizeof(GenesisHostStream) + 2 * capacity));
  if (!s) return nullptr;
  if (!s_drain_registered) {
    if (atexit(drain_at_exit) != 0) {
      free(s);
      return nullptr;
    }
    s_drain_registered = true;
  }
  memset(s, 0, sizeof *s);
  s->file = file;
  s->capacity = capacity;
  s->buffers[0] = reinterpret_cast<uint8_t*>(s + 1);
  s->buffers[1] = s->buffers[0] + capacity;
  s->worker = genesis_worker_create();
  s->next = s_streams;
  s_streams = s;
  return s;
}

int genesis_host_stream_destroy(GenesisHostStream* s) {
  if (!s) return 1;
  int ok = genesis_host_stream_flush(s);
  genesis_worker_destroy(s->worker);
  unlink_stream(s);
  free(s);
  return ok;
}
