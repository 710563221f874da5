// Widescreen viewport and render size: the frame buffers, the per-frame decision whether
// the table's producer runs and how wide its canvas is (with the buffers and
// texture grown to it), the runner's own side columns for games whose layout
// offers them, the renderer's logical size, the window's fit and fullscreen
// state with the check of a fullscreen request the desktop did not grant,
// and the entries of the debug command server and the feedback replay.
//
// Sections: buffers and state; frame decision; buffers,
// side columns and the VDP; logical size; a fullscreen request the desktop
// did not grant; debug and replay entries.
#include <SDL.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/window.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/host_main_internal.h"
#include "runtime/host/host_pacing.h"
#include "runtime/host/host_run_internal.h"
#include "runtime/host/host_services.h"
#include "runtime/host/runner_present_internal.h"
#include "runtime/host/video_mods.h"
#include "runtime/machine/vdp_render.h"
#include "runtime/state/diagnostic_replay.h"
#include "runtime/state/local_states.h"

// ---- Buffers and state ------------------------------------------------------

namespace {

// The start buffers live in static storage, so a frame can be drawn before anything is allocated.
// present_buffers_release compares against their addresses to tell them from heap blocks.
uint32_t s_native_storage[PRESENT_START_STRIDE * PRESENT_ROWS];
uint32_t s_present_storage[PRESENT_START_STRIDE * PRESENT_ROWS];

enum : int32_t {
  NATIVE_W = 320,
  NATIVE_H = 224,
};

}  // namespace

// Both pointers refer either to the static start storage or to a pair made by grow_buffers. They
// change together with s_frame_stride, so row offsets must be worked out from the current stride.
uint32_t* s_framebuf = s_native_storage;
uint32_t* s_present_buf = s_present_storage;
int32_t s_frame_stride = PRESENT_START_STRIDE;
int32_t s_screen_width = NATIVE_W;
int32_t s_screen_height = NATIVE_H;
int32_t s_ws_user_on;
// Side columns are counted in cells of 8 pixels on each side: 8 cells add 64 pixels left and 64
// right, so 320 becomes 448.
int32_t s_ws_user_cells = 8;
int32_t s_ws_bar_black = 1;
int32_t s_ws_bgdiag_on;
// The side width applied last time. widescreen_apply needs it to notice the step from 0 to a
// positive width.
int32_t s_prev_ws_extra;
HostVideoFrame s_video_frame;

// Frees only heap blocks, then points back at the static storage, so a second call does no harm.
// The texture is not touched, and anything drawn in the old buffers is not carried over.
void present_buffers_release(void) {
  if (s_framebuf != s_native_storage) free(s_framebuf);
  if (s_present_buf != s_present_storage) free(s_present_buf);
  s_framebuf = s_native_storage;
  s_present_buf = s_present_storage;
  s_frame_stride = PRESENT_START_STRIDE;
}

// ---- Frame decision ------------------------------------------------------------------

int32_t ws_force_max_texture_w(const char* text) {
  // 0 means no forced limit. Null, empty, non-numeric, zero and negative text all give it;
  // trailing text after a number is ignored, so "2048px" gives 2048.
  if (!text || !*text) return 0;
  char* end = nullptr;
  const long v = strtol(text, &end, 10);
  return v > 0 && v <= INT32_MAX ? int32_t(v) : 0;
}

