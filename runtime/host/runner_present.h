// Presentation: the frame buffers the VDP's rows land in, the game video
// table's per-frame widescreen decision and the renderer's logical size, and
// the present path that recolours, overlays and draws each frame through the
// frame texture or the HD renderer. Main thread only; the row sinks run on it
// inside the simulation step, once per output row.
//
// Functions, by file:
//   runner_rows.cpp      the row sinks (s_direct_pixels, s_custom_producer,
//                        own_*), provided_native_row, present_color_row
//   viewport_mode.cpp    vask_viewport_configure, vask_viewport_width
//   runner_viewport.cpp  the frame buffers, HostVideoFrame and
//                        widescreen_update_for_frame, the runner's side
//                        columns, update_render_logical_size,
//                        runner_window_fit, runner_window_fullscreen_mode,
//                        the fullscreen check (host_fullscreen_requested,
//                        host_fullscreen_check),
//                        runner_custom_video_set, runner_ws_set_user,
//                        replay_view
//   runner_present.cpp   the frame texture and HD renderer state,
//                        runner_present_frame, runner_present_show, the
//                        drawn frame and its redraw for interpolated
//                        presents, the game modal's present, render resets
//                        and shutdown
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/machine/color_lut.h"
#include "runtime/machine/machine.h"

struct FerroxRuntimeUi;
struct GameVideo;
struct GenesisHdGpu;
struct GvdpCapturedRow;
struct ReplayDisplayPolicy;
struct SDL_Renderer;
struct SDL_Window;
struct SDL_Texture;

// ---- Frame buffers and the frame's video decision (runner_viewport.cpp) ------

enum : int32_t {
  PRESENT_ROWS = 480,          // rows of both buffers and the frame texture
  PRESENT_START_STRIDE = 512,  // pixels a row of the static start buffers
};

// The native frame the row sinks fill and the buffer overlays are drawn into:
// ARGB8888, s_frame_stride pixels a row, 480 rows. They start as two static
// 512 x 480 buffers and only grow (to a wide producer's width).
extern uint32_t* s_framebuf;
extern uint32_t* s_present_buf;
extern int32_t s_frame_stride;
// The picture in the frame buffer: the width of the last row written and the
// layout's height (initially 320 x 224).
extern int32_t s_screen_width;
extern int32_t s_screen_height;

// The runner's own widescreen side columns: the user's switch, columns per
// side in 8-pixel cells (8), black rather than backdrop bars (1), the plane-B
// diagnostic, and the previous frame's extra width.
extern int32_t s_ws_user_on;
extern int32_t s_ws_user_cells;
extern int32_t s_ws_bar_black;
extern int32_t s_ws_bgdiag_on;
extern int32_t s_prev_ws_extra;

// A game table's wide-view mode.
struct VaskViewport {
  int32_t enabled;        // 0 off
  int32_t width;          // content width at 224 lines, 320..768
  int32_t follow_window;  // 1: the width follows the window's aspect
};
static_assert(sizeof(VaskViewport) == 12, "VaskViewport: three i32 in order");

// "off", "fit", "stage" or "W:H" (each 1..10000). 1 accepted; 0 and the
// record unchanged otherwise (also for a null record or text).
int vask_viewport_configure(VaskViewport* viewport, const char* text);
// The content width for a window: width unless following a window of known
// size, else the window's aspect at native_h lines, 320..768. 0 for null.
int vask_viewport_width(const VaskViewport* viewport, int window_w, int window_h, int native_h);

// The runner's video decision for the frame being rastered.
struct HostVideoFrame {
  const GameVideo* video;     // the game's table or none
  const GameVideo* producer;  // the table when its producer runs this frame
  int32_t width_answer;       // the table's last width answer
  int32_t wide_width;         // width of the produced frame, 0 none
  int32_t wide;               // 1 when width_answer exceeds 319
  int32_t canvas_height[2];   // two copies of the integer canvas height
  int32_t top;                // rows the native picture moves down in an integer canvas
  int32_t integer_canvas;     // 1 when an integer-scaled canvas is in use
  int32_t canvas_scale;
};
extern HostVideoFrame s_video_frame;

