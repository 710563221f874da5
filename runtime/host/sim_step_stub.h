// Stand-in for the one-frame simulation step's header until that module
// lands: only the frame's input record, which the frame-input collector
// fills. The simulation step's own header replaces this file.
#pragma once

#include <cstddef>
#include <cstdint>

// One guest frame's input, stored raw in the machine-state blob.
struct SimInput {
  uint16_t pad_words[6];   // GenesisPadBits of players 1..6, 1 = pressed
  uint8_t six_button[2];   // ports 1 and 2 speak the six-button protocol
  uint8_t zero[2];
  uint32_t human_mask;     // bit i: player i + 1 is driven by a person
};
static_assert(sizeof(SimInput) == 20 && offsetof(SimInput, six_button) == 12 &&
                  offsetof(SimInput, human_mask) == 16,
              "SimInput layout");
