// Frame pacing: the run's target rate and its guest-frame pacer, the pacing
// mode the execution core reads and the interlace display mode, chosen at
// start-up; each frame, the wait for the deadline and the present, or the
// interpolated presents at a higher presentation rate with their own pacer,
// trace file and snapshot; the renderer's vertical sync. Main thread.
#pragma once

#include <cstdint>

#include "runtime/host/host_frame_utils.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Texture;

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
};
// The interlace display mode and its line, the target rate and its line
// ("[pacer] target frame rate: %.4f fps"), and the guest pacer from the rate
// or, with no rate given, exactly from the descriptor's clock.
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

// The frame the loop presents next: free_running (turbo or --runtime-uncapped)
// is not paced; next_frame is the guest frame number for the trace.
void host_pacing_frame(int free_running, uint32_t next_frame);

// The present path's last step, the frame's picture drawn to the renderer.
struct HostPresentPaced {
  SDL_Renderer* renderer;
  SDL_Texture* texture;           // the frame texture (holding pixels)
  const SDL_Rect* source;         // the picture's rectangle in texture
  const SDL_Rect* destination;    // null: the whole logical area
  const uint32_t* pixels;         // the frame's picture, s_frame_stride pixels a row
  int32_t frame_texture;          // 1 the picture goes out through the frame texture, 0 the HD renderer
  int32_t menu_open;
};
// The renderer's vertical sync for this frame, then the interpolated presents
// when they apply, else the wait for the guest deadline (unless free
// running), the hold-to-load overlay and the present (not for a hidden or
// minimised window).
void host_present_paced(const HostPresentPaced* present);

// Presents made, and interpolated pictures drawn, since start.
uint64_t genesis_present_count(void);
uint64_t genesis_interp_present_count(void);
// Closes the presentation trace file.
void genesis_present_trace_close(void);
// Frees the interpolation buffer.
void genesis_interp_buffer_free(void);
