// The present path: after each guest frame the native frame (or the game
// table's wider canvas) is recoloured through the present-time colour model
// when one is on, gets the game's UI and the in-game menu drawn over it, and
// is drawn through the streaming frame texture, or redrawn at the internal
// scale by the HD renderer from the frame's raster record. Pacing then
// presents it. Also the game modal's present and the HD renderer's life.
//
// Sections: state; source picture and overlays; texture choice and drawing;
// present, modal and life cycle.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/host_pacing.h"
#include "runtime/host/host_run_internal.h"
#include "runtime/host/runner_notice.h"
#include "runtime/host/runner_overlay.h"
#include "runtime/host/runner_present_internal.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/machine/genesis_hd.h"
#include "runtime/machine/vdp_hd.h"

// ---- State --------------------------------------------------------------------

ColorLut s_color_lut;
int32_t s_color_lut_on;
int32_t s_hd_requested;
int32_t s_hd_scale = 1;
SDL_Texture* s_video_texture;
SDL_Renderer* s_video_renderer;
int32_t s_frame_texture_filtered;

int hd_guard_frame(HdLoadGuard* guard, uint64_t ticks, uint64_t budget, uint64_t frequency) {
  if (ticks <= budget) {
    *guard = {};
    return 0;
  }
  guard->over += 1;
  guard->over_ticks += ticks;
  // Two frames, so that the first frame at a scale (its uploads and its
  // target) is not the only witness; half a second, so that a slight
  // overrun is not acted on at once.
  if (guard->over < 2 || guard->over_ticks < frequency / 2) return 0;
  *guard = {};
  return 1;
}

int hd_scale_for_cost(int scale, uint64_t pixels, uint64_t native_pixels, uint64_t ticks, uint64_t budget) {
  if (scale <= 1 || !pixels || !native_pixels || !ticks) return 1;
  for (int s = scale - 1; s > 1; --s) {
    const uint64_t at = uint64_t(s) * uint64_t(s) * native_pixels;
    if (at > pixels) continue;  // never more pixels than the scale being left drew
    // The cost a pixel measured at the current scale, held for the new one.
    if (at * ticks <= budget * pixels) return s;
  }
  return 1;
}

int hd_step_scale(HdStepMemory* m, int scale, uint64_t pixels, uint64_t native_pixels, uint64_t ticks,
                  uint64_t budget) {
  if (scale <= 1 || !pixels) return 1;
  const double measured = double(ticks) / double(pixels);
  if (measured > m->ticks_per_pixel) m->ticks_per_pixel = measured;
  const double held = m->ticks_per_pixel * double(pixels);
  const uint64_t cost = held >= 1.8e19 ? UINT64_MAX / 2 : uint64_t(held) + 1;
  hd_first_frames_arm(m);
  return hd_scale_for_cost(scale, pixels, native_pixels, cost > ticks ? cost : ticks, budget);
}

void hd_first_frames_arm(HdStepMemory* m) {
  m->first_left = HD_FIRST_FRAMES;
  m->first_slow = 0;
}

int hd_first_frames_slow(HdStepMemory* m, uint64_t ticks, uint64_t budget, uint64_t frequency) {
  if (m->first_left <= 0) return 0;
  --m->first_left;
  // A present that waits for the display's refresh takes up to one budget.
  if (ticks <= 2 * budget) {
    m->first_slow = 0;
    return 0;
  }
  // Two in a row, so that one stall of another cause (a shader compiled on
  // first use, the window being mapped) does not lower the scale for good;
  // one alone when the picture already stood still for half a second.
  if (++m->first_slow < 2 && ticks <= frequency / 2) return 0;
  m->first_left = 0;
  m->first_slow = 0;
  return 1;
}

namespace {

GenesisHdGpu* s_hd_gpu;
int32_t s_hd_attempted;  // creation tried since the last render reset
uint64_t s_presents;
HdLoadGuard s_hd_guard;
HdStepMemory s_hd_step;
// The HD frame drawn and not yet presented: its scale (0 none), when its
// draw began and the ticks from then until it was copied to the window.
int s_hd_drawn_scale;
uint64_t s_hd_drawn_at, s_hd_drawn_ticks;
// The GPU's own time of the frames timed since the last check at the
// present scale (their timestamps arrive some frames late), in nanoseconds,
// and the count of samples seen.
uint64_t s_hd_gpu_ns, s_hd_gpu_samples_seen;
PresentDrawn s_drawn;
SDL_Texture* s_drawn_texture;  // the frame texture the frame went through

}  // namespace

