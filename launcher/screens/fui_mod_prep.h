// Launch-time mod preparation: the synchronous commit, the commit job run on
// a worker thread with its progress, and the steps the run loop takes for it
// every frame.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// One commit run on a worker thread.
struct LauncherModCommitJob {
  std::thread worker;
  uint8_t done = 0;    // set by the worker last
  uint8_t cancel = 0;  // set by the UI thread
  std::mutex mutex;    // over progress and status
  float progress = -1.0f;
  char status[1024] = {};
  uint8_t active = 0;
  uint8_t start_pending = 0;
  uint8_t succeeded = 0;
  int32_t (*commit)(void* user, const char* rom_path) = nullptr;
  int32_t (*commit_progress)(void* user, const char* rom_path, FerroxLauncherCModProgress report,
                             void* context) = nullptr;  // optional
  const char* (*last_error)(void* user) = nullptr;
  void* user = nullptr;
  std::string rom_path;
  char error[1024] = {};

  // Starts the worker thread on the queued commit.
  void start();
};

// The preparation of one launcher run.
struct LauncherModPreparation {
  LauncherModCommitJob job;
  const FerroxLauncherCModProvider* observed_provider = nullptr;
  std::string observed_rom_path;
  uint64_t observed_revision = 0;
  uint8_t observed = 0;
  uint8_t launch_after_commit = 0;
  uint8_t failed = 0;
  char error[1024] = {};
  uint8_t close_when_finished = 0;
};

// The running launcher's preparation; null outside a run.
extern LauncherModPreparation* s_launch_commit;

// The provider's last error (else "The mod operation failed.") into the
// model's mod status text.
void mod_note_error(LauncherModel* model);
// Commits the mod state for the effective ROM at once; true when the launch
// may go on (a null model too).
bool mod_commit_launch(LauncherModel* model);
// PLAY's launch steps: the ROM patch, then the commit; success sets the
// model's result to 1, a failure switches to the mods view.
void mod_launch_play(LauncherModel* model);

// The run loop's steps, on the launcher thread.
// Completion of a finished job: true when the run ends (a close, or a
// successful commit that launches).
bool mod_prep_complete(LauncherModel* model, bool closing);
// Between frames: asks a provider that prepares in the background to do so.
void mod_prep_background(LauncherModel* model, bool closing);
// Starts a worker whose start is pending.
void mod_prep_start_pending(bool closing);
// The modal drawn instead of the interface while a job is active.
void draw_mod_prep_modal(LauncherModel* model, const LauncherTheme* theme);
