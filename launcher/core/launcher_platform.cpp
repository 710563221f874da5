// The launcher's window: the sizing rules, opening the own OpenGL window,
// attaching to a host's renderer, the metrics, presenting, closing and the
// icon.
//
// Sections: switches and sizing rules; metrics; own window; attach; present,
// close and icon.
#include "launcher/core/launcher_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/core/launcher_platform_internal.h"
#include "launcher/core/launcher_services.h"
#include "platform/process.h"

namespace {

// Decides whether closing the own window, or failing to open it after SDL_Init, also shuts SDL
// down. An attached close does not consult it.
bool s_quit_sdl = true;

// A variable set to an empty string counts as unset.
const char* env_text(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] ? v : nullptr;
}

// The outputs stay untouched when the switch is unset or malformed, so callers set them to zero
// beforehand.
bool forced_bounds(int* w, int* h) { return launcher_platform_parse_bounds(env_text("REZ_FORCE_USABLE_BOUNDS"), w, h); }

float forced_scale() { return launcher_platform_parse_scale(env_text("REZ_FORCE_SCALE")); }

void shut_sdl_down() {
  // SDL frees the controllers it has open; the slots must not keep them.
  launcher_input_shutdown();
  SDL_Quit();
}

}  // namespace

// ---- switches and sizing rules ------------------------------------------------

bool launcher_platform_parse_bounds(const char* text, int* w, int* h) {
  // "1280x720" gives 1280 and 720. "1280x" or a zero side is refused before either output is
  // written.
  int bw = 0, bh = 0;
  if (!text || !text[0] || std::sscanf(text, "%dx%d", &bw, &bh) != 2 || bw <= 0 || bh <= 0) return false;
  *w = bw;
  *h = bh;
  return true;
}

float launcher_platform_parse_scale(const char* text) {
  if (!text || !text[0]) return 0.0f;
  const double v = std::strtod(text, nullptr);
  // Zero stands for "not forced". "1.5" gives 1.5, while "1", "5" and text that is no number all
  // give zero.
  return v > 1.0 && v <= 4.0 ? float(v) : 0.0f;
}

// The first pass runs before the window exists, so neither its borders nor its ratio are known. A
// request of 1280 x 960 on a usable 1024 x 768 leaves 960 x 704; the factor is 704 / 960, and the
// result is 939 x 704.
LauncherSize launcher_platform_first_size(int req_w, int req_h, int usable_w, int usable_h) {
  const LauncherSize requested = {req_w, req_h};
  if (usable_w <= 0 || usable_h <= 0) return requested;
  const int avail_w = usable_w - 64, avail_h = usable_h - 64;
  if (avail_w <= 0 || avail_h <= 0 || (req_w <= avail_w && req_h <= avail_h)) return requested;
  const double f = std::min(double(avail_w) / req_w, double(avail_h) / req_h);
  int w = req_w, h = req_h;
  if (f < 1.0) {
    // Rounded: the limiting side must come out at exactly the available size.
    w = int(std::lround(req_w * f));
    h = int(std::lround(req_h * f));
  }
  // The floor of 820 x 600 applies per side and only where it fits, so the shape may give way. A
  // request of 1280 x 1600 with 1302 x 704 available scales to 563 x 704 and comes out as 820 x
  // 704.
  w = (w < 820 && avail_w >= 820) ? 820 : std::min(w, avail_w);
  h = (h < 600 && avail_h >= 600) ? 600 : std::min(h, avail_h);
  // A very narrow or flat request can round to zero on a display too small for the floor; the
  // requested side is used then.
  if (w == 0) w = req_w;
  if (h == 0) h = req_h;
  return {w, h};
}

