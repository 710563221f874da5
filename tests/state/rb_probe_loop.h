// A test loop that steps the machine as the runner's frame loop does around
// the rollback probe: the probe's hooks before and after each simulation step
// when it is armed, re-simulating with an empty hook table. For programs that
// do not run the runner's loop.
#pragma once

#include <cstdint>

#include "runtime/host/sim_step.h"
#include "runtime/state/rb_probe.h"

// One frame with pad 1 = pad: the step's result.
inline uint32_t rb_probe_loop_frame(uint16_t pad) {
  static const SimStepHooks kResim = {};
  rb_probe_set_resim_hooks(&kResim);
  SimInput input = *genesis_sim_input();
  input.pad_words[0] = pad;
  input.human_mask = 1;
  const int probe = rb_probe_armed();
  if (probe) rb_probe_pre_tick();
  const uint32_t ok = genesis_sim_step(&input, nullptr, nullptr);
  if (ok && probe) rb_probe_post_tick();
  return ok;
}