void runner_present_attach(SDL_Renderer* renderer, SDL_Texture* texture) {
  s_video_renderer = renderer;
  s_video_texture = texture;
  SDL_ScaleMode mode = SDL_ScaleModeNearest;
  s_frame_texture_filtered = !texture || SDL_GetTextureScaleMode(texture, &mode) != 0 || mode != SDL_ScaleModeNearest;
}

int runner_present_hd_gpu_exists(void) { return s_hd_gpu != nullptr; }
int runner_present_hd_attempted(void) { return s_hd_attempted; }
uint64_t runner_present_count(void) { return s_presents; }

// ---- Source picture and overlays ---------------------------------------------------

int32_t present_adaptive_cells(int out_w, int out_h) {
  if (out_w <= 0 || out_h <= 0) return 0;
  const int64_t w224 = (224 * int64_t(out_w) + out_h / 2) / out_h;
  if (w224 <= 320) return 1;
  if (w224 >= 513) return 12;
  return int32_t((w224 - 305) / 16);
}

namespace {

// The integer canvas's centred destination in the renderer's output, or
// null: the whole logical area.
const SDL_Rect* canvas_destination(SDL_Renderer* renderer, int width, int height, SDL_Rect* rect) {
  const HostVideoFrame& f = s_video_frame;
  if (!f.integer_canvas) return nullptr;
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer, &ow, &oh);
  const int k = f.canvas_scale;
  *rect = {(ow - width * k) / 2, (oh - height * k) / 2, width * k, height * k};
  return rect;
}

// GENESIS_HD_COST_TEST "S:MS": every frame drawn at scale S is taken as MS
// milliseconds, whatever was measured: the tests' forced misreading.
struct HdCostTest {
  int scale;
  double ms;
};
const HdCostTest& hd_cost_test(void) {
  static const HdCostTest t = [] {
    HdCostTest v = {0, 0.0};
    const char* text = getenv("GENESIS_HD_COST_TEST");
    if (text && sscanf(text, "%d:%lf", &v.scale, &v.ms) != 2) v = {0, 0.0};
    return v;
  }();
  return t;
}

// At the lowest scale: the frame rate reached over windows of two seconds;
// when the game runs below 95% of its rate and the HD pass itself takes at
// least half of each frame's time (so it, not a busy machine, is the cause),
// a line and a notice, once.
void hd_lowest_scale_check(uint64_t now, uint64_t ticks, uint64_t frequency, double rate) {
  HdStepMemory& m = s_hd_step;
  if (m.slow_said) return;
  if (!m.window_at) {
    m.window_at = now;
    m.window_frames = 0;
    m.window_ticks = 0;
    return;
  }
  ++m.window_frames;
  m.window_ticks += ticks;
  const uint64_t elapsed = now - m.window_at;
  if (elapsed < 2 * frequency) return;
  const double reached = double(m.window_frames) * double(frequency) / double(elapsed);
  const uint64_t hd_ticks = m.window_ticks;
  m.window_at = now;
  m.window_frames = 0;
  m.window_ticks = 0;
  if (reached >= 0.95 * rate || 2 * hd_ticks < elapsed) return;
  m.slow_said = 1;
  fprintf(stderr, "[HD_GPU] the HD renderer cannot keep %.2f frames a second even at 1x: %.1f reached\n", rate,
          reached);
  runner_notice_showf(0, "HD renderer too slow: %.0f of %.0f fps at 1x", reached, rate);
}

