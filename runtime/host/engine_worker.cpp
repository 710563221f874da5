// Worker threads on SDL: a thread, a mutex and one condition, signalled when
// a job is handed over and broadcast when it has finished.
#include "runtime/host/engine_worker.h"

#include <SDL.h>

#include <cstdlib>

#include "runtime/host/engine_worker_internal.h"

// The mutex guards job, argument, stop and completed. The one condition serves both directions:
// the thread waits on it for work, and callers wait on it for job to become null.
struct GenesisWorker {
  SDL_Thread* thread;
  SDL_mutex* mutex;
  SDL_cond* condition;
  GenesisWorkerJob job;  // set from hand-over until the job has returned
  void* argument;
  uint32_t stop;
  uint64_t completed;
};

namespace {

int s_cpu_override;

// Runs each job with the mutex released, so callers can still query the worker or have try_start
// refused meanwhile. A job must not start, join or destroy on its own worker: job stays set until
// it returns, so that wait would never end.
int worker_main(void* data) {
  GenesisWorker* w = static_cast<GenesisWorker*>(data);
  SDL_LockMutex(w->mutex);
  for (;;) {
    if (w->job) {
      if (w->stop) break;
      GenesisWorkerJob job = w->job;
      void* argument = w->argument;
      SDL_UnlockMutex(w->mutex);
      job(argument);
      SDL_LockMutex(w->mutex);
      // Counted before job is cleared and under the same lock, so a caller back from join sees its
      // job in the total.
      w->completed++;
      w->job = nullptr;
      w->argument = nullptr;
      SDL_CondBroadcast(w->condition);
    } else {
      if (w->stop) break;
      SDL_CondWait(w->condition, w->mutex);
    }
  }
  SDL_UnlockMutex(w->mutex);
  return 0;
}

}  // namespace

int genesis_worker_cpu_count(void) { return s_cpu_override > 0 ? s_cpu_override : SDL_GetCPUCount(); }

void genesis_worker_override_cpu_count(int count) { s_cpu_override = count > 0 ? count : 0; }

GenesisWorker* genesis_worker_create(void) {
  // The count is read at creation only; a later override leaves existing workers alone.
  if (genesis_worker_cpu_count() < 2) return nullptr;
  GenesisWorker* w = static_cast<GenesisWorker*>(calloc(1, sizeof(GenesisWorker)));
  if (!w) return nullptr;
  w->mutex = SDL_CreateMutex();
  if (w->mutex) w->condition = SDL_CreateCond();
  // The thread may run before its handle is stored in w, which is fine because worker_main never
  // reads that field. A null thread also covers a failed mutex or condition.
  if (w->condition) w->thread = SDL_CreateThread(worker_main, "Genesis engine work", w);
  if (!w->thread) {
    if (w->condition) SDL_DestroyCond(w->condition);
    if (w->mutex) SDL_DestroyMutex(w->mutex);
    free(w);
    return nullptr;
  }
  return w;
}

int genesis_worker_start(GenesisWorker* w, GenesisWorkerJob job, void* argument) {
  if (!job) return 0;
  if (!w) {
    job(argument);
    return 0;
  }
  SDL_LockMutex(w->mutex);
  while (w->job) SDL_CondWait(w->condition, w->mutex);
  w->argument = argument;
  w->job = job;
  // With one producer, only the worker's thread can be waiting here, so waking one waiter is
  // enough.
  SDL_CondSignal(w->condition);
  SDL_UnlockMutex(w->mutex);
  return 1;
}

int genesis_worker_try_start(GenesisWorker* w, GenesisWorkerJob job, void* argument) {
  if (!w || !job) return 0;
  SDL_LockMutex(w->mutex);
  // Tested and filled under one lock, so the slot cannot be taken in between.
  int accepted = !w->job && !w->stop;
  if (accepted) {
    w->argument = argument;
    w->job = job;
    SDL_CondSignal(w->condition);
  }
  SDL_UnlockMutex(w->mutex);
  return accepted;
}

void genesis_worker_join(GenesisWorker* w) {
  if (!w) return;
  SDL_LockMutex(w->mutex);
  while (w->job) SDL_CondWait(w->condition, w->mutex);
  SDL_UnlockMutex(w->mutex);
}

int genesis_worker_busy(GenesisWorker* w) {
  if (!w) return 0;
  SDL_LockMutex(w->mutex);
  int busy = w->job != nullptr;
  SDL_UnlockMutex(w->mutex);
  return busy;
}

uint64_t genesis_worker_completed(GenesisWorker* w) {
  if (!w) return 0;
  SDL_LockMutex(w->mutex);
  uint64_t n = w->completed;
  SDL_UnlockMutex(w->mutex);
  return n;
}

void genesis_worker_destroy(GenesisWorker* w) {
  if (!w) return;
  // Stop is set only once the current job has finished, so none is dropped.
  SDL_LockMutex(w->mutex);
  while (w->job) SDL_CondWait(w->condition, w->mutex);
  w->stop = 1;
  SDL_CondBroadcast(w->condition);
  SDL_UnlockMutex(w->mutex);
  // The thread still unlocks the mutex on its way out, so it must have ended before the condition,
  // mutex and memory go.
  SDL_WaitThread(w->thread, nullptr);
  SDL_DestroyCond(w->condition);
  SDL_DestroyMutex(w->mutex);
  free(w);
}