// Builds the decision in a local record and stores it whole at the end, so no field survives from
// the previous frame. It allocates nothing; widescreen_apply acts on the result.
void widescreen_decide(const WsFrameInputs* in, HostVideoFrame* out) {
  HostVideoFrame f = {};
  const GameVideo* video = in->video;
  f.video = video;
  if (video) {
    // The width is asked for only while the video is enabled. Otherwise width_answer and wide both
    // stay 0.
    if (video->enabled && video->enabled() && video->width) {
      f.width_answer = video->width(in->out_w, in->out_h, NATIVE_W, NATIVE_H);
      // An answer of 320 or more counts as wide. The flag is kept even when the producer is
      // refused further down, and ws_side_extra then still returns 0.
      f.wide = f.width_answer > 319;
    }
    // wants_rows, when present, overrules the width, so a producer can also run at the native 320
    // pixels. A producer needs at least one of the three row entries as well.
    const int wants = video->wants_rows ? video->wants_rows() != 0 : f.wide;
    const int rows = video->transform_row || video->plain_scanline || video->scanline;
    if (wants && rows) f.producer = video;
  }
  if (f.producer) {
    // 0 stands for the native width here, not for an empty canvas.
    f.wide_width = f.width_answer > 319 ? f.width_answer : 0;
    if (in->integer_scale && video->canvas_geometry && video->canvas_complete) {
      // The canvas starts from the width already answered, and canvas_geometry may replace both
      // sizes. Only a positive scale and a canvas no smaller than 320x224 are accepted.
      int cw = f.wide_width > 0 ? f.wide_width : NATIVE_W, ch = NATIVE_H;
      const int scale = video->canvas_geometry(in->out_w, in->out_h, NATIVE_W, NATIVE_H, &cw, &ch);
      // A canvas taller than the buffers keeps the width-based frame.
      if (scale > 0 && cw >= NATIVE_W && ch >= NATIVE_H && ch <= PRESENT_ROWS) {
        f.wide_width = cw;
        f.canvas_height[0] = f.canvas_height[1] = ch;
        // Rows above the native picture when it sits centred in the canvas: a height of 240 gives
        // 120 - 112 = 8.
        f.top = (ch >> 1) - NATIVE_H / 2;
        f.integer_canvas = 1;
        f.canvas_scale = scale;
      }
    }
    // A limit of 0 means unknown and refuses nothing. With a limit of 2048, a 2560 pixel canvas
    // loses its producer and the frame falls back to the native path.
    if (in->have_renderer && f.wide_width > 0) {
      const int need_h = f.canvas_height[0] > 0 ? f.canvas_height[0] : NATIVE_H;
      if ((in->max_texture_w > 0 && in->max_texture_w < f.wide_width) ||
          (in->max_texture_h > 0 && in->max_texture_h < need_h) ||
          (in->force_max_w > 0 && in->force_max_w < f.wide_width) || f.wide_width < NATIVE_W) {
        f.producer = nullptr;
        f.wide_width = 0;
        f.canvas_height[0] = f.canvas_height[1] = f.top = f.integer_canvas = f.canvas_scale = 0;
      }
    }
  }
  *out = f;
}

// ---- Buffers, side columns and the VDP ---------------------------------------------------

