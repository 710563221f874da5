// The host frame loop's timing record and the runner state that other
// runner modules set or read between frames: the pending session action and
// the request to open the full launcher inside the game. (The frame input's
// sources that the loop sets are declared with the collector, input_map.h.)
// Main thread only.
#pragma once

#include <cstdint>

// Phase durations of one frame in microseconds, cleared at the start of every
// frame; the host timing dump prints them in this order.
struct HostFrameTiming {
  uint32_t input;        // loop start to the end of turbo (events, menus, actions, holds)
  uint32_t simulation;   // the simulation step and the optional digest
  uint32_t reserved;     // never written
  uint32_t post;         // frame diagnostics and the extra frames
  uint32_t audio;        // the audio flush
  uint32_t persistence;  // queue report, boundary save, input script, hashes, SRAM
  uint32_t present;      // the frame note for save slots and rewind
  uint32_t layout;       // picture size and the video table's frame entries
  uint32_t pacer;        // upload, draw, the pacing wait and the present
};
static_assert(sizeof(HostFrameTiming) == 9 * 4, "HostFrameTiming is nine u32");

// s_session_action values.
enum : int32_t {
  SESSION_NONE = 0,
  SESSION_QUIT = 1,             // quit the game
  SESSION_QUIT_TO_DESKTOP = 2,  // exit code 42
  SESSION_COLD_RESET = 3,       // "Return to Title"
};

extern int32_t s_session_action;
extern int32_t s_quit_to_desktop;
// Opens the full launcher inside the game at the next frame.
extern int32_t s_open_full_settings;
