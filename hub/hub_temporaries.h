// The hub's start-up sweep of what killed runs left behind.
#pragma once

// Removes the atomic replace's temporaries of processes that no longer run
// ("<name>.tmp-<pid>-<id>-<n>") from the folders the hub writes into: its
// profile folder (settings.ini, the game-feature stores) and its own folder
// (the launcher's remembered media and moderation list). Each folder with
// removals is told on the error stream. The number removed.
int hub_sweep_stale_temporaries(const char* profile_dir, const char* exe_dir);