namespace {

// Clears the producer and all canvas fields together, because a leftover height or scale would
// describe a canvas nobody draws. wide and width_answer keep the video's answer.
void drop_producer(HostVideoFrame* f) {
  f->producer = nullptr;
  f->wide_width = 0;
  f->canvas_height[0] = f->canvas_height[1] = f->top = f->integer_canvas = f->canvas_scale = 0;
}

// Two zeroed wide buffers and a texture of that width; 1 when they replaced
// the old ones.
int grow_buffers(int32_t width) {
  // Widened to size_t before the multiplication so that a large width does not overflow int. The
  // row count is fixed at PRESENT_ROWS, so only the width ever has to grow.
  const size_t pixels = size_t(width) * PRESENT_ROWS;
  uint32_t* native = static_cast<uint32_t*>(calloc(pixels, 4));
  uint32_t* present = static_cast<uint32_t*>(calloc(pixels, 4));
  SDL_Texture* texture = nullptr;
  if (native && present)
    texture = SDL_CreateTexture(s_video_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                                PRESENT_ROWS);
  // The texture stays null if either allocation failed, so this one test covers all three. The old
  // buffers and texture are still in place, and free accepts null.
  if (!texture) {
    fprintf(stderr, "[VIDEO] custom framebuffer allocation failed (%d pixels): %s\n", width, SDL_GetError());
    free(native);
    free(present);
    return 0;
  }
  // The scale mode belongs to the texture, so the new one has to be given the current filter
  // setting again.
  SDL_SetTextureScaleMode(texture, s_frame_texture_filtered ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  // The old pair is released only now that all replacements exist. The call also resets the
  // pointers and the stride, so it must come before the assignments below.
  present_buffers_release();
  s_framebuf = native;
  s_present_buf = present;
  s_frame_stride = width;
  if (s_video_texture) SDL_DestroyTexture(s_video_texture);
  s_video_texture = texture;
  // The runtime UI reaches the texture through its own pointer, which would otherwise still name
  // the destroyed one.
  if (s_runtime_ui.texture) *s_runtime_ui.texture = texture;
  return 1;
}

// A layout without a mode address allows every mode. Otherwise gameplay_modes decides, ws_modes is
// used when that list is empty, and two empty lists allow every mode too.
int mode_allowed(const GameLayout* layout) {
  if (!layout->game_mode_addr) return 1;
  const uint8_t* list = layout->gameplay_modes;
  uint32_t count = layout->gameplay_mode_count;
  if (count == 0) {
    list = layout->ws_modes;
    count = layout->ws_mode_count;
  }
  if (count == 0) return 1;
  // At most 16 entries are compared, whatever count the layout gives.
  if (count > 16) count = 16;
  const uint8_t mode = glue_peek8(0xFF0000u | (layout->game_mode_addr & 0xFFFFu));
  for (uint32_t i = 0; i < count; ++i)
    if (list[i] == mode) return 1;
  return 0;
}

// Keeps the low 16 bits and places them in the 64 KB of work RAM, so 0xF600 and 0xFFFFF600 both
// become 0xFFF600.
uint32_t ram_address(uint32_t layout_address) { return 0xFF0000u | (layout_address & 0xFFFFu); }

}  // namespace

// Returns the extra pixels for one side, or 0 when the columns must stay hidden this frame. A wide
// frame rules them out, since the producer's canvas already covers the sides.
int32_t ws_side_extra(const GameLayout* layout, int32_t wide) {
  if (wide || !s_ws_user_on || !layout || !layout->ws_enable) return 0;
  int32_t cells = s_ws_user_cells;
  // A layout limit of 0 means no limit. With a limit of 6, the user's 8 cells become 6 and the
  // result is 48 pixels.
  if (layout->ws_cell_limit > 0 && cells > int32_t(layout->ws_cell_limit)) cells = int32_t(layout->ws_cell_limit);
  if (cells <= 0 || !mode_allowed(layout)) return 0;
  // The two game variables work in opposite ways: the flag byte must be nonzero and the off word
  // must be zero. An address of 0 means the layout has no such variable.
  if (layout->ws_on_flag_addr && glue_peek8(ram_address(layout->ws_on_flag_addr)) == 0) return 0;
  if (layout->ws_off_word_addr && glue_peek16(ram_address(layout->ws_off_word_addr)) != 0) return 0;
  return cells * 8;
}

void widescreen_apply(const GameLayout* layout) {
  HostVideoFrame& f = s_video_frame;
  // Growing comes first because a failure drops the producer, and the rest of the frame must see
  // that. Buffers that are already wide enough are kept, so a narrower canvas reuses them.
  if (f.producer && s_frame_stride < f.wide_width && !grow_buffers(f.wide_width)) drop_producer(&f);
  const int32_t extra = ws_side_extra(layout, f.wide);
  const int offered = !f.wide && s_ws_user_on && layout && layout->ws_enable;
  gvdp_set_ws_extra(extra);
  gvdp_set_bgdiag(s_ws_bgdiag_on);
  // The canvas width follows the user's setting, not extra, so it stays the same while a game mode
  // hides the columns. For 8 cells it is 28 * 16 = 448, the width render_logical_plan also uses.
  gvdp_set_ws_canvas(offered ? (s_ws_user_cells + 20) * 16 : 0);
  gvdp_set_ws_bar_black(s_ws_bar_black);
  g_ws_margin = uint32_t(extra);
  // Written on every call, zero included, so the game also learns when the columns go away.
  if (layout && layout->ws_width_addr) glue_poke16(ram_address(layout->ws_width_addr), uint16_t(extra));
  // The switch-on byte is set only on the change from no columns to some, so the game may clear it
  // without having it set again each frame.
  if (layout && extra > 0 && s_prev_ws_extra == 0 && layout->ws_switch_on_addr)
    glue_poke8(ram_address(layout->ws_switch_on_addr), 1);
  s_prev_ws_extra = extra;
}

// Gathers the frame's inputs, decides, then applies. widescreen_apply reads s_video_frame, so it
// has to follow the decision.
void widescreen_update_for_frame(void) {
  WsFrameInputs in = {};
  in.video = g_game_spec.video;
  int w = 0, h = 0;
  if (s_video_renderer) {
    in.have_renderer = 1;
    if (SDL_GetRendererOutputSize(s_video_renderer, &w, &h) != 0) w = h = 0;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(s_video_renderer, &info) == 0) {
      in.max_texture_w = info.max_texture_width;
      in.max_texture_h = info.max_texture_height;
    }
  }
  // The replay gets the measured size by address before it is used, so a size it puts in decides
  // the canvas in place of the window's.
  genesis_replay_viewport(&w, &h);
  in.out_w = w;
  in.out_h = h;
  in.force_max_w = ws_force_max_texture_w(getenv("GENESIS_FORCE_MAX_TEXTURE_W"));
  in.integer_scale = g_app_config.integer_scale;
  widescreen_decide(&in, &s_video_frame);
  widescreen_apply(&g_game_layout);
}

