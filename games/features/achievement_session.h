// The achievement session: ties the catalogue and profile, the detectors and
// the screens into a running game program. The game adapters call it from
// their settings loader (init), entry (reset), retire hook (observe), frame-end
// slot (frame), diagnostic slot and menu actions. Achievements are switched off
// for the rest of the process by a diagnostic run, the armed list self-test,
// or an input script or feedback replay seen at a watched program counter.
// Main thread only.
#pragma once

#include <cstdint>

// Non-zero while achievements are tracked; the retire hook tests it before
// calling observe.
extern int vask_achievement_tracking;
// Loads game 2's (game2 1) or game 1's catalogue and profile beside the
// settings file, points the screens at "<program folder>assets/achievements",
// arms the list self-test, registers the exit flush once and resets both
// detectors. A damaged profile (salvaged) or one that cannot be read is told
// on standard error and once as a toast; without a usable path every goal
// stays locked and a notice is printed.
void vask_achievement_session_init(const char* settings_path, int32_t game2);
// The guest game starts: both detectors reset.
void vask_achievement_session_reset(void);
// Before the instruction at pc runs (watched program counters only).
void vask_achievement_session_observe(uint32_t pc);
// A diagnostic run: achievements off, both detectors reset.
void vask_achievement_session_diagnostic(void);
// The descriptor's frame-end hook, with the count of frames simulated before
// this one: the self-test's frame step, then the profile is written when
// something changed (a failed write is tried again next frame; the first of
// a run of failures is told on standard error and as a toast). At exit a
// change never written is told on standard error.
void vask_achievement_session_frame(uint32_t frame);
// "vask.achievements" opens the list (also while achievements are off): 1.
// 0 for a null or any other id.
int vask_achievement_session_action(const char* action_id);
