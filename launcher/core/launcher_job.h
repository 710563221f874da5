// The launcher's background job: one record, one worker at a time. The
// starters (launcher_model.h) fill the record on the launcher thread and run
// prep_thread_main on a detached thread; the worker writes only the record,
// and launcher_model_poll_prepare_disc carries its progress and result into
// the model.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/core/ferrox_launcher.h"

struct LauncherModel;
struct SDL_mutex;

enum LauncherPrepJobKind : uint32_t {
  LAUNCHER_PREP_DISC = 0,  // also every unknown value
  LAUNCHER_PREP_REBUILD = 1,
  LAUNCHER_PREP_TOOLCHAIN = 2,
  LAUNCHER_PREP_PGO = 3,
  LAUNCHER_PREP_FMV_TIMING = 4,
  LAUNCHER_PREP_BIOS = 5,
  LAUNCHER_PREP_MOD_IMPORT = 6,
};

// (provider user data, package, feature, resource, ROM path, source path,
// progress, job, message out, 256).
typedef int32_t (*LauncherPrepImportFn)(void* user, const char* package_id, const char* feature_id,
                                        const char* resource_id, const char* target_name, const char* source_path,
                                        void (*progress)(void*, float, const char*), void* progress_user,
                                        char* error, size_t error_size);

// g_prep_lock guards owner, progress, progress_label, progress_dirty and done.
// The paths, ids, kind, mode and callbacks are written before the thread
// starts; output_path, message and ok by the worker before it sets done.
struct LauncherPrepJob {
  LauncherModel* owner;  // null when no model owns the job
  char input_path[512];
  char output_path[512];  // "ok" for kinds 2 and 5 after success
  char message[256];
  char progress_label[256];
  char archive_path[512];  // kind 2
  char package_id[96];     // kind 6
  char feature_id[96];
  char resource_id[96];
  char source_path[1024];
  float progress;  // -1 until a fraction is reported
  uint32_t kind;   // LauncherPrepJobKind
  uint32_t mode;   // kind 2: 0 from the archive, 1 download and install, 2 update
  uint32_t ok;
  uint32_t start_pending;  // kind 6: filled, thread not started
  uint32_t done;
  uint32_t progress_dirty;
  // The callback the worker calls, copied from the model by the starter.
  FerroxLauncherCBuildJob build;               // kinds 0, 1, 3, 4
  FerroxLauncherCSetupPrepare setup_prepare;   // kind 0 without build
  FerroxLauncherCToolchainEnsure toolchain_ensure;
  FerroxLauncherCBiosPrepare bios_prepare;
  LauncherPrepImportFn resource_import;
  void* import_user;
};

extern LauncherPrepJob g_prep_job;
extern SDL_mutex* g_prep_lock;  // created once, never destroyed
extern uint32_t g_prep_lock_ready;
// Set under g_prep_lock by a starter before its thread exists and cleared by
// the worker with done: a launcher session opened again while an earlier
// session's worker still runs starts nothing.
extern uint32_t g_prep_busy;

// Creates g_prep_lock when it does not exist yet (launcher thread).
void prep_lock_ensure();
// The worker's entry (job is a LauncherPrepJob); returns 0.
int prep_thread_main(void* job);
// The progress callback handed to the host: any thread, null job ignored.
void prep_progress_cb(void* job, float fraction, const char* label);