// ---- Logical size ----------------------------------------------------------------------

LogicalPlan render_logical_plan(const LogicalInputs* in) {
  // Works from its inputs alone and calls no SDL function. The integer canvas wins over all other
  // cases and asks only for a reset.
  LogicalPlan p = {};
  if (in->integer_canvas) {
    p.reset = 1;
    return p;
  }
  // A 256 pixel screen is planned as 320 wide, so a game that switches between the two widths
  // keeps its picture size.
  const int32_t screen_w = in->screen_w == 256 ? 320 : in->screen_w;
  // Above 240 lines (interlace mode 2) the picture shows at half height,
  // unless the "raw" interlace display mode is on.
  const auto halved = [&](int32_t h) { return h > 240 && !in->interlace_raw ? (h + 1) / 2 : h; };
  // Derives the height from the game's aspect, rounded to nearest: 320 wide at 4:3 gives (960 + 2)
  // / 4 = 240. Without an aspect, or above 240 lines, the line count decides.
  const auto by_aspect = [&](int32_t h) {
    if (in->aspect_w && in->aspect_h && h <= 240)
      return int32_t((int64_t(screen_w) * in->aspect_h + in->aspect_w / 2) / in->aspect_w);
    return halved(h);
  };
  if (in->wide) {
    p.width = screen_w;
    p.height = halved(in->screen_h);
    p.integer = in->integer_scale && in->producer_allows_integer;
  } else if (in->columns) {
    p.width = (in->cells + 20) * 16;
    if (!in->integer_scale) {
      // Width (cells + 20) * 16 over height (cells + 20) * 9 is 16:9 for any cell count; 8 cells
      // give 448x252.
      p.height = 9 * (in->cells + 20);
    } else {
      p.integer = 1;
      p.height = by_aspect(in->screen_h);
    }
  } else {
    p.width = screen_w;
    p.height = by_aspect(in->screen_h);
    p.integer = in->integer_scale != 0;
  }
  return p;
}

