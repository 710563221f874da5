// Stand-in until the one-frame simulation step lands: holds the current input
// and the step count, which nothing but the blob's "input" section touches yet.
#include "runtime/host/sim_step_stub.h"

#include <cstring>

namespace {
SimInput s_in;
int32_t s_ticks;
}  // namespace

const SimInput* genesis_sim_input(void) { return &s_in; }

void genesis_sim_input_restore(const SimInput* input) {
  if (input) std::memcpy(&s_in, input, sizeof s_in);
}

int32_t genesis_sim_tick_count(void) { return s_ticks; }
void genesis_sim_set_tick_count(int32_t count) { s_ticks = count; }