// Before each rastered frame (the pre-raster hooks): decides the producer and
// its width, grows the buffers and texture, sets the VDP's side columns.
void widescreen_update_for_frame(void);
// The renderer's logical size, integer scaling and the window's minimum size
// for the current picture; after frame and window changes. Null: nothing.
void update_render_logical_size(SDL_Renderer* renderer);
// A window size (client area) shrunk, keeping its shape, to the usable
// bounds of window's display (display 0 for a null window) less the window's
// borders; left as it is when it fits or the bounds are unknown. 1 when it
// was shrunk. *x and *y (either may be null): the client area's corner that
// centres it in those bounds.
int runner_window_fit(SDL_Window* window, int32_t* width, int32_t* height, int* x, int* y);
// A window manager frames a new window only after SDL_CreateWindow returns,
// so the fit above cannot count its borders yet: armed at now_ms (the
// SDL_GetTicks64 milliseconds), the settle below looks again, once, as soon
// as the borders are known (for at most two seconds; never without a window
// manager).
void runner_window_fit_arm(uint64_t now_ms);
// Each frame: once the borders are known, when the window's outer frame
// leaves the usable bounds it is shrunk and placed inside them, with the line
// "[VIDEO] window fitted to the display with its frame: WxH". 1 then.
int runner_window_fit_settle(SDL_Window* window, uint64_t now_ms);
// The window's fullscreen state as the fullscreen setting counts it: 0 a
// window, 1 desktop fullscreen, 2 exclusive fullscreen. Null: 0.
int32_t runner_window_fullscreen_mode(SDL_Window* window);
// A fullscreen request was made of the window (at creation or by a toggle):
// half a second later the frame loop looks whether the desktop granted it,
// and when the window kept another size than SDL reports it goes back to a
// window, so that the picture is laid out for the window there is.
void host_fullscreen_requested(void);
// That look (ticks: SDL_GetTicks64's milliseconds); 1 when it went back.
int host_fullscreen_check(SDL_Window* window, SDL_Renderer* renderer, uint64_t ticks);
// Debug command server: a mode for the table's configure (none or empty: kept)
// and a window size (both 0: kept). 1 done; 0 refused.
int runner_custom_video_set(const char* mode, int width, int height);
// Debug command server: the runner's side columns on (non-zero) or off; the
// new state.
int runner_ws_set_user(int on);
// The feedback replay's view hook: restore 0 captures into view, otherwise
// restores from it. Null does nothing.
void replay_view(ReplayDisplayPolicy* view, int32_t restore);

// ---- Row sinks (runner_rows.cpp) ------------------------------------------------

// The direct-pixel sink (the context of genesis_indexed_sink_adapter) and
// the custom row producer handed to the machine's frame loop.
extern GenesisIndexedSink s_direct_pixels;
extern const GenesisRowPresentation s_custom_producer;

// The fetch entry the sinks give producers: the context is the native row.
const uint32_t* provided_native_row(void* context);
// One row through the colour model: each pixel's nearest DAC colour (9-bit
// index) through the table. Returns 0.
int present_color_row(const ColorLut* lut, const uint32_t* src, uint32_t* dst, int count);

// ---- Present path (runner_present.cpp) --------------------------------------------

// The present-time colour model (start-up builds it; off: raw).
extern ColorLut s_color_lut;
extern int32_t s_color_lut_on;
// The HD raster recording is on, and its internal scale (start-up).
extern int32_t s_hd_requested;
extern int32_t s_hd_scale;
// The frame texture and its renderer, published at start-up; the texture is
// replaced when the buffers grow. Filtered: its scale mode is not nearest.
extern SDL_Texture* s_video_texture;
extern SDL_Renderer* s_video_renderer;
extern int32_t s_frame_texture_filtered;

// Publishes the renderer and the frame texture (start-up, after creating it).
void runner_present_attach(SDL_Renderer* renderer, SDL_Texture* texture);
// Draws the frame (s_screen_width x s_screen_height) with its overlays into
// the renderer, not yet presented: the pixels uploaded, which also become the
// screenshot source's frame. Pacing then presents it (runner_present_show).
const uint32_t* runner_present_frame(SDL_Renderer* renderer, SDL_Texture* texture, FerroxRuntimeUi* menu);
// The hold-to-load panel, the notice and the fast-forward marker, then the
// present unless the window is hidden or minimised; each present counts.
void runner_present_show(SDL_Renderer* renderer);
// The whole scale the picture is drawn at without a logical size (an
// integer canvas's), else 1: the runner's panels grow by it.
int runner_picture_scale(void);
// What runner_present_frame drew last, for pacing's interpolated presents.
struct PresentDrawn {
  const uint32_t* pixels;  // the picture uploaded (null: none)
  int32_t width, height;   // the picture drawn
  int32_t frame_texture;   // 1 through the frame texture, 0 the HD renderer's
  int32_t menu_open;       // the in-game menu was drawn over it
};
const PresentDrawn* runner_present_drawn(void);
// Another picture of the drawn frame's size (s_frame_stride pixels a row)
// uploaded into the frame texture and drawn where the frame was; not
// presented.
void runner_present_redraw(SDL_Renderer* renderer, const uint32_t* pixels);
// One pass of the game's modal UI: the last frame with the game UI over it,
// drawn and presented.
void runner_present_game_modal(SDL_Renderer* renderer, SDL_Texture* texture);
// Presents made so far.
uint64_t runner_present_count(void);
// A render-targets or render-device reset: the HD GPU renderer is destroyed
// and may be created again by the next present.
void runner_present_render_reset(void);
// Shutdown: the HD GPU renderer destroyed, grown buffers freed (the static
// ones are back).
void runner_present_shutdown(void);
