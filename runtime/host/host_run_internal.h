// The runner's run record and the state that start-up, the frame loop and
// shutdown share (host_main.cpp, host_loop.cpp).
#pragma once

#include <cstdint>
#include <cstdio>

#include "runtime/host/host_options.h"
#include "runtime/host/host_startup.h"
#include "runtime/host/launcher_bridge.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

// How the frame loop ended.
enum HostLoopEnd : int32_t {
  LOOP_END_LIMIT,         // the frame limit was reached
  LOOP_END_CLOSE,         // close request, session action 1 or 2, a modal's quit
  LOOP_END_SERVER_QUIT,   // the command server's quit
  LOOP_END_BATCH_FAILED,  // an extra frame's step returned 0
  LOOP_END_STEP_STOPPED,  // the frame's step returned 0 (replay over, reverse-debug quit)
  LOOP_END_SCRIPT_EXIT,   // the input script's exit directive (short shutdown done)
  LOOP_END_SCRIPT_FAILED, // a request of the input script could not be carried out
};

// What start-up hands to the loop and shutdown.
struct HostRun {
  HostStartup startup;
  HostEnv env;
  const char* rom_path;
  uint32_t rom_crc32;
  uint32_t rom_size;
  SDL_Window* window;
  SDL_Renderer* renderer;
  SDL_Texture* texture;
  int sdl_started;
  FILE* framelog;
  uint32_t frames;  // guest frames completed
  int running;
  HostLoopEnd end;
  int exit_code;    // with LOOP_END_SCRIPT_EXIT: the script's code
};

// Start-up's results the loop uses.
extern RuntimeUiContext s_runtime_ui;
extern uint8_t* s_cold_blob;
extern uint64_t s_cold_len;
extern int32_t s_debug_enabled;
extern int s_digest_every_frame;

// The frame loop; run->end says how it ended.
void host_frame_loop(HostRun* run);

