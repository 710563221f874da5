// Host frame utilities: the drift-free deadline generator, the simulation
// step's hooks and hook tables of the runner, the pre-resample audio dump,
// the executor that runs the mixer's enhanced-FM replay on a worker thread,
// process CPU time for benchmark reports, the frame-buffer hash, a 64-bit
// FNV fold and the absolute-path test. Emulation thread.
//
// host_frame_utils.cpp: the pacer, benchmark measures, cosim_fnv_u64,
// path_is_absolute. host_frame_hooks.cpp: the step's hooks and
// framebuf_active_hash (they read the runner's presentation state).
// host_frame_shadow.cpp: the shadow executor.
#pragma once

#include <cstddef>
#include <cstdint>

struct SimStepHooks;

// ---- Frame pacer --------------------------------------------------------------

// Deadlines in the pacer's time unit (performance-counter ticks): period
// whole units a frame plus a fraction, exact_num / exact_den of a unit when
// exact_den is non-zero, else step_fraction.
struct FramePacer {
  uint64_t next;          // the next deadline
  uint64_t period;
  double step_fraction;
  double fraction_acc;
  uint64_t exact_acc;
  uint32_t exact_num;
  uint32_t exact_den;
  uint32_t started;       // 0: the next call restarts the schedule at now
};
static_assert(sizeof(FramePacer) == 56 && offsetof(FramePacer, exact_acc) == 32 &&
                  offsetof(FramePacer, exact_num) == 40 && offsetof(FramePacer, started) == 48,
              "FramePacer is eight fields in order");

// The deadline of the current frame; advances the pacer by one frame. A
// pacer that has not started, or that now passes by more than one period,
// restarts: the deadline is now and the next one a period later.
uint64_t frame_pacer_deadline(FramePacer* pacer, uint64_t now);

// ---- The simulation step's hooks ------------------------------------------------

// Normal play's pre-raster: the game layout's 32-bit frame counter (0 when
// it names none) into g_snd_vint, then widescreen_update_for_frame.
void live_pre_raster(void* user);
// The extra frames' and re-simulation's pre-raster: widescreen_update_for_frame.
void widescreen_pre_raster(void* user);
// Normal play's post-drain, user the frame's SimAudioOut (null: no blocks):
// the GENESIS_AUDIO_PREDRC dump, then the click detector's blocks and frame
// close. 1.
uint32_t live_post_drain(void* user);
// The extra frames' post-drain: nothing. 1.
uint32_t rdb_post_drain(void* user);
// The determinism probe's re-simulation hooks: widescreen_pre_raster only.
const SimStepHooks* genesis_main_resim_hooks(void);

// ---- Enhanced-FM shadow executor ------------------------------------------------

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

// ---- Benchmark measures, hashes, paths ------------------------------------------

// User plus system CPU time of the process, seconds; 0 when unknown.
double benchmark_process_cpu_seconds(void);
// CPU cycles of the process from the system's counter; 0 when not available.
uint64_t benchmark_process_cpu_cycles(void);
// FNV-1a 64 (standard basis) over the picture in the frame buffer:
// s_screen_width x 4 bytes of each of s_screen_height rows, s_frame_stride
// pixels apart. The basis for an empty picture.
uint64_t framebuf_active_hash(void);
// Folds the 8 bytes of value, least significant first, into hash (FNV-1a 64
// steps).
uint64_t cosim_fnv_u64(uint64_t hash, uint64_t value);
// 1 for a text starting with "/" or "\" or with an ASCII letter and ":";
// 0 for null, empty and every other text.
int path_is_absolute(const char* text);