LauncherSecondSize launcher_platform_second_size(int target_w, int target_h, float ratio, int area_w, int area_h,
                                                 const LauncherBorders& b) {
  // The margin is truncated per edge and then doubled, so a ratio of 1.5 takes 48 from each
  // dimension.
  const int margin = 2 * int(16.0f * ratio);
  const int avail_w = area_w - b.left - b.right - margin;
  const int avail_h = area_h - b.top - b.bottom - margin;
  if (avail_w <= 0 || avail_h <= 0 || (target_w <= avail_w && target_h <= avail_h)) return {target_w, target_h, false};
  // Each side is cut on its own, without keeping the shape, because the caller is also told to
  // maximise. A target of 1920 x 1080 at ratio 1.5 in an area of 1920 x 1040 with a top border of
  // 30 becomes 1872 x 962.
  return {std::min(target_w, avail_w), std::min(target_h, avail_h), true};
}

int launcher_platform_centre(int origin, int area_extent, int window_extent, int lead, int trail) {
  // The position is that of the client area, so the leading border is added back. With an area of
  // 1920, a window of 1280 and borders of 8 on both sides this gives 8 + 312 = 320.
  const int at = origin + lead + (area_extent - window_extent - lead - trail) / 2;
  // A window larger than its area would be centred off the leading edge; it is held there so that
  // its title bar or left border stays in view.
  return std::max(at, origin + lead);
}

LauncherRect launcher_platform_grown_rect(const LauncherRect& window, int need_w, int need_h, const LauncherRect& area,
                                          const LauncherBorders& b) {
  LauncherRect r = window;
  // An empty area means the display's bounds are unknown, and the growth is then unlimited and the
  // position kept.
  const bool limited = area.w > 0 && area.h > 0;
  const int room_w = limited ? area.w - b.left - b.right : need_w;
  const int room_h = limited ? area.h - b.top - b.bottom : need_h;
  // The outer maximum means the window never shrinks, even when it is already larger than the
  // room.
  r.w = std::max(window.w, std::min(need_w, room_w));
  r.h = std::max(window.h, std::min(need_h, room_h));
  if (limited) {
    // The window moves back only as far as its far edge requires: at x 1000, grown to 1200 wide in
    // an area of 1920 without borders, it goes to 720. The outer maximum lets the left and top
    // edges win when both can't fit.
    r.x = std::max(std::min(r.x, area.x + area.w - b.right - r.w), area.x + b.left);
    r.y = std::max(std::min(r.y, area.y + area.h - b.bottom - r.h), area.y + b.top);
  }
  return r;
}

// ---- metrics ------------------------------------------------------------------

LauncherMetrics launcher_platform_metrics(int window_w, int window_h, int drawable_w, int drawable_h, float dpi,
                                          float forced) {
  // A drawable of 2560 behind a window of 1280 gives 2; sizes below one fall back to 1 and avoid a
  // division by zero.
  float scale = (window_w < 1 || drawable_w < 1) ? 1.0f : float(drawable_w) / float(window_w);
  // No high-DPI drawable: the display's own density may still ask for more.
  if (scale <= 1.001f && dpi > 0.0f) scale = std::max(scale, dpi / 96.0f);
  if (forced > 0.0f) scale = forced;
  LauncherMetrics m = {window_w, window_h, scale, 1.0f};
  // When the drawable is larger than the window, window units already serve as logical units and
  // stay as they are. When both are equal, the logical size has to be derived: 1920 wide at 144
  // dpi gives scale 1.5, logical width 1280 and ratio 1.5. A forced scale takes this path in
  // either case.
  if (window_w > 0 && scale > 1.0f && (window_w == drawable_w || forced > 0.0f)) {
    m.logical_w = int(float(drawable_w) / scale);
    m.logical_h = int(float(drawable_h) / scale);
    if (m.logical_w >= 1) m.ratio = float(window_w) / float(m.logical_w);
  }
  return m;
}

