// Background blob writer: record, path and both copies in one block; the
// store job runs on a worker made at the first store (inline without one).
#include "runtime/host/persist_writer.h"

#include <cstdlib>
#include <cstring>

#include "runtime/host/engine_worker.h"

// Keeps a file in step with a blob by storing private copies on a worker. A submit copies the
// caller's bytes into pending and starts store_job; complete later joins the worker on the owner's
// thread and turns a good pending copy into the committed one, which the next submit compares
// against. While in_flight is set the job may be using path, pending and job_result, so the owner
// leaves them alone until that join. A failed store sets error, after which submit and flush start
// nothing more.
struct GenesisPersist {
  GenesisWorker* worker;
  GenesisPersistStore store;
  GenesisPersistCompleted completed;
  void* user;
  char* path;          // owned copy, after the two blobs
  uint64_t length;
  uint8_t* committed;  // last contents stored successfully
  uint8_t* pending;    // the running store's copy
  uint32_t in_flight;
  uint32_t job_result;
  uint32_t error;      // sticky
  uint32_t worker_made;
};

namespace {

// Runs on the worker: reads path, pending and length, writes the result.
void store_job(void* argument) {
  GenesisPersist* p = static_cast<GenesisPersist*>(argument);
  p->job_result = p->store(p->path, p->pending, size_t(p->length)) ? 1 : 0;
}

// Collects a finished store. 0 when the store it collected failed.
int complete(GenesisPersist* p) {
  // The 1 here covers both an idle writer and a store still running, and says nothing of an
  // earlier failure. Callers therefore test error too, and submit looks at in_flight again.
  if (!p->in_flight || genesis_worker_busy(p->worker)) return 1;
  genesis_worker_join(p->worker);
  p->in_flight = 0;
  if (!p->job_result) {
    p->error = 1;
    return 0;
  }
  // The copy is made only after success, so committed still holds the last good contents when a
  // store fails.
  memcpy(p->committed, p->pending, p->length);
  if (p->completed) p->completed(p->path, p->committed, p->length, p->user);
  return 1;
}

void start_store(GenesisPersist* p, const void* bytes) {
  if (!p->worker_made) {
    p->worker = genesis_worker_create();  // none below two processors
    p->worker_made = 1;
  }
  memcpy(p->pending, bytes, p->length);
  p->job_result = 0;
  p->in_flight = 1;
  genesis_worker_start(p->worker, store_job, p);
}

int submit(GenesisPersist* p, const void* bytes, bool compare) {
  if (!p || !bytes) return -1;
  if (p->in_flight) {
    if (!complete(p)) return -1;
    if (p->in_flight) return 0;
  }
  if (p->error) return -1;
  if (compare && memcmp(bytes, p->committed, p->length) == 0) return 1;
  start_store(p, bytes);
  // Collects at once a store that has already ended, as an inline one has; its failure gives -1,
  // while a store still running gives 1.
  return complete(p) && !p->error ? 1 : -1;
}

}  // namespace

GenesisPersist* genesis_persist_create(const char* path, const void* initial, uint64_t length,
                                       GenesisPersistStore store) {
  if (!path || !path[0] || !initial || !store || length == 0) return nullptr;
  size_t path_size = strlen(path) + 1;
  // The limit is solved for length, so the size passed to malloc cannot wrap round to a block that
  // is too small.
  if (length > (SIZE_MAX - sizeof(GenesisPersist) - path_size) / 2) return nullptr;
  GenesisPersist* p = static_cast<GenesisPersist*>(malloc(sizeof(GenesisPersist) + 2 * length + path_size));
  if (!p) return nullptr;
  memset(p, 0, sizeof *p);
  p->store = store;
  p->length = length;
  p->committed = reinterpret_cast<uint8_t*>(p + 1);
  p->pending = p->committed + length;
  p->path = reinterpret_cast<char*>(p->pending + length);
  memcpy(p->path, path, path_size);
  memcpy(p->committed, initial, length);
  return p;
}

void genesis_persist_on_completed(GenesisPersist* p, GenesisPersistCompleted callback, void* user) {
  if (!p) return;
  p->completed = callback;
  p->user = user;
}

int genesis_persist_poll(GenesisPersist* p) {
  if (!p) return 0;
  return complete(p) && !p->error;
}

int genesis_persist_submit(GenesisPersist* p, const void* bytes) { return submit(p, bytes, true); }

int genesis_persist_submit_force(GenesisPersist* p, const void* bytes) { return submit(p, bytes, false); }

int genesis_persist_wait(GenesisPersist* p) {
  if (!p) return 0;
  // After the join the worker is idle, so complete collects the result instead of returning early.
  genesis_worker_join(p->worker);
  return complete(p) && !p->error;
}

int genesis_persist_flush(GenesisPersist* p, const void* bytes) {
  if (!genesis_persist_wait(p)) return 0;
  if (bytes && memcmp(bytes, p->committed, p->length) != 0) {
    start_store(p, bytes);
    return genesis_persist_wait(p);
  }
  return 1;
}

int genesis_persist_destroy(GenesisPersist* p) {
  if (!p) return 1;
  // The wait must come before the free because a running job reads this block; it can still call
  // the completion callback.
  int ok = genesis_persist_wait(p);
  genesis_worker_destroy(p->worker);
  free(p);
  return ok;
}
