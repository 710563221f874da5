// The presentation's decisions from their inputs alone, for its own files and
// its tests: the frame's producer decision over given texture limits, the
// runner's side columns over a given layout, the logical-size rule.
#pragma once

#include <cstdint>

#include "runtime/host/runner_present.h"
#include "runtime/machine/genesis_hd.h"

struct GameLayout;

// What the per-frame decision reads besides the table.
struct WsFrameInputs {
  const GameVideo* video;   // the game's table or none
  int32_t out_w, out_h;     // renderer output (or the replay's recorded) size
  int32_t have_renderer;
  int32_t max_texture_w;    // the renderer's limits; 0 reports none
  int32_t max_texture_h;
  int32_t force_max_w;      // GENESIS_FORCE_MAX_TEXTURE_W when positive, else 0
  int32_t integer_scale;    // the integer_scale setting
};

// Steps 2-7 of the frame decision (the table's answers, the producer, the
// integer canvas, texture limits) into out.
void widescreen_decide(const WsFrameInputs* in, HostVideoFrame* out);
// GENESIS_FORCE_MAX_TEXTURE_W's value: a positive decimal number, else 0.
int32_t ws_force_max_texture_w(const char* text);
// The runner's side columns for the frame: extra pixels per side (0 when wide,
// not asked for, not offered by the layout, or blocked by its mode lists,
// enable byte or busy word).
int32_t ws_side_extra(const GameLayout* layout, int32_t wide);
// Steps 8-10 after a decision: buffers and texture grown for the producer
// (or the producer dropped), the VDP's side-column setters, g_ws_margin and
// the layout's margin and notify bytes.
void widescreen_apply(const GameLayout* layout);

// The logical-size rule's inputs and answer.
struct LogicalInputs {
  int32_t integer_canvas;
  int32_t wide;
  int32_t producer_allows_integer;  // a producer runs and allows integer scaling
  int32_t screen_w, screen_h;
  int32_t interlace_raw;            // the "raw" interlace display mode
  int32_t integer_scale;            // the setting
  int32_t columns;                  // not wide, side columns asked for and offered
  int32_t cells;                    // s_ws_user_cells
  uint32_t aspect_w, aspect_h;      // the descriptor's aspect, 0 none
};
struct LogicalPlan {
  int32_t reset;   // 1: no logical size, integer scaling off, scale 1, whole viewport
  int32_t width, height;
  int32_t integer;
};
LogicalPlan render_logical_plan(const LogicalInputs* in);

// Back to the static start buffers; grown ones are freed.
void present_buffers_release(void);

// runner_custom_video_set over a given table.
int runner_custom_video_set_with(const GameVideo* video, const char* mode, int width, int height);

// The HD renderer's load guard: frames in a row whose HD pass took longer
// than the frame budget, and their time (counter ticks).
struct HdLoadGuard {
  uint32_t over;
  uint64_t over_ticks;
};
// One drawn HD frame's time against the budget (ticks; frequency ticks a
// second): 1 when at least two frames in a row, together at least half a
// second, were over it (the count then starts again), else 0. A frame within
// the budget clears the count.
int hd_guard_frame(HdLoadGuard* guard, uint64_t ticks, uint64_t budget, uint64_t frequency);
// The internal scale to step down to from scale, whose frame drew pixels
// target pixels (native_pixels at scale 1) in ticks: the largest scale below
// it with no more pixels than that and whose pixels at the same cost a pixel
// fit the budget; 1 when none does.
int hd_scale_for_cost(int scale, uint64_t pixels, uint64_t native_pixels, uint64_t ticks, uint64_t budget);

// The first frames at a scale judged by their wall time: those before the
// GPU's own timing of the scale can arrive.
enum : int32_t { HD_FIRST_FRAMES = int32_t(GENESIS_HD_TIMING_SETS) };

// What the step decision keeps from one step to the next.
struct HdStepMemory {
  double ticks_per_pixel;  // the highest cost a pixel measured so far, 0 none
  int32_t first_left;      // first frames at the scale still to be judged by their wall time
  int32_t first_slow;      // of those, slow ones in a row
  uint64_t window_at;      // at the lowest scale: start of the window of frames counted, 0 none
  uint32_t window_frames;
  uint64_t window_ticks;   // the HD pass's own time over those frames
  int32_t slow_said;       // the lowest scale's shortfall was said
};
// A step from scale, whose frame drew pixels target pixels in ticks: the cost
// a pixel is the highest measured so far (a step chosen from a cost measured
// at another scale never expects a lower one), remembered in *m; then
// hd_scale_for_cost at that cost. The new scale's first frames are judged
// (hd_first_frames_arm).
int hd_step_scale(HdStepMemory* m, int scale, uint64_t pixels, uint64_t native_pixels, uint64_t ticks,
                  uint64_t budget);
// The next HD_FIRST_FRAMES frames are the first at a scale (a new renderer's
// starting scale, or one stepped to).
void hd_first_frames_arm(HdStepMemory* m);
// One of the first frames at a scale, judged by its wall time (ticks: its
// draw and its present; budget ticks a frame, frequency ticks a second): 1
// when it and the one before it each took more than twice the budget (a
// present that waits for the display's refresh takes up to one), or it alone
// more than half a second; the judging then ends until the next arm. 0
// otherwise, and once the first frames are past.
int hd_first_frames_slow(HdStepMemory* m, uint64_t ticks, uint64_t budget, uint64_t frequency);

// The present path's HD state: a GPU renderer exists / creation was tried.
int runner_present_hd_gpu_exists(void);
int runner_present_hd_attempted(void);
// Legacy adaptive cells for an output size (view mode 2 without a table).
int32_t present_adaptive_cells(int out_w, int out_h);