void launcher_platform_refresh_metrics(LauncherPlatform* p) {
  if (!p || !p->window) return;
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(p->window, &ww, &wh);
  // An attached window is measured through the host's renderer, the own window through its OpenGL
  // drawable.
  if (p->renderer)
    SDL_GetRendererOutputSize(p->renderer, &dw, &dh);
  else
    SDL_GL_GetDrawableSize(p->window, &dw, &dh);
  float hdpi = 0.0f;
  // A density of zero makes launcher_platform_metrics ignore it, so a failed query leaves the
  // scale to the drawable alone.
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(p->window), nullptr, &hdpi, nullptr) != 0) hdpi = 0.0f;
  const LauncherMetrics m = launcher_platform_metrics(ww, wh, dw, dh, hdpi, forced_scale());
  p->drawable_width = dw;
  p->drawable_height = dh;
  p->ui_scale = m.scale;
  p->window_ratio = m.ratio;
  p->logical_width = m.logical_w;
  p->logical_height = m.logical_h;
}

// ---- own window ---------------------------------------------------------------

namespace {

// The second sizing pass, once the window exists and its ratio is known.
void size_to_display(LauncherPlatform* p, int req_w, int req_h) {
  // Needs metrics refreshed after the window was created. The request is in logical units and the
  // ratio turns it into window units: 1280 at ratio 1.5 asks for 1920.
  const float r = p->window_ratio > 0.0f ? p->window_ratio : 1.0f;
  const int target_w = int(float(req_w) * r), target_h = int(float(req_h) * r);
  SDL_Rect area = {0, 0, 0, 0};
  bool have_area = forced_bounds(&area.w, &area.h);
  if (!have_area) {
    have_area =
        SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(p->window), &area) == 0 && area.w > 0 && area.h > 0;
  }
  if (!have_area) {
    // With no known area there is nothing to fit to, so the first size stands unless the ratio
    // shows it was in the wrong units.
    if (r != 1.0f) {
      SDL_SetWindowSize(p->window, target_w, target_h);
      SDL_SetWindowPosition(p->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      launcher_platform_refresh_metrics(p);
    }
    return;
  }
  LauncherBorders b = {0, 0, 0, 0};
  // SDL can't report borders on every system; they count as zero then.
  if (SDL_GetWindowBordersSize(p->window, &b.top, &b.left, &b.bottom, &b.right) != 0) b = {0, 0, 0, 0};
  const LauncherSecondSize s = launcher_platform_second_size(target_w, target_h, r, area.w, area.h, b);
  SDL_SetWindowSize(p->window, s.w, s.h);
  if (s.maximise) SDL_MaximizeWindow(p->window);
  // The size is read back because maximising or the window manager may have changed what was asked
  // for, and centring needs the real extent.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(p->window, &ww, &wh);
  SDL_SetWindowPosition(p->window, launcher_platform_centre(area.x, area.w, ww, b.left, b.right),
                        launcher_platform_centre(area.y, area.h, wh, b.top, b.bottom));
  // Resizing or moving may have changed the drawable or the display, so the earlier metrics no
  // longer hold.
  launcher_platform_refresh_metrics(p);
}

}  // namespace

