// Worker threads: one thread running one job at a time, handed over by its
// owner (one producer). Below two logical processors no thread is made and
// every caller runs its jobs inline; all functions accept the null worker.
#pragma once

#include <cstdint>

struct GenesisWorker;

// A job; its result travels through the object it works on.
typedef void (*GenesisWorkerJob)(void* argument);

// A new idle worker, or null (fewer than two processors, or no thread,
// mutex or condition could be made).
GenesisWorker* genesis_worker_create(void);
// Hands the job over: 1. Waits while a job is set. No job: nothing, 0. No
// worker: runs the job on the caller before returning 0.
int genesis_worker_start(GenesisWorker* worker, GenesisWorkerJob job, void* argument);
// Hands the job over without waiting: 1, or 0 when a job is set, the worker
// is stopping, or there is no worker or job (the job does not run then).
int genesis_worker_try_start(GenesisWorker* worker, GenesisWorkerJob job, void* argument);
// Waits until no job is set.
void genesis_worker_join(GenesisWorker* worker);
// 1 from a hand-over until the job has finished, else 0.
int genesis_worker_busy(GenesisWorker* worker);
// Jobs finished by the worker's thread (0 for no worker).
uint64_t genesis_worker_completed(GenesisWorker* worker);
// Waits for the current job, ends the thread and frees the worker.
void genesis_worker_destroy(GenesisWorker* worker);