// A step down from the present scale, whose frame took ticks (counter
// ticks, budget a frame) for the target's pixels: to the largest scale
// whose pixels fit the budget at the highest cost a pixel measured, with a
// line and a notice.
void hd_lower(uint64_t ticks, uint64_t budget, uint64_t frequency, int width, int height) {
  HdGpuMetrics m;
  genesis_hd_gpu_metrics(s_hd_gpu, &m);
  const uint64_t pixels = uint64_t(m.target_width) * m.target_height;
  const int lower = hd_step_scale(&s_hd_step, s_hd_scale, pixels, uint64_t(width) * uint64_t(height), ticks, budget);
  fprintf(stderr,
          "[HD_GPU] %.1f ms a frame at %dx (%ux%u pixels drawn), budget %.1f ms; internal scale lowered to %dx\n",
          double(ticks) * 1000.0 / double(frequency), int(s_hd_scale), m.target_width, m.target_height,
          double(budget) * 1000.0 / double(frequency), lower);
  s_hd_scale = lower;
  s_hd_gpu_ns = 0;
  s_hd_guard = {};
  runner_notice_showf(0, "Internal resolution lowered to %dx", lower);
}

// Once an HD frame is presented, when it is one of the first at its scale
// (the starting one too): its own wall time, from its draw through its copy
// to the window and its present (where drivers wait for the GPU to finish
// it; the pacing wait between them is left out), judged at once. The draw
// call alone returns at once and the GPU's own times arrive frames late, so
// a frame of seconds would otherwise stand still for many of them. Too
// slow, the next frame is drawn at a lower scale.
void hd_first_frames_check(uint64_t present_ticks) {
  const int scale = s_hd_drawn_scale;
  s_hd_drawn_scale = 0;
  if (scale != s_hd_scale || scale <= 1 || s_hd_step.first_left <= 0) return;
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  const double rate = host_target_rate();
  if (!frequency || rate <= 0.0) return;
  uint64_t ticks = s_hd_drawn_ticks + present_ticks;
  const HdCostTest& test = hd_cost_test();
  if (test.scale == scale) ticks = uint64_t(test.ms * double(frequency) / 1000.0);
  const uint64_t budget = uint64_t(double(frequency) / rate);
  if (hd_first_frames_slow(&s_hd_step, ticks, budget, frequency))
    hd_lower(ticks, budget, frequency, s_drawn.width, s_drawn.height);
}

// A drawn HD frame's time (its draw call, plus the GPU's own time when it
// reports one) against the frame budget; a load over the budget (two frames
// and half a second in a row) lowers the internal scale at once.
void hd_load_check(uint64_t draw_ticks, int width, int height) {
  HdGpuMetrics m;
  genesis_hd_gpu_metrics(s_hd_gpu, &m);
  if (m.gpu_samples > s_hd_gpu_samples_seen) {
    // Timings arrive some frames late: those of frames drawn at another
    // scale are passed over.
    uint64_t ns = 0, count = 0;
    HdTimingSample sample;
    const uint64_t kept = m.gpu_samples > GENESIS_HD_TIMING_SETS ? m.gpu_samples - GENESIS_HD_TIMING_SETS : 0;
    for (uint64_t n = s_hd_gpu_samples_seen > kept ? s_hd_gpu_samples_seen : kept; n < m.gpu_samples; ++n) {
      if (!genesis_hd_gpu_timing_sample(s_hd_gpu, n, &sample) || sample.scale != uint32_t(s_hd_scale)) continue;
      ns += sample.gpu_upload_ns + sample.gpu_draw_ns;
      count += 1;
    }
    s_hd_gpu_ns = count ? ns / count : 0;
    s_hd_gpu_samples_seen = m.gpu_samples;
  }
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  const double rate = host_target_rate();
  if (!frequency || rate <= 0.0) return;
  uint64_t ticks = draw_ticks + s_hd_gpu_ns * frequency / 1000000000u;
  const HdCostTest& test = hd_cost_test();
  if (test.scale == s_hd_scale) ticks = uint64_t(test.ms * double(frequency) / 1000.0);
  if (s_hd_scale <= 1) {
    hd_lowest_scale_check(SDL_GetPerformanceCounter(), ticks, frequency, rate);
    return;
  }
  const uint64_t budget = uint64_t(double(frequency) / rate);
  if (!hd_guard_frame(&s_hd_guard, ticks, budget, frequency)) return;
  hd_lower(ticks, budget, frequency, width, height);
}

// A 256-pixel picture widened in place to 320 (from the right, so every
// source pixel is read before it is overwritten).
void widen_256(uint32_t* pixels, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    uint32_t* row = pixels + size_t(y) * size_t(stride);
    for (int x = 319; x >= 0; --x) row[x] = row[x * 256 / 320];
  }
}

}  // namespace

