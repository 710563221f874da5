// Launch-time mod preparation: the synchronous commit, the commit job of a
// run and PLAY's launch steps.
#pragma once

#include <cstdint>

#include "launcher/core/launcher_model.h"

struct LauncherModCommitJob {
  uint8_t active = 0;  // a job is queued or running
};

// The preparation of one launcher run.
struct LauncherModPreparation {
  LauncherModCommitJob job;
};

// The preparation of the running launcher run; null outside a run.
extern LauncherModPreparation* s_launch_commit;

// The provider's last error (else "The mod operation failed.") into the
// model's mod status text.
void mod_note_error(LauncherModel* model);
// Commits the mod state for the effective ROM; true when the launch may go
// on (a null model too).
bool mod_commit_launch(LauncherModel* model);
// PLAY's launch steps: the ROM patch, then the commit; success sets the
// model's result to 1, a failure switches to the mods view.
void mod_launch_play(LauncherModel* model);
