// Frame pacing: the run's target rate and its guest-frame pacer, the pacing
// mode the execution core reads and the interlace display mode, chosen at
// start-up; each frame, the wait for the deadline and the present, or the
// interpolated presents at a higher presentation rate with their own pacer,
// trace file and snapshot; the renderer's vertical sync. Main thread.
#pragma once

#include <cstdint>

#include "runtime/host/host_frame_utils.h"

struct SDL_Renderer;

// The guest-frame pacer and the interpolated presents' pacer (counter ticks).
extern FramePacer s_guest_pacer;
extern FramePacer s_present_pacer;
// Interlace display mode: 0 "tv", 1 "raw".
extern int32_t s_interlace_display_mode;
// (g_pacing_mode, 1 "accurate" or 0 "fiber", is declared in host_services.h.)

// ---- Start-up ------------------------------------------------------------------

struct HostPacingStart {
  double option_fps;             // --target-fps, 0 none
  double ini_fps;                // debug.ini's target_fps, 0 none
  const char* option_interlace;  // --interlace-display, null none ("" given empty)
  const char* ini_interlace;     // debug.ini's interlace_display, "" none
  int32_t option_fps_given;      // --target-fps had a value (0 among them)
  const char* option_fps_text;   // --target-fps as typed, null none
};
// The interlace display mode and its line, the target rate and its line
// ("[pacer] target frame rate: %.4f fps"), and the guest pacer from the rate
// or, with no rate given, exactly from the descriptor's clock. A given rate
// that is not a finite number of 1 to 1000000 fps (0, a fraction, inf, nan)
// is refused with a line and counts as not given; a --target-fps that is not
// wholly a number ("abc", "0.5x") is quoted as typed in that line.
void host_pacing_start(const HostPacingStart* start);
// The presentation trace of the interpolated presents (path null or empty:
// none; a file that cannot be opened is not reported) and the present
// written as a PNG (snap_path, the present numbered snap_frame).
void genesis_present_trace_open(const char* path, const char* snap_path, int32_t snap_frame);
// The pacing mode from --pacing (null none), else debug.ini's (empty none),
// else the descriptor's default, and its line.
void host_pacing_mode_start(const char* option_pacing, const char* ini_pacing);
// The target rate, frames a second.
double host_target_rate(void);

// ---- Each frame ------------------------------------------------------------------

// Phase 37 after runner_present_frame drew the frame: the renderer's vertical
// sync for the frame, then the interpolated presents when they apply, else
// the wait for the guest deadline (not when free_running: turbo or
// --runtime-uncapped) and runner_present_show. next_frame numbers the frame
// in the presentation trace.
void runner_pace_present(SDL_Renderer* renderer, int free_running, uint32_t next_frame);

// Interpolated pictures drawn since start.
uint64_t genesis_interp_present_count(void);
// Closes the presentation trace file.
void genesis_present_trace_close(void);
// Frees the interpolation buffer.
void genesis_interp_buffer_free(void);
