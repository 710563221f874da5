// The frame's present: the renderer's vertical sync, then the wait for the
// guest deadline, or the interpolated presents with their own pacer, trace
// file and snapshot.
//
// Sections: module state; interpolated presents with their trace; the
// frame's present over SDL.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/host_pacing.h"
#include "runtime/host/host_pacing_internal.h"
#include "runtime/host/host_wait.h"
#include "runtime/host/host_wait_internal.h"
#include "runtime/host/runner_present.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/machine/color_lut.h"

// ---- Module state ------------------------------------------------------------

namespace {

// Offset basis and prime of 64-bit FNV-1a. Changing either makes the trace's hash column
// incomparable with traces written before.
enum : uint64_t {
  FNV_BASIS = 0xcbf29ce484222325ull,
  FNV_PRIME = 0x100000001b3ull,
};
// INTERP_HEIGHT is the one picture height the gate lets through. The buffer still gets INTERP_ROWS
// rows, and nothing below compares a frame's height with them, so a caller's height must not
// exceed 480.
enum : int32_t { INTERP_ROWS = 480, INTERP_HEIGHT = 224 };

// Interpolated presents: whether the previous frame ran them, at which
// present rate and counter frequency; the buffer the game draws into.
int s_interp_previous;
// The rate and frequency the present pacer was last synced with. Its period is derived from them,
// so a change in either forces a restart.
double s_interp_rate;
uint64_t s_interp_frequency;
uint32_t* s_interp_buffer;
int32_t s_interp_stride;

// Counts pictures interp_frame drew; a present that fell back to the native picture is left out.
uint64_t s_interp_presents;

FILE* s_trace;
char s_snap_path[1024];  // empty: no snapshot
int32_t s_snap_frame;

// Renderer vertical sync: known once probed; last state set.
SDL_Renderer* s_vsync_renderer;
int s_vsync_supported;
int s_vsync_on;

}  // namespace

// ---- Interpolated presents -----------------------------------------------------

int host_interp_applies(const HostInterpGate* g) {
  // Every condition must hold. The rate bounds are exclusive: 50 and 60 fps pass, 30 and 120 do
  // not.
  return g->presentation_rate != 0 && !g->free_running && g->target_rate > 40.0 && g->target_rate < 70.0 &&
         g->height == INTERP_HEIGHT && g->has_interp_frame && !g->menu_open && g->frame_texture && g->focused;
}

// A display rate of 0 means unknown, and the guest's own rate then stands in.
double host_interp_present_rate(int32_t setting, int32_t display_hz, double target_rate) {
  if (setting != -1) return double(setting);
  return display_hz > 0 ? double(display_hz) : target_rate;
}

// Clearing the flag is enough: sync_present_pacer then refuses to carry on and rebuilds the whole
// pacer at the next deadline.
void host_interp_reset(void) { s_interp_previous = 0; }

// Each pixel is folded in as one 32-bit unit, so the result differs from a bytewise FNV-1a.
// Padding between width and stride is left out, and a null picture gives the bare basis.
uint64_t host_present_hash(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride) {
  uint64_t h = FNV_BASIS;
  if (!pixels) return h;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) h = (h ^ pixels[size_t(y) * size_t(stride) + size_t(x)]) * FNV_PRIME;
  return h;
}

// The snapshot is set before the early return, so it works without a trace. Closing first keeps a
// second call from leaking the earlier file.
void genesis_present_trace_open(const char* path, const char* snap_path, int32_t snap_frame) {
  genesis_present_trace_close();
  snprintf(s_snap_path, sizeof s_snap_path, "%s", snap_path ? snap_path : "");
  s_snap_frame = snap_frame;
  if (!path || !path[0]) return;
  s_trace = fopen(path, "w");
  if (s_trace) fputs("guest_tick,present,phase,interpolated,counter,hash\n", s_trace);
}

void genesis_present_trace_close(void) {
  if (s_trace) fclose(s_trace);
  s_trace = nullptr;
}