const uint32_t* runner_present_frame(SDL_Renderer* renderer, SDL_Texture* texture, FerroxRuntimeUi* menu) {
  // 1. The game's UI; without a table, view mode 2 lets the legacy side
  // columns follow the window.
  const int ui_showing = g_game_spec.game_ui_active && g_game_spec.game_ui_active();
  if (!g_game_spec.video && s_runtime_ui.view_mode == 2 && renderer) {
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(renderer, &ow, &oh) == 0 && oh > 0) {
      s_ws_user_cells = present_adaptive_cells(ow, oh);
      s_ws_user_on = 1;
    }
  }
  // 2-3. The source picture, recoloured or copied when overlays are shown.
  const int menu_open = ferrox_runtime_ui_is_open(menu);
  const int overlays = menu_open || ui_showing;
  int width = s_screen_width, height = s_screen_height;
  const int stride = s_frame_stride;
  runner_screenshot_source(s_framebuf, width, height, stride);
  const uint32_t* pixels = s_framebuf;
  const size_t frame_bytes = size_t(stride) * PRESENT_ROWS * 4;
  if (s_color_lut_on) {
    if (s_framebuf && height >= 1 && height <= PRESENT_ROWS && width >= 1 && stride >= width) {
      for (int y = 0; y < height; ++y) {
        const size_t at = size_t(y) * size_t(stride);
        present_color_row(&s_color_lut, s_framebuf + at, s_present_buf + at, width);
      }
    } else if (s_framebuf) {
      color_lut_map_frame(&s_color_lut, s_framebuf, s_present_buf, stride, PRESENT_ROWS, stride);
    }
    pixels = s_present_buf;
  } else if (overlays && s_framebuf) {
    memcpy(s_present_buf, s_framebuf, frame_bytes);
    pixels = s_present_buf;
  }
  const int drawable = height >= 1 && height <= PRESENT_ROWS && width >= 1 && width <= stride;
  // 4. The game's UI.
  if (ui_showing && g_game_spec.game_ui_render && drawable)
    g_game_spec.game_ui_render(s_present_buf, width, height, stride * 4);
  // 5. The in-game menu, over a 256-pixel picture widened to 320.
  if (menu_open) {
    if (width == 256 && drawable) {
      widen_256(s_present_buf, height, stride);
      width = 320;
    }
    ferrox_runtime_ui_render_argb8888(menu, s_present_buf, width, height, stride * 4);
  }
  // 6.
  update_render_logical_size(renderer);
  SDL_RenderClear(renderer);
  SDL_Rect source = {0, 0, width, height};

  // ---- Texture choice and drawing -------------------------------------------------
  // 7. The HD renderer, while nothing is drawn over the picture and no game
  // canvas is active. (The game's own UI counts as drawn over it: the HD
  // redraw of the raster record would not show it.)
  SDL_Texture* drawn = texture;
  s_hd_drawn_scale = 0;
  if (s_hd_requested && !overlays && !s_video_frame.video) {
    if (!s_hd_gpu && !s_hd_attempted) {
      s_hd_attempted = 1;
      s_hd_gpu = genesis_hd_gpu_create(renderer, texture);
      if (s_hd_gpu)
        hd_first_frames_arm(&s_hd_step);
      else
        fputs("[HD_GPU] unavailable; native presentation retained\n", stderr);
    }
    if (s_hd_gpu) {
      if (const HdRasterHeader* frame = gvdp_hd_acquire()) {
        if (int(frame->width) == width && int(frame->height) == height) {
          const ColorLut* lut = s_color_lut_on ? &s_color_lut : nullptr;
          const int scale = s_hd_scale;
          const uint64_t started = SDL_GetPerformanceCounter();
          SDL_Texture* hd = genesis_hd_gpu_render(s_hd_gpu, frame, scale, lut);
          const uint64_t ticks = SDL_GetPerformanceCounter() - started;
          if (hd) {
            s_hd_drawn_at = started;
            s_hd_drawn_scale = scale;
            hd_load_check(ticks, width, height);
            SDL_SetTextureScaleMode(hd, s_frame_texture_filtered ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
            int tw = 0, th = 0;
            SDL_QueryTexture(hd, nullptr, nullptr, &tw, &th);
            source = {0, 0, tw, th};
            drawn = hd;
          }
        }
        gvdp_hd_release(frame);
      }
    }
  }
  // 8. The frame texture's upload.
  if (drawn == texture && texture && pixels) {
    if (s_frame_texture_filtered)
      SDL_UpdateTexture(texture, nullptr, pixels, stride * 4);
    else if (drawable)
      SDL_UpdateTexture(texture, &source, pixels, stride * 4);
  }
  // 9-10.
  SDL_Rect rect;
  const SDL_Rect* destination = canvas_destination(renderer, width, height, &rect);
  SDL_RenderCopy(renderer, drawn, &source, destination);
  // A driver may wait here for the HD target's drawing to finish.
  if (s_hd_drawn_scale) s_hd_drawn_ticks = SDL_GetPerformanceCounter() - s_hd_drawn_at;
  s_drawn = {pixels, width, height, drawn == texture ? 1 : 0, menu_open};
  s_drawn_texture = texture;
  return pixels;
}