// After a failure in SDL the struct holds no window or context, so a later launcher_platform_close
// merely resets it.
bool launcher_platform_open(LauncherPlatform* p, const char* title, int width, int height) {
  if (!p) return false;
  *p = LauncherPlatform{};
  launcher_boot_timing_mark("fui:platform_open:begin");

  // This call and the hints belong before SDL_Init, which reads several of them while its
  // subsystems start. The hints at SDL_HINT_DEFAULT yield to a value from the environment or one
  // set at a higher priority.
  SDL_SetMainReady();
  SDL_SetHint("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2");
  SDL_SetHint("SDL_WINDOWS_DPI_SCALING", "0");
  SDL_SetHintWithPriority("SDL_JOYSTICK_HIDAPI_PS5", "1", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority("SDL_JOYSTICK_HIDAPI_PS5_RUMBLE", "1", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority("SDL_GAMECONTROLLER_USE_BUTTON_LABELS", "0", SDL_HINT_DEFAULT);

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
    std::fprintf(stderr, "[launcher] SDL_Init failed: %s\n", SDL_GetError());
    return false;
  }
  // A stop request closes the window as a close does; the host tells them apart.
  platform_stop_requests_catch();
  SDL_version v;
  SDL_GetVersion(&v);
  std::fprintf(stderr, "[launcher] SDL runtime %u.%u.%u (%s)\n", unsigned(v.major), unsigned(v.minor),
               unsigned(v.patch), SDL_GetRevision());

  // SDL uses these when it creates the window and the context, so setting them later would have no
  // effect on either.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

  const bool sized = width > 0 && height > 0;
  // A width or height of zero or less becomes 1 and skips both sizing passes, since sized is
  // false.
  LauncherSize size = {std::max(width, 1), std::max(height, 1)};
  if (sized) {
    int uw = 0, uh = 0;
    // No window exists yet to name its display, so the first one is asked. If that fails, both
    // values stay zero and the request passes unchanged.
    if (!forced_bounds(&uw, &uh)) {
      SDL_Rect r;
      if (SDL_GetDisplayUsableBounds(0, &r) == 0) {
        uw = r.w;
        uh = r.h;
      }
    }
    size = launcher_platform_first_size(width, height, uw, uh);
  }
  const float scale = forced_scale();
  // A forced scale replaces the fitted size: 1280 x 720 at 1.5 opens at 1920 x 1080. When the size
  // was given, size_to_display still limits it to the display.
  if (scale > 0.0f) size = {int(float(std::max(width, 1)) * scale), int(float(std::max(height, 1)) * scale)};

  // Hiding needs a non-empty script as well; REZ_TEST_HIDDEN counts as set even when empty.
  const bool hidden = env_text("REZ_SCRIPT") && std::getenv("REZ_TEST_HIDDEN");
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (hidden) flags |= SDL_WINDOW_HIDDEN;
  p->window = SDL_CreateWindow(title && title[0] ? title : "Launcher", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.w, size.h, flags);
  if (!p->window) {
    std::fprintf(stderr, "[launcher] SDL_CreateWindow failed: %s\n", SDL_GetError());
    if (s_quit_sdl) shut_sdl_down();
    return false;
  }
  p->gl_context = SDL_GL_CreateContext(p->window);
  if (!p->gl_context) {
    std::fprintf(stderr, "[launcher] SDL_GL_CreateContext failed: %s\n", SDL_GetError());
    SDL_DestroyWindow(p->window);
    p->window = nullptr;
    if (s_quit_sdl) shut_sdl_down();
    return false;
  }
  // The swap interval applies to the current context, so the context is made current first. An
  // interval of 1 asks for vertical sync, and a refusal is ignored.
  SDL_GL_MakeCurrent(p->window, p->gl_context);
  SDL_GL_SetSwapInterval(1);
  if (!hidden) SDL_RaiseWindow(p->window);
  launcher_platform_refresh_metrics(p);
  // The refresh just before supplies the ratio that this second pass works with.
  if (sized) size_to_display(p, width, height);

  launcher_boot_timing_mark("fui:platform_open:window+gl_ready");
  return true;
}

// ---- attach -------------------------------------------------------------------

bool launcher_platform_attach_sdl2(LauncherPlatform* p, SDL_Window* window, SDL_Renderer* renderer) {
  // The renderer must be the one SDL has for this window. A refusal comes before the struct is
  // reset, so its contents stay as they were.
  if (!p || !window || !renderer || SDL_GetRenderer(window) != renderer) return false;
  *p = LauncherPlatform{};
  p->window = window;
  p->renderer = renderer;
  p->attached = true;

  // Everything is read before the first change below, which would overwrite it; restore_host sets
  // it back at close.
  p->saved_target = SDL_GetRenderTarget(renderer);
  SDL_RenderGetViewport(renderer, &p->saved_viewport);
  SDL_RenderGetClipRect(renderer, &p->saved_clip);
  SDL_RenderGetScale(renderer, &p->saved_scale_x, &p->saved_scale_y);
  SDL_RenderGetLogicalSize(renderer, &p->saved_logical_w, &p->saved_logical_h);
  // Kept apart from the rectangle, because an empty rectangle alone doesn't tell whether clipping
  // was on.
  p->saved_clip_enabled = SDL_RenderIsClipEnabled(renderer);
  p->saved_integer_scale = SDL_RenderGetIntegerScale(renderer);
  SDL_GetRenderDrawColor(renderer, &p->saved_color[0], &p->saved_color[1], &p->saved_color[2], &p->saved_color[3]);
  SDL_GetRenderDrawBlendMode(renderer, &p->saved_blend);

  // Drawing now goes to the window itself, one unit to one pixel, over its whole surface. The
  // metrics are taken after this, since SDL reports a render target's size while one is set.
  SDL_SetRenderTarget(renderer, nullptr);
  SDL_RenderSetLogicalSize(renderer, 0, 0);
  SDL_RenderSetIntegerScale(renderer, SDL_FALSE);
  SDL_RenderSetScale(renderer, 1.0f, 1.0f);
  SDL_RenderSetViewport(renderer, nullptr);
  SDL_RenderSetClipRect(renderer, nullptr);
  launcher_platform_refresh_metrics(p);
  return true;
}

// True means a new size was requested in this call, not that the window has reached it.
bool launcher_platform_grow_attached(LauncherPlatform* p, float min_w, float min_h) {
  if (!p || !p->attached || !p->window || min_w <= 0.0f || min_h <= 0.0f) return false;
  if (SDL_GetWindowFlags(p->window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))
    return false;
  const float r = p->window_ratio > 0.0f ? p->window_ratio : 1.0f;
  // Rounded up, so the window never ends a fraction short: 901 at ratio 1.25 is 1126.25 and asks
  // for 1127.
  const int need_w = int(std::ceil(min_w * r)), need_h = int(std::ceil(min_h * r));
  LauncherRect now = {0, 0, 0, 0};
  SDL_GetWindowPosition(p->window, &now.x, &now.y);
  SDL_GetWindowSize(p->window, &now.w, &now.h);
  if (now.w >= need_w && now.h >= need_h) return false;
  // Asked already: the window manager may take a few frames to answer.
  if (p->grown && p->grow_w == need_w && p->grow_h == need_h) return false;
  LauncherRect area = {0, 0, 0, 0};
  // If neither source gives bounds, the area stays empty and the growth is unlimited.
  if (!forced_bounds(&area.w, &area.h)) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(p->window), &usable) == 0)
      area = {usable.x, usable.y, usable.w, usable.h};
  }
  LauncherBorders b = {0, 0, 0, 0};
  if (SDL_GetWindowBordersSize(p->window, &b.top, &b.left, &b.bottom, &b.right) != 0) b = {0, 0, 0, 0};
  const LauncherRect to = launcher_platform_grown_rect(now, need_w, need_h, area, b);
  // Saved on the first growth only; a second one would otherwise record the grown window as the
  // host's own size.
  if (!p->grown) {
    p->grown_from = {now.x, now.y, now.w, now.h};
    SDL_GetWindowMinimumSize(p->window, &p->grown_from_min_w, &p->grown_from_min_h);
  }
  p->grown = true;
  // The wanted size is stored, not the size granted. When the display limits the growth, the same
  // request is then recognised next time instead of being sent again every frame.
  p->grow_w = need_w;
  p->grow_h = need_h;
  // The raised minimum keeps the user from shrinking the window below what was granted;
  // launcher_platform_close puts the old one back.
  SDL_SetWindowMinimumSize(p->window, to.w, to.h);
  if (to.w != now.w || to.h != now.h) SDL_SetWindowSize(p->window, to.w, to.h);
  if (to.x != now.x || to.y != now.y) SDL_SetWindowPosition(p->window, to.x, to.y);
  launcher_platform_refresh_metrics(p);
  return true;
}