namespace {

// The buffer for stride x 480 pixels, grown with the stride; null when it
// cannot be had.
uint32_t* interp_buffer(int32_t stride) {
  if (stride <= 0) return nullptr;
  // A narrower stride reuses the larger buffer, so it grows but does not shrink between frames.
  if (s_interp_buffer && stride <= s_interp_stride) return s_interp_buffer;
  uint32_t* grown = static_cast<uint32_t*>(malloc(size_t(stride) * INTERP_ROWS * sizeof(uint32_t)));
  if (!grown) return nullptr;
  // The old buffer goes only once the new one exists, so a failed allocation leaves buffer and
  // stride matching. Old pixels are not copied.
  free(s_interp_buffer);
  s_interp_buffer = grown;
  s_interp_stride = stride;
  return grown;
}

// The present pacer for the guest deadline: carried on from the previous
// frame when nothing changed, else restarted at the deadline.
void sync_present_pacer(uint64_t deadline, uint64_t frequency, double rate) {
  FramePacer& p = s_present_pacer;
  const bool carry = s_interp_previous && p.started && s_interp_rate == rate && s_interp_frequency == frequency;
  // More than a quarter second behind, stepping on is given up for a restart. At 1,000,000 ticks a
  // second, 100,000 behind is stepped, 300,000 restarts. The order test comes first because the
  // subtraction is unsigned.
  if (carry && !(p.next < deadline && deadline - p.next > frequency / 4)) {
    // Whole periods keep the presents on one even grid across guest frames. At 144 over 60 each
    // guest frame spans 2.4 periods, so frames get two or three presents and the starting phase
    // shifts.
    while (p.next < deadline) {
      p.next += p.period;
      p.fraction_acc += p.step_fraction;
      // Carries the fractional tick. With 1,000,000 ticks at 144 Hz the period is 6944 and the
      // fraction 0.444, so the third step reaches 1.333 and lasts 6945 ticks.
      if (p.fraction_acc >= 1.0) {
        p.next += 1;
        p.fraction_acc -= 1.0;
      }
    }
    return;
  }
  const double ticks = double(frequency) / rate;
  p = FramePacer{};
  p.next = deadline;
  p.period = uint64_t(std::floor(ticks));
  p.step_fraction = ticks - std::floor(ticks);
  p.started = 1;
}

}  // namespace

// Each 0 is returned before the pacer or sink is touched, so the caller can still present the
// frame itself. A 1 does not promise a present: all may be skipped, or a present rate below the
// guest's may place none in this frame.
int host_interp_present_frame(const HostInterpFrame* f, const HostPresentSink* sink) {
  uint32_t* buffer = interp_buffer(f->stride);
  // A present rate beyond the counter's resolution has no whole-tick period.
  if (!buffer || f->target_rate <= 0.0 || f->present_rate <= 0.0 || double(f->frequency) / f->present_rate < 1.0)
    return 0;
  // Must run before the three assignments below, since it compares the new rate and frequency with
  // the previous frame's.
  sync_present_pacer(f->deadline, f->frequency, f->present_rate);
  s_interp_previous = 1;
  s_interp_rate = f->present_rate;
  s_interp_frequency = f->frequency;
  const double guest_period = double(f->frequency) / f->target_rate;
  FramePacer& p = s_present_pacer;
  // Takes the presents due from the deadline up to, but not including, one guest period later, so
  // phase stays in 0 to below 1. The sync left p.next at or after the deadline, so the unsigned
  // difference cannot wrap.
  while (double(p.next - f->deadline) < guest_period) {
    const double phase = double(p.next - f->deadline) / guest_period;
    // This call is what moves p.next on and lets the loop end, so phase has to be computed before
    // it.
    const uint64_t due = frame_pacer_deadline(&p, p.next);
    const uint64_t now = host_wait_counter();
    // The pacer has already advanced here, so skipping catches up without the cost of drawing.
    if (now > due && now - due > p.period) continue;  // a whole present behind: skipped
    const int drawn = f->interp_frame(phase, buffer, f->stride, f->height);
    const uint32_t* pixels = f->native;
    if (drawn) {
      // The colour model is applied in place, and only to the interpolated picture; the native one
      // is passed on as it is.
      if (f->lut) color_lut_map_frame(f->lut, buffer, buffer, f->width, f->height, f->stride);
      pixels = buffer;
      s_interp_presents += 1;
    }
    // Drawing comes before the wait, so only the present itself is left to do at the due time.
    sink->show(sink->context, pixels);
    genesis_host_wait_until(due, f->frequency);
    const uint64_t presents = sink->present(sink->context);
    if (s_trace) {
      // Read before the hash is computed, so hashing does not add to the recorded time.
      const uint64_t after = host_wait_counter();
      fprintf(s_trace, "%u,%llu,%.9f,%d,%llu,%016llx\n", f->next_frame, (unsigned long long)presents, phase,
              drawn, (unsigned long long)after,
              (unsigned long long)host_present_hash(pixels, f->width, f->height, f->stride));
    }
    // Matches the sink's running count, so the picture is written only if that very present is
    // made in this loop. Zero or less turns it off.
    if (s_snap_path[0] && s_snap_frame > 0 && presents == uint64_t(s_snap_frame))
      png_write_argb(s_snap_path, pixels, f->width, f->height, f->stride);
  }
  return 1;
}

void genesis_interp_buffer_free(void) {
  // Pointer and stride are cleared together, so a later interp_buffer call allocates anew.
  free(s_interp_buffer);
  s_interp_buffer = nullptr;
  s_interp_stride = 0;
}

