// Host frame utilities: the enhanced-FM shadow executor on its worker, its
// start-up set-up and exit handler.
#include "runtime/host/host_frame_utils.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/host/engine_worker.h"
#include "runtime/sound/fm_shadow.h"
#include "runtime/sound/mixer.h"

namespace {

GenesisWorker* s_shadow_worker;
bool s_cleanup_registered;

}  // namespace

// The two jobs touch separate chip models (the native core and the PSG, the
// enhanced core) and share the event list read-only; the join orders the
// worker's writes before the verification that reads its ring.
void execute_shadow_jobs(void (*main_job)(void*), void* main_argument, void (*shadow_job)(void*),
                         void* shadow_argument, void* context) {
  GenesisWorker* worker = static_cast<GenesisWorker*>(context);
  genesis_worker_start(worker, shadow_job, shadow_argument);  // no worker: runs it here
  main_job(main_argument);
  genesis_worker_join(worker);
}

int host_shadow_executor_setup(int engine_workers_off) {
  if (!fm_shadow_enabled() || engine_workers_off) return 0;
  if (!s_shadow_worker) s_shadow_worker = genesis_worker_create();
  if (!s_shadow_worker) return 0;
  audio_mixer_set_shadow_executor(execute_shadow_jobs, s_shadow_worker);
  if (!s_cleanup_registered) {
    s_cleanup_registered = true;
    std::atexit(shadow_worker_cleanup);
  }
  return 1;
}

void shadow_worker_cleanup(void) {
  audio_mixer_set_shadow_executor(nullptr, nullptr);
  if (!s_shadow_worker) return;
  std::fprintf(stderr, "[Engine work] mode=shadow completed=%llu\n",
               (unsigned long long)genesis_worker_completed(s_shadow_worker));
  genesis_worker_destroy(s_shadow_worker);
  s_shadow_worker = nullptr;
}