// ---- Present, modal and life cycle ------------------------------------------------------

int runner_picture_scale(void) { return s_video_frame.integer_canvas ? s_video_frame.canvas_scale : 1; }

void runner_present_show(SDL_Renderer* renderer) {
  draw_load_hold(renderer);
  runner_notice_draw(renderer, runner_picture_scale());
  SDL_Window* window = SDL_RenderGetWindow(renderer);
  if (window && (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))) {
    s_hd_drawn_scale = 0;
    return;
  }
  if (!s_hd_drawn_scale) {
    SDL_RenderPresent(renderer);
  } else {
    const uint64_t started = SDL_GetPerformanceCounter();
    SDL_RenderPresent(renderer);
    hd_first_frames_check(SDL_GetPerformanceCounter() - started);
  }
  ++s_presents;
}

const PresentDrawn* runner_present_drawn(void) { return &s_drawn; }

void runner_present_redraw(SDL_Renderer* renderer, const uint32_t* pixels) {
  const int width = s_drawn.width, height = s_drawn.height, stride = s_frame_stride;
  if (!s_drawn_texture || !pixels || height < 1 || height > PRESENT_ROWS || width < 1 || width > stride) return;
  const SDL_Rect source = {0, 0, width, height};
  SDL_UpdateTexture(s_drawn_texture, &source, pixels, stride * 4);
  SDL_Rect rect;
  const SDL_Rect* destination = canvas_destination(renderer, width, height, &rect);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, s_drawn_texture, &source, destination);
}

void runner_present_game_modal(SDL_Renderer* renderer, SDL_Texture* texture) {
  const int width = s_screen_width, height = s_screen_height, stride = s_frame_stride;
  const int drawable = s_framebuf && height >= 1 && height <= PRESENT_ROWS && width >= 1 && width <= stride;
  if (drawable) {
    memcpy(s_present_buf, s_framebuf, size_t(height) * size_t(stride) * 4);
    if (g_game_spec.game_ui_render) g_game_spec.game_ui_render(s_present_buf, width, height, stride * 4);
    const SDL_Rect source = {0, 0, width, height};
    SDL_UpdateTexture(texture, &source, s_present_buf, stride * 4);
  }
  update_render_logical_size(renderer);
  const SDL_Rect source = {0, 0, width, height};
  SDL_Rect rect;
  const SDL_Rect* destination = canvas_destination(renderer, width, height, &rect);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, &source, destination);
  SDL_RenderPresent(renderer);
  ++s_presents;
}

void runner_present_render_reset(void) {
  genesis_hd_gpu_destroy(s_hd_gpu);
  s_hd_gpu = nullptr;
  s_hd_guard = HdLoadGuard{};
  s_hd_step.first_left = s_hd_step.first_slow = 0;
  s_hd_drawn_scale = 0;
  s_hd_gpu_ns = s_hd_gpu_samples_seen = 0;
  s_hd_attempted = 0;
}

void runner_present_shutdown(void) {
  runner_present_render_reset();
  present_buffers_release();
  s_drawn = PresentDrawn{};
  s_drawn_texture = nullptr;
  s_video_texture = nullptr;
  s_video_renderer = nullptr;
}
