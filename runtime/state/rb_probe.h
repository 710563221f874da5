// Rollback determinism probe: proves that a machine-state blob captures the
// whole machine. Every period frames it saves the machine, records the inputs
// and digests of the next depth frames, loads the save back and re-simulates
// those frames through the simulation step: each must reproduce its digest.
// It also checks that a restore gives back the saved digest, can scan the
// game fiber's stack for host heap addresses, runs the blob self-test at a
// frame, and drives an automatic test of the rewind view.
//
// Armed by environment variables, read once:
//   GENESIS_RB_PROBE            period[:depth] (depth 8 by default, 1..64 and below the period)
//   GENESIS_RB_REWIND_TEST      frame at which the rewind test starts
//   GENESIS_RB_SELFTEST         frame at which the blob self-test runs
//   GENESIS_RB_PROBE_STACKSCAN  non-zero: scan the game fiber's stack after each restore
//   GENESIS_RB_PROBE_STATICS    non-zero: reported in the armed line only
// Lines go to stderr, each starting "rb_probe: ". Main thread only, around
// the frame loop's simulation step.
#pragma once

struct SimStepHooks;

// Reads the settings on the first call. 1 when armed: a positive period or a
// self-test frame. The runner calls the two tick hooks only then.
int rb_probe_armed(void);
// The runner's re-simulation hooks (kept, not copied).
void rb_probe_set_resim_hooks(const SimStepHooks* hooks);
// Before the frame's simulation step: the rewind test's phases (a failure
// ends the process with status 1), the self-test, the start of a pass.
void rb_probe_pre_tick(void);
// After a simulation step that completed: counts the frame, records it, and
// at the end of a pass restores, checks and re-simulates.
void rb_probe_post_tick(void);
// End of the run: the cost series, the snapshot sizes and the summary line;
// nothing without a positive period.
void rb_probe_summary(void);
