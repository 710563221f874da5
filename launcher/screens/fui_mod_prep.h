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
#include "launcher/core/launcher_theme.h"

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
  LauncherModCommitProgressFn commit_progress = nullptr;  // optional; makes the job cancellable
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
  // The report function handed to commit_progress (context: the job).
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
//
// Each frame the run loop tests a finished job (mod_prep_complete), draws
// the modal instead of the interface while the job is active (asking a
// cancellable job to stop while the window is closing), then, after
// rendering, runs the background preparation and starts a pending worker.
// At the end of the run it cancels a cancellable job and joins the worker.

// The completion of a done job: joins the worker, clears active and
// reports. True when the run ends: closing (a close, the caller sets the
// close request) or a success queued by PLAY (result 1). A cancel reports
// "Preparation canceled."; a failure reports the error; both open the mods
// view and keep the launcher open. Nothing (false) without a done job.
bool mod_prep_complete(LauncherModel* model, bool closing);
// The background preparation, when nothing stands in its way: no job, no
// result, not closing, a ROM with a non-empty effective path, no model job,
// not a netplay view (3, 7-9), not in a running game, no active ImGui item
// and no open popup, a provider asking for it with commit, prepare_launch
// and revision, and not a failure already reported for this provider and
// ROM. Asks again only when provider, ROM or revision changed.
void mod_prep_background(LauncherModel* model, bool closing);
// Starts a worker whose start is pending (close-when-finished first when
// closing).
void mod_prep_start_pending(bool closing);
// The modal "Preparing game##launch_commit" while a job is active.
void draw_mod_prep_modal(LauncherModel* model, const LauncherTheme* theme);
