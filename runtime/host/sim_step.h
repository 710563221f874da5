// The one-frame simulation step: everything that advances the machine by one
// guest frame goes through genesis_sim_step - normal play, the command
// server's extra frames, the determinism probe's re-simulation - so the same
// input always gives the same machine. The frame's input record SimInput is
// stored raw in the machine-state blob (layout in sim_step.md). Main thread
// only; the game fiber runs inside the step.
#pragma once

#include <cstddef>
#include <cstdint>

struct GenesisRowPresentation;

// One guest frame's input, 20 bytes, stored raw.
struct SimInput {
  uint16_t pad_words[6];  // GenesisPadBits of players 1..6 (1 = pressed)
  uint8_t six_button[2];  // ports 1 and 2 speak the six-button protocol
  uint8_t zero[2];
  uint32_t human_mask;    // bit i: player i + 1 is driven by a person
};
static_assert(sizeof(SimInput) == 20, "SimInput is a stored record");
static_assert(offsetof(SimInput, pad_words) == 0 && offsetof(SimInput, six_button) == 12 &&
                  offsetof(SimInput, zero) == 14 && offsetof(SimInput, human_mask) == 16,
              "SimInput layout");

// The step's hooks; every slot may be empty.
struct SimStepHooks {
  void (*pre_raster)(void* user);  // pads set, machine frame not yet started
  void (*row_sink)(void* context, int row, const uint32_t* pixels, int count);
  void* row_sink_ctx;
  uint32_t (*post_drain)(void* user);  // the frame's sound drained; 0 stops the step
  void* user;
  const GenesisRowPresentation* custom_rows;  // the game's wide-canvas row producer
};
static_assert(sizeof(SimStepHooks) == 6 * 8 && offsetof(SimStepHooks, row_sink_ctx) == 16 &&
                  offsetof(SimStepHooks, custom_rows) == 40,
              "SimStepHooks is six slots");

// The caller's sound buffers for the frame.
struct SimAudioOut {
  int16_t* fm_buffer;       // stereo FM sample frames
  uint64_t fm_capacity;     // FM frames it holds
  uint64_t* fm_count_out;   // FM frames produced; may be null
  int16_t* psg_buffer;      // PSG samples
  uint64_t psg_capacity;
  uint64_t* psg_count_out;  // may be null
};
static_assert(sizeof(SimAudioOut) == 6 * 8, "SimAudioOut is six slots");

enum : uint32_t {
  SIM_MIXER_FRAME = 895780,  // master cycles the mixer takes from the queue a frame
  SIM_SCRATCH_FM = 4096,     // FM frames of the scratch buffer
  SIM_SCRATCH_PSG = 16384,   // PSG samples of the scratch buffer
};

// Runs one guest frame. 1 when the frame completed; 0 when the replay refused
// it (nothing changed) or post_drain stopped it (vertical blank not serviced,
// tick not counted). Null input repeats the current input; null audio, or a
// record without both buffers, drains the sound into scratch buffers and
// drops it; null hooks is the empty table.
uint32_t genesis_sim_step(const SimInput* input, const SimAudioOut* audio, const SimStepHooks* hooks);

// The input of the last frame that passed the replay.
const SimInput* genesis_sim_input(void);
// Copies 20 bytes into the current input; null does nothing.
void genesis_sim_input_restore(const SimInput* record);
// Pad word of player 0..5; 0 for a larger index.
uint16_t genesis_sim_pad(uint32_t player);
uint32_t genesis_sim_human_mask(void);
// Steps completed (saved and restored with the input by the rollback blob).
int32_t genesis_sim_tick_count(void);
void genesis_sim_set_tick_count(int32_t count);
