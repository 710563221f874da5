// Host frame utilities: the executor that runs the mixer's enhanced-FM replay
// on a worker thread while the native replay runs on the emulation thread,
// its start-up set-up and its exit handler. Emulation thread.
#pragma once

// The mixer's shadow executor (MixerShadowExecutor): starts shadow_job on the
// worker named by context, runs main_job here, then waits for the worker.
// With no worker the shadow job runs here first.
void execute_shadow_jobs(void (*main_job)(void*), void* main_argument, void (*shadow_job)(void*),
                         void* shadow_argument, void* context);
// Start-up: when the enhanced FM path is armed and workers are allowed
// (engine_workers_off 0: GENESIS_ENGINE_WORKERS neither "off" nor "0"),
// makes one worker (once a process), installs execute_shadow_jobs with it and
// registers shadow_worker_cleanup as an exit handler. 1 when installed;
// otherwise both replays run inline.
int host_shadow_executor_setup(int engine_workers_off);
// Exit handler: removes the executor; when the worker exists prints
// "[Engine work] mode=shadow completed=%llu" and destroys it.
void shadow_worker_cleanup(void);