// ---- present, close and icon --------------------------------------------------

void launcher_platform_present(LauncherPlatform* p) {
  if (!p) return;
  // Only an attached platform has a renderer; the own window swaps its OpenGL buffers instead.
  if (p->renderer)
    SDL_RenderPresent(p->renderer);
  else if (p->window)
    SDL_GL_SwapWindow(p->window);
}

namespace {

// The host's renderer as it was. The logical size and the integer-scale flag
// make SDL recompute the viewport and scale, so those two go first and the
// saved viewport and scale are set again only where they differ.
void restore_host(const LauncherPlatform* p) {
  SDL_Renderer* r = p->renderer;
  // The target comes first because viewport, clip and scale apply to the target in use.
  SDL_SetRenderTarget(r, p->saved_target);
  SDL_RenderSetLogicalSize(r, p->saved_logical_w, p->saved_logical_h);
  SDL_RenderSetIntegerScale(r, p->saved_integer_scale);
  float sx = 0.0f, sy = 0.0f;
  SDL_RenderGetScale(r, &sx, &sy);
  if (sx != p->saved_scale_x || sy != p->saved_scale_y) SDL_RenderSetScale(r, p->saved_scale_x, p->saved_scale_y);
  SDL_Rect vp;
  SDL_RenderGetViewport(r, &vp);
  if (!SDL_RectEquals(&vp, &p->saved_viewport)) SDL_RenderSetViewport(r, &p->saved_viewport);
  // A null rectangle turns clipping off, which the saved rectangle could not express.
  SDL_RenderSetClipRect(r, p->saved_clip_enabled ? &p->saved_clip : nullptr);
  SDL_SetRenderDrawColor(r, p->saved_color[0], p->saved_color[1], p->saved_color[2], p->saved_color[3]);
  SDL_SetRenderDrawBlendMode(r, p->saved_blend);
}

}  // namespace