namespace {

// The plan last accepted by SDL. It lets a call with an unchanged plan skip the renderer and
// window calls.
struct LogicalCache {
  SDL_Renderer* renderer;
  int32_t width, height, integer;
};
LogicalCache s_logical;
int32_t s_traced_w = -1, s_traced_h = -1;

void display_trace(SDL_Renderer* renderer) {
  if (!getenv("GENESIS_DISPLAY_TRACE")) return;
  // One line per change of the raw screen size, not one per frame. The start values of -1 let the
  // first size through.
  if (s_screen_width == s_traced_w && s_screen_height == s_traced_h) return;
  int ow = 0, oh = 0, mw = 0, mh = 0;
  SDL_GetRendererOutputSize(renderer, &ow, &oh);
  SDL_Rect viewport = {};
  SDL_RenderGetViewport(renderer, &viewport);
  SDL_Window* window = SDL_RenderGetWindow(renderer);
  if (window) SDL_GetWindowMinimumSize(window, &mw, &mh);
  const int hidpi = window && (SDL_GetWindowFlags(window) & SDL_WINDOW_ALLOW_HIGHDPI) ? 1 : 0;
  fprintf(stderr,
          "[display] raw=%dx%d logical=%dx%d output=%dx%d viewport=%d,%d,%d,%d integer=%d minimum=%dx%d hidpi=%d\n",
          s_screen_width, s_screen_height, s_logical.width, s_logical.height, ow, oh, viewport.x, viewport.y,
          viewport.w, viewport.h, SDL_RenderGetIntegerScale(renderer) ? 1 : 0, mw, mh, hidpi);
  s_traced_w = s_screen_width;
  s_traced_h = s_screen_height;
}

}  // namespace

void update_render_logical_size(SDL_Renderer* renderer) {
  if (!renderer) return;
  const HostVideoFrame& f = s_video_frame;
  LogicalInputs in = {};
  in.integer_canvas = f.integer_canvas;
  in.wide = f.wide;
  in.producer_allows_integer = f.producer && f.producer->allow_integer_scale != 0;
  in.screen_w = s_screen_width;
  in.screen_h = s_screen_height;
  in.interlace_raw = s_interlace_display_mode == 1;
  in.integer_scale = g_app_config.integer_scale;
  in.columns = !f.wide && s_ws_user_on && g_game_layout.ws_enable;
  in.cells = s_ws_user_cells;
  in.aspect_w = g_game_spec.aspect_w;
  in.aspect_h = g_game_spec.aspect_h;
  const LogicalPlan p = render_logical_plan(&in);
  if (p.reset) {
    // An integer canvas is laid out in output pixels, so logical size, scale and viewport all go
    // back to neutral. Emptying the cache makes the next ordinary plan apply even if it equals the
    // one before.
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    SDL_RenderSetIntegerScale(renderer, SDL_FALSE);
    SDL_RenderSetScale(renderer, 1.0f, 1.0f);
    SDL_RenderSetViewport(renderer, nullptr);
    s_logical = {};
  } else if (renderer != s_logical.renderer || p.width != s_logical.width || p.height != s_logical.height ||
             p.integer != s_logical.integer) {
    if (SDL_Window* window = SDL_RenderGetWindow(renderer)) {
      // Whole-number scaling cannot go below 1x, so the window must hold the full logical size.
      // The 1x1 minimum in the other case lifts a limit set earlier.
      if (p.integer)
        SDL_SetWindowMinimumSize(window, p.width, p.height);
      else
        SDL_SetWindowMinimumSize(window, 1, 1);
    }
    SDL_RenderSetIntegerScale(renderer, p.integer ? SDL_TRUE : SDL_FALSE);
    // The plan is remembered only when SDL accepted it, so a failed call is tried again next time.
    if (SDL_RenderSetLogicalSize(renderer, p.width, p.height) == 0) s_logical = {renderer, p.width, p.height, p.integer};
  }
  display_trace(renderer);
}

