// Launch-time mod preparation: the mod provider chain turns the mods view's
// choices into what the game runs with before it starts. The ordinary case
// is a synchronous commit; a provider that asks for background preparation
// (prepare_offered with prepare_launch, revision and perhaps a commit with
// progress) has its commit run on a worker thread while the launcher shows
// the modal "Preparing game##launch_commit" instead of its interface.
//
// Sections: the commit job (the worker and the one lock), the preparation of
// a run, the two reporting helpers every mods screen uses, PLAY, and the
// steps the run loop calls each frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_platform.h"

typedef int32_t (*LauncherModCommitFn)(void* user, const char* rom_path);
typedef int32_t (*LauncherModCommitProgressFn)(void* user, const char* rom_path, FerroxLauncherCModCommitReport report,
                                               void* report_context);
typedef const char* (*LauncherModLastErrorFn)(void* user);

// ---- The commit job ----------------------------------------------------------------------
//
// Idle (active 0) -> queued (active, start_pending) -> running (worker
// started) -> done (done 1, set last by the worker) -> idle again once the
// UI thread has joined the worker. progress and status are shared with the
// worker under mutex; cancel is written by the UI thread and read by the
// worker in report; succeeded and error are written by the worker before
// done and read only after done is seen and the worker joined.
struct LauncherModCommitJob {
  std::thread worker;  // not joinable when no worker was started or it was joined
  std::atomic<uint8_t> done{0};
  std::atomic<uint8_t> cancel{0};
  std::mutex mutex;
  float progress = -1.0f;  // 0..1, or -1 unknown
  char status[1024] = {};  // the provider's latest progress message
  uint8_t active = 0;
  uint8_t start_pending = 0;
  uint8_t succeeded = 0;
  LauncherModCommitFn commit = nullptr;
  LauncherModCommitProgressFn commit_with_progress = nullptr;  // optional; makes the job cancellable
  LauncherModLastErrorFn last_error = nullptr;
  void* user = nullptr;
  std::string rom_path;
  char error[1024] = {};

  LauncherModCommitJob() = default;
  LauncherModCommitJob(const LauncherModCommitJob&) = delete;
  LauncherModCommitJob& operator=(const LauncherModCommitJob&) = delete;
  // Joins a worker that is still joinable (after cancelling it when it can
  // be cancelled), so a record never ends with a running thread.
  ~LauncherModCommitJob();

  // Fills the job and marks it queued with its start pending. False, with
  // nothing changed, without commit or while active; false with error set
  // when the path cannot be copied. A null path is empty.
  bool queue(LauncherModCommitFn commit_fn, LauncherModLastErrorFn last_error_fn, void* user_data,
             const char* path, LauncherModCommitProgressFn progress_fn);
  // The report function handed to commit_with_progress (context: the job).
  // 0 at once when cancelled; else stores the fraction (outside 0..1 or NaN:
  // -1) and the text (null: empty; cut to 1,023 bytes) and answers 1, or 0
  // when the cancel came meanwhile.
  static int32_t report(void* context, float fraction, const char* text);
  // Starts the worker. A thread that cannot be made leaves its reason in
  // error and sets done, so the completion step reports it.
  void start();
  // The progress and status text, taken together under the lock.
  float snapshot(char* text, size_t size);
};

// ---- The preparation of one launcher run -------------------------------------------------

// The run loop keeps one on its stack (all clear, progress -1) and publishes
// it in s_launch_commit for the run.
struct LauncherModPreparation {
  LauncherModCommitJob job;
  const FerroxLauncherCModProvider* observed_provider = nullptr;
  std::string observed_rom_path;
  uint64_t observed_revision = 0;
  uint8_t observed = 0;
  uint8_t launch_after_commit = 0;  // the job was queued by PLAY: success starts the game
  uint8_t failed = 0;               // the last background preparation failed: not asked again
  char error[1024] = {};
  uint8_t close_when_finished = 0;  // the window was closed while the job runs

  // The provider's revision into *revision. A throw sets failed and error
  // and answers false.
  bool read_revision(const FerroxLauncherCModProvider* provider, uint64_t* revision);
  // Remembers what was last prepared and clears failed; false with error set
  // when the path cannot be copied.
  bool observe(const FerroxLauncherCModProvider* provider, const char* rom_path, uint64_t revision);
  // Asks the provider to prepare for rom_path: 1 ready, 2 a commit was
  // queued (launch: success starts the game), 3 failed (error says why,
  // empty when the job was busy or there is no commit).
  int request(const FerroxLauncherCModProvider* provider, const char* rom_path, bool launch);
};

// The preparation of the running launcher run; null outside a run.
extern LauncherModPreparation* s_launch_commit;

// ---- Reporting and the synchronous commit ------------------------------------------------

// The provider's last_error text (when it gives a non-empty one), else "The
// mod operation failed.", into the model's mod status text.
void mod_note_error(LauncherModel* model);
// Commits the provider chain for the effective ROM, then, on profiles that
// use a BIOS with a host check, checks the BIOS again. False (the reason in
// the mod status text) when either refuses; true for a null model.
bool mod_commit_launch(LauncherModel* model);

// ---- PLAY ----------------------------------------------------------------------------------

// The launch steps of PLAY (after the footer's BIOS check): the ROM patch,
// then the provider's commit, synchronous or as a preparation job. Success
// sets the model's result to 1; a failure switches to the mods view with
// the reason in the mod status text. Nothing while a job is active.
void mod_launch_play(LauncherModel* model);

// ---- The run loop's steps ----------------------------------------------------------------

// True while the run's preparation job is queued or running.
bool mod_prep_active();
// True when the active job can be cancelled (it commits with progress).
bool mod_prep_cancellable();
// Closing means the close-requested flag or close-when-finished.
bool mod_prep_closing(const LauncherPlatform* platform);
// The end test: 0 no job is active; 1 the frame goes on; 2 the run ends
// (the job finished while closing, and close-requested is then set, or a
// success started the game). Joins a finished worker and reports its end.
int mod_prep_poll(LauncherModel* model, LauncherPlatform* platform);
// The interface while a job is active: asks a cancellable job to stop while
// closing, then the backdrop and the modal.
void mod_prep_draw(const LauncherPlatform* platform);
// The modal alone.
void draw_launch_commit_modal();
// After rendering: the background preparation when everything allows it,
// then a worker whose start is pending is started.
void mod_prep_between_frames(LauncherModel* model, LauncherPlatform* platform);
// The background preparation's conditions that ImGui does not decide.
bool mod_prep_background_allowed(const LauncherModel* model, const LauncherPlatform* platform);
// The background preparation itself (no conditions checked).
void mod_prep_background(LauncherModel* model);
// Starts a pending worker (close-when-finished first when closing).
void mod_prep_start_pending(const LauncherPlatform* platform);
// The end of the run: unpublishes prep, cancels a cancellable job and joins
// its worker (a plain commit is waited for).
void mod_prep_end_run(LauncherModPreparation* prep);