// An attached window and renderer belong to the host: their state is put back but neither is
// destroyed. The final reset makes a second close harmless.
void launcher_platform_close(LauncherPlatform* p) {
  if (!p) return;
  if (p->attached) {
    // The host's window size first: the renderer's logical size is fitted to it.
    if (p->grown) {
      // SDL takes no least size below 1 x 1, which is none.
      SDL_SetWindowMinimumSize(p->window, std::max(p->grown_from_min_w, 1), std::max(p->grown_from_min_h, 1));
      // The minimum has to be lowered before this, or it would hold the window at its grown size.
      SDL_SetWindowSize(p->window, p->grown_from.w, p->grown_from.h);
      SDL_SetWindowPosition(p->window, p->grown_from.x, p->grown_from.y);
    }
    if (p->renderer) restore_host(p);
  } else if (p->window) {
    // The context goes before the window it was made for, and SDL itself last.
    if (p->gl_context) SDL_GL_DeleteContext(p->gl_context);
    SDL_DestroyWindow(p->window);
    // SDL may keep running, and the OpenGL attributes set at opening would then carry over to the
    // next window created in this process.
    SDL_GL_ResetAttributes();
    if (s_quit_sdl) shut_sdl_down();
  }
  *p = LauncherPlatform{};
}

// The setting holds for the whole process and for later opens too, not for one platform.
void launcher_platform_set_quit_sdl(bool quit) { s_quit_sdl = quit; }

void launcher_platform_set_icon(LauncherPlatform* p, const char* path) {
  if (!p || !p->window || !path || !path[0]) return;
  int w = 0, h = 0;
  unsigned char* pixels = launcher_image_load_rgba(path, &w, &h);
  // An image that can't be loaded leaves the present icon in place.
  if (!pixels) return;
  // The surface borrows the pixels instead of copying them, so they are released only after it.
  // The masks read red from the lowest byte, which fits RGBA byte order on a little-endian
  // machine.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceFrom(pixels, w, h, 32, 4 * w, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u);
  if (s) {
    SDL_SetWindowIcon(p->window, s);
    SDL_FreeSurface(s);
  }
  launcher_image_free(pixels);
}