// width and height carry the wanted client size in and the fitted one out; x and y may be null.
// Returns 1 when the size changed, and 0 also when the display's usable area is unknown.
int runner_window_fit(SDL_Window* window, int32_t* width, int32_t* height, int* x, int* y) {
  const int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
  SDL_Rect area = {};
  if (SDL_GetDisplayUsableBounds(index < 0 ? 0 : index, &area) != 0) return 0;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (!window || SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  const int32_t w = *width, h = *height, avail_w = area.w - left - right, avail_h = area.h - top - bottom;
  host_window_fit(width, height, avail_w, avail_h);
  // SDL positions the client area, so the left border is added. In a 1920 wide area with 8 pixel
  // borders, a 960 wide window lands at 8 + (1904 - 960) / 2 = 480.
  if (x) *x = area.x + left + (avail_w - *width) / 2;
  if (y) *y = area.y + top + (avail_h - *height) / 2;
  return *width != w || *height != h;
}

namespace {

uint64_t s_fit_until;  // SDL_GetTicks64 deadline of the settle, 0: none armed

enum : uint64_t { WINDOW_FRAME_WAIT_MS = 2000 };

}  // namespace

void runner_window_fit_arm(uint64_t now_ms) { s_fit_until = now_ms + WINDOW_FRAME_WAIT_MS; }

// Meant to be polled after runner_window_fit_arm, since a window manager may add its frame some
// time after the window appears. Returns 1 only when the window was refitted.
int runner_window_fit_settle(SDL_Window* window, uint64_t now_ms) {
  if (!s_fit_until) return 0;
  if (!window || now_ms > s_fit_until || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) {
    s_fit_until = 0;
    return 0;
  }
  int top = 0, left = 0, bottom = 0, right = 0;
  // Borders that are unknown or all zero mean no frame yet, so the wait stays armed until the
  // deadline.
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0 || (top | left | bottom | right) == 0)
    return 0;
  // The frame has arrived, so the wait ends here whatever follows. A window the user moves later
  // is left alone.
  s_fit_until = 0;
  const int index = SDL_GetWindowDisplayIndex(window);
  SDL_Rect area = {};
  if (SDL_GetDisplayUsableBounds(index < 0 ? 0 : index, &area) != 0) return 0;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  // Tests the outer rectangle, borders included, against the usable area. A window that already
  // fits keeps its place and is not centred.
  if (x - left >= area.x && y - top >= area.y && x + w + right <= area.x + area.w &&
      y + h + bottom <= area.y + area.h)
    return 0;
  int32_t fitted_w = w, fitted_h = h;
  int fitted_x = x, fitted_y = y;
  runner_window_fit(window, &fitted_w, &fitted_h, &fitted_x, &fitted_y);
  if (fitted_w != w || fitted_h != h) SDL_SetWindowSize(window, fitted_w, fitted_h);
  SDL_SetWindowPosition(window, fitted_x, fitted_y);
  fprintf(stderr, "[VIDEO] window fitted to the display with its frame: %dx%d\n", int(fitted_w), int(fitted_h));
  return 1;
}

int32_t runner_window_fullscreen_mode(SDL_Window* window) {
  const Uint32 flags = window ? SDL_GetWindowFlags(window) : 0;
  // The desktop flag value contains the plain fullscreen bit, so the whole mask is compared first.
  // The result is 1 for desktop fullscreen, 2 for exclusive and 0 for windowed.
  if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP) return 1;
  return (flags & SDL_WINDOW_FULLSCREEN) ? 2 : 0;
}

// ---- A fullscreen request the desktop did not grant ----------------------------

namespace {

// When the last fullscreen request was made (SDL_GetTicks64), 0: none to look at.
uint64_t s_fullscreen_asked_at;

// A window manager has resized the window by then.
enum : uint64_t { FULLSCREEN_SETTLE_MS = 500 };

}  // namespace

void host_fullscreen_requested(void) {
  s_fullscreen_asked_at = SDL_GetTicks64();
  // 0 is reserved for no request, so a request made at tick 0 is stored as 1.
  if (!s_fullscreen_asked_at) s_fullscreen_asked_at = 1;
}

