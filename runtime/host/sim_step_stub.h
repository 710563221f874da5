// Stand-in for the one-frame simulation step's input record and the accessors
// the machine-state blob's "input" section uses; the simulation step module
// replaces this header and its .cpp.
#pragma once

#include <cstddef>
#include <cstdint>

// The input of one guest frame, stored raw in the blob's "input" section.
struct SimInput {
  uint16_t pad_words[6];   // GenesisPadBits of players 1-6 (1 = pressed)
  uint8_t six_button[2];   // 1: port 1 / port 2 uses the six-button protocol
  uint8_t zero[2];
  uint32_t human_mask;     // one bit per player driven by a person
};
static_assert(sizeof(SimInput) == 20, "SimInput is a stored record");
static_assert(offsetof(SimInput, six_button) == 12 && offsetof(SimInput, zero) == 14 &&
              offsetof(SimInput, human_mask) == 16, "SimInput layout");

// The current input (that of the last frame stepped).
const SimInput* genesis_sim_input(void);
// Copies 20 bytes into the current input; null does nothing.
void genesis_sim_input_restore(const SimInput* input);
// Completed simulation steps.
int32_t genesis_sim_tick_count(void);
void genesis_sim_set_tick_count(int32_t count);