uint64_t genesis_interp_present_count(void) { return s_interp_presents; }

// Interpolated presents are timed by their own pacer and free running has no deadline; a present
// that blocks on the display would hold up both.
int host_vsync_wanted(int supported, int focused, int interpolating, int free_running) {
  return supported && focused && !interpolating && !free_running;
}

// ---- The frame's present over SDL ------------------------------------------------

namespace {

void sdl_show(void* context, const uint32_t* pixels) {
  runner_present_redraw(static_cast<SDL_Renderer*>(context), pixels);
}

// The returned count numbers the trace rows and selects the snapshot.
uint64_t sdl_present(void* context) {
  runner_present_show(static_cast<SDL_Renderer*>(context));
  return runner_present_count();
}

// Whether the renderer's driver can switch vertical sync, and the state it
// was made with; probed once per renderer.
void vsync_probe(SDL_Renderer* renderer) {
  if (renderer == s_vsync_renderer) return;
  s_vsync_renderer = renderer;
  SDL_RendererInfo info = {};
  // The renderer's own flags tell whether sync is on now; whether it can be switched is read from
  // the driver entry of the same name below.
  s_vsync_on = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  s_vsync_supported = 0;
  for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n; ++i) {
    SDL_RendererInfo driver = {};
    if (SDL_GetRenderDriverInfo(i, &driver) == 0 && info.name && driver.name && strcmp(info.name, driver.name) == 0)
      s_vsync_supported = (driver.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }
}

void vsync_update(SDL_Renderer* renderer, int focused, int interpolating, int free_running) {
  vsync_probe(renderer);
  const int wanted = host_vsync_wanted(s_vsync_supported, focused, interpolating, free_running);
  // SDL is called only on a change. After a refusal the states still differ, so the next frame
  // that wants the same tries again.
  if (wanted == s_vsync_on) return;
  if (SDL_RenderSetVSync(renderer, wanted) == 0) s_vsync_on = wanted;  // a refusal keeps the old state
}

// Answers 0 for no window, an unknown display or a failed query, which host_interp_present_rate
// turns into the guest rate.
int display_refresh(SDL_Window* window) {
  SDL_DisplayMode mode = {};
  const int display = window ? SDL_GetWindowDisplayIndex(window) : -1;
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

}  // namespace

void runner_pace_present(SDL_Renderer* renderer, int free_running, uint32_t next_frame) {
  SDL_Window* window = renderer ? SDL_RenderGetWindow(renderer) : nullptr;
  const int focused = window && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
  const GameVideo* video = g_game_spec.video;
  const PresentDrawn* drawn = runner_present_drawn();
  const double rate = host_target_rate();
  const uint64_t frequency = host_pacing_frequency();
  const HostInterpGate gate = {g_app_config.presentation_rate,
                               free_running,
                               rate,
                               s_screen_height,
                               video && video->interp_frame ? 1 : 0,
                               drawn->menu_open,
                               drawn->frame_texture,
                               focused};
  const int interpolating = renderer && host_interp_applies(&gate);
  // Set before any present of this frame, so the switch already holds for the first one.
  if (renderer) vsync_update(renderer, focused, interpolating, free_running);

  if (free_running) {
    host_interp_reset();
    s_guest_pacer.started = 0;  // pacing resumes from the present time
    runner_present_show(renderer);
    return;
  }
  // Taken once per frame on both paths, so the guest pacer runs on unbroken when interpolation
  // starts or stops.
  const uint64_t deadline = frame_pacer_deadline(&s_guest_pacer, host_wait_counter());
  if (interpolating) {
    HostInterpFrame f = {};
    f.deadline = deadline;
    f.frequency = frequency;
    f.target_rate = rate;
    // The display is asked only for the setting that follows it.
    const int display = g_app_config.presentation_rate == -1 ? display_refresh(window) : 0;
    f.present_rate = host_interp_present_rate(g_app_config.presentation_rate, display, rate);
    f.interp_frame = video->interp_frame;
    f.native = drawn->pixels;
    f.width = drawn->width;
    f.height = drawn->height;
    f.stride = s_frame_stride;
    f.lut = s_color_lut_on ? &s_color_lut : nullptr;
    f.next_frame = next_frame;
    const HostPresentSink sink = {sdl_show, sdl_present, renderer};
    if (host_interp_present_frame(&f, &sink)) return;
  }
  // The plain wait, also when no interpolation buffer could be had.
  host_interp_reset();
  // A frame already past its deadline is shown at once.
  if (host_wait_counter() < deadline) genesis_host_wait_until(deadline, frequency);
  runner_present_show(renderer);
}