int host_fullscreen_check(SDL_Window* window, SDL_Renderer* renderer, uint64_t ticks) {
  if (!s_fullscreen_asked_at || ticks - s_fullscreen_asked_at < FULLSCREEN_SETTLE_MS) return 0;
  // Cleared before the tests, so each request is looked at once. Returns 1 only when the window
  // was put back to windowed.
  s_fullscreen_asked_at = 0;
  if (!window || !renderer || !(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) return 0;
  // SDL takes the request as granted and lays out for the whole display; an
  // X server without a window manager keeps the window at its size, so only
  // a corner of the picture would show.
  int w = 0, h = 0, laid_w = 0, laid_h = 0;
  if (!platform_window_pixel_size(window, &w, &h) || SDL_GetRendererOutputSize(renderer, &laid_w, &laid_h) != 0)
    return 0;
  if (w == laid_w && h == laid_h) return 0;
  fprintf(stderr, "[VIDEO] fullscreen not granted by the desktop: the window stayed %dx%d, not %dx%d; windowed\n", w,
          h, laid_w, laid_h);
  SDL_SetWindowFullscreen(window, 0);
  // SDL took the display's size for the window's own when the request was
  // made: the window keeps the size it has.
  SDL_SetWindowSize(window, w, h);
  update_render_logical_size(renderer);
  return 1;
}

// ---- Debug and replay entries -----------------------------------------------------------

int runner_custom_video_set_with(const GameVideo* video, const char* mode, int width, int height) {
  // game_video_full comes first because configure and enabled are called below without a null test
  // of their own.
  if (!game_video_full(video) || !s_video_renderer) return 0;
  // Two zeros keep the window's size, and a single zero is refused. The sizes are checked before
  // configure runs, so a bad size leaves the video settings alone.
  if (width < 0 || height < 0 || width > 65535 || height > 65535 || (width == 0) != (height == 0)) return 0;
  if (mode && mode[0] && !video->configure(mode)) return 0;
  if (width && height) {
    if (SDL_Window* window = SDL_RenderGetWindow(s_video_renderer)) SDL_SetWindowSize(window, width, height);
  }
  // The custom video and the runner's side columns are alternatives, so choosing one switches the
  // other off.
  s_ws_user_on = 0;
  s_runtime_ui.view_mode = video->enabled() ? 2 : 0;
  return 1;
}

int runner_custom_video_set(const char* mode, int width, int height) {
  return runner_custom_video_set_with(g_game_spec.video, mode, width, height);
}

int runner_ws_set_user(int on) {
  s_ws_user_on = on != 0;
  return s_ws_user_on;
}

// With restore 0 the current display settings are copied into view, otherwise they are taken from
// it. The output size is only recorded, and stays as it was in view when it cannot be measured.
void replay_view(ReplayDisplayPolicy* view, int32_t restore) {
  if (!view) return;
  if (!restore) {
    int w = 0, h = 0;
    if (s_video_renderer && SDL_GetRendererOutputSize(s_video_renderer, &w, &h) == 0) {
      view->output_width = w;
      view->output_height = h;
    }
    view->mod_widescreen_enabled = g_app_config.mod_widescreen_enabled;
    view->mod_widescreen_aspect = g_app_config.mod_widescreen_aspect;
    view->ws_user_on = s_ws_user_on;
    view->ws_user_cells = s_ws_user_cells;
    view->pacing_mode = int32_t(g_pacing_mode);
    return;
  }
  // Applying calls into the game's video table, so it is done only when a widescreen setting
  // really differs.
  if (g_app_config.mod_widescreen_enabled != view->mod_widescreen_enabled ||
      g_app_config.mod_widescreen_aspect != view->mod_widescreen_aspect) {
    g_app_config.mod_widescreen_enabled = view->mod_widescreen_enabled;
    g_app_config.mod_widescreen_aspect = view->mod_widescreen_aspect;
    app_config_apply_video(g_game_spec.video);
  }
  s_ws_user_on = view->ws_user_on;
  s_ws_user_cells = view->ws_user_cells;
  g_pacing_mode = uint32_t(view->pacing_mode);
}
