// The on-screen notice: its text and clock, the panel's pixels and its place
// on the window; the fast-forward marker; the area the runner's panels are
// laid out in.
#include "runtime/host/runner_notice.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/host/overlay_draw.h"

namespace {

// Holds one notice as text with a start time and turns it into pixels, a texture and a copy on the
// window only when it is drawn. runner_notice_show touches no renderer; draw_notice asks
// runner_notice_text whether the notice is still due, then paints, uploads and places it through
// runner_panel_area and runner_panel_place. The marker takes the same path, but is painted only
// when its texture is new. The textures belong to the renderer, so runner_notice_destroy_texture
// has to run while that still exists.
char s_text[RUNNER_NOTICE_CHARS + 1];
int s_failed;
uint64_t s_since_ms;
int s_showing;

SDL_Texture* s_texture;
uint32_t s_pixels[RUNNER_NOTICE_MAX_W * RUNNER_NOTICE_H];

const char kMarkerText[] = ">>";
constexpr int kMarkerW = 2 * RUNNER_NOTICE_ADVANCE + 2 * RUNNER_NOTICE_PAD_X;
int s_fast_forward;
SDL_Texture* s_marker_texture;
uint32_t s_marker_pixels[kMarkerW * RUNNER_NOTICE_H];

// The texture is made once at the largest panel size, 348 x 18, so texts of any length share it
// and only its left part is used. A failed creation leaves the pointer null, which makes the next
// call try again.
SDL_Texture* panel_texture(SDL_Renderer* renderer, SDL_Texture** texture) {
  if (!*texture) {
    *texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, RUNNER_NOTICE_MAX_W,
                                 RUNNER_NOTICE_H);
    if (*texture) SDL_SetTextureBlendMode(*texture, SDL_BLENDMODE_BLEND);
  }
  return *texture;
}

// The marker says why the game runs fast; drawn once into its texture.
void draw_marker(SDL_Renderer* renderer, const RunnerPanelArea& area) {
  SDL_Rect at;
  if (!runner_notice_marker_rect(area.w, area.h, &at)) return;
  // Read before panel_texture fills the pointer; afterwards a new texture could not be told from
  // an old one.
  const int fresh = s_marker_texture == nullptr;
  SDL_Texture* texture = panel_texture(renderer, &s_marker_texture);
  if (!texture) return;  // tried again at the next present
  const SDL_Rect part = {0, 0, kMarkerW, RUNNER_NOTICE_H};
  if (fresh) {
    runner_notice_paint(kMarkerText, 0, s_marker_pixels);
    SDL_UpdateTexture(texture, &part, s_marker_pixels, kMarkerW * 4);
  }
  const SDL_Rect dest = runner_panel_place(area, at);
  SDL_RenderCopy(renderer, texture, &part, &dest);
}

}  // namespace

void runner_notice_show(const char* text, int failed) {
  // text must not point into s_text, which is what runner_notice_text returns: snprintf may not
  // read from the buffer it writes.
  snprintf(s_text, sizeof s_text, "%s", text ? text : "");
  s_failed = failed != 0;
  s_since_ms = SDL_GetTicks64();
  // An empty text hides the notice that was showing.
  s_showing = s_text[0] != 0;
}

void runner_notice_showf(int failed, const char* format, ...) {
  // Formatted into a local buffer first, so the arguments may safely include the text of the
  // notice being replaced.
  char text[RUNNER_NOTICE_CHARS + 1];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  runner_notice_show(text, failed);
}

const char* runner_notice_text(uint64_t now_ms) {
  // The second test keeps the unsigned subtraction from wrapping when now_ms lies before the
  // start. A notice shown at 1000 is returned from 1000 to 2999 and is gone at 3000.
  if (!s_showing || now_ms < s_since_ms || now_ms - s_since_ms >= RUNNER_NOTICE_MS) return nullptr;
  return s_text;
}

int runner_notice_paint(const char* text, int failed, uint32_t* pixels) {
  const size_t length = text ? strnlen(text, RUNNER_NOTICE_CHARS) : 0;
  // "State 1 saved" has 13 characters: 13 * 6 + 2 * 6 = 90 pixels.
  const int w = int(length) * RUNNER_NOTICE_ADVANCE + 2 * RUNNER_NOTICE_PAD_X;
  const int h = RUNNER_NOTICE_H;
  // The fill covers the whole panel first, so nothing of the previous notice is left. Rows are
  // packed w pixels apart, so the upload has to use a pitch of w * 4 bytes.
  gen_ovl_fill_rect(pixels, w, h, 0, 0, w, h, RUNNER_NOTICE_FILL);
  gen_ovl_stroke_rect(pixels, w, h, 0, 0, w, h, failed ? RUNNER_NOTICE_FAILED : RUNNER_NOTICE_OK);
  // The glyphs' ink lies in columns 1-5: each one a column to the left, so
  // the line sits centred in its padding.
  for (size_t i = 0; i < length; ++i)
    gen_ovl_draw_char(pixels, w, h, RUNNER_NOTICE_PAD_X - 1 + int(i) * RUNNER_NOTICE_ADVANCE, RUNNER_NOTICE_PAD_Y,
                      text[i], RUNNER_NOTICE_INK, 1);
  return w;
}

int runner_notice_rect(int panel_width, int ref_width, int ref_height, SDL_Rect* out) {
  if (panel_width <= 0 || ref_width <= 24 || ref_height <= 24) return 0;
  int w = panel_width, h = RUNNER_NOTICE_H;
  if (w > ref_width - 16) {
    // The height is scaled before w is overwritten. A 348-wide panel in a 320-wide area becomes
    // 304 wide and 18 * 304 / 348 = 15 high, at x = 8.
    h = h * (ref_width - 16) / w;
    w = ref_width - 16;
  }
  if (out) *out = SDL_Rect{(ref_width - w) / 2, 8, w, h};
  return 1;
}

int runner_notice_marker_rect(int ref_width, int ref_height, SDL_Rect* out) {
  if (ref_width <= 40 || ref_height <= 40) return 0;
  // In an area of 320 x 240 the 24 x 18 marker lands at x = 288, y = 214.
  if (out) *out = SDL_Rect{ref_width - kMarkerW - 8, ref_height - RUNNER_NOTICE_H - 8, kMarkerW, RUNNER_NOTICE_H};
  return 1;
}

RunnerPanelArea runner_panel_area(SDL_Renderer* renderer, int picture_scale) {
  // Without a renderer the area stays 0 x 0, which the rect functions refuse, so nothing is
  // placed.
  RunnerPanelArea a = {0, 0, 1, 0, 0};
  if (!renderer) return a;
  SDL_RenderGetLogicalSize(renderer, &a.w, &a.h);
  if (a.w > 0 && a.h > 0) return a;
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer, &ow, &oh);
  a.k = picture_scale > 1 ? picture_scale : 1;
  // The division drops what does not fill a whole unit, and the offsets split that remainder: an
  // output of 1287 x 965 at scale 4 gives 321 x 241 units with x0 = 1 and y0 = 0.
  a.w = ow / a.k;
  a.h = oh / a.k;
  a.x0 = (ow - a.w * a.k) / 2;
  a.y0 = (oh - a.h * a.k) / 2;
  return a;
}

SDL_Rect runner_panel_place(const RunnerPanelArea& area, const SDL_Rect& rect) {
  return SDL_Rect{area.x0 + rect.x * area.k, area.y0 + rect.y * area.k, rect.w * area.k, rect.h * area.k};
}

void runner_notice_fast_forward(int on) { s_fast_forward = on != 0; }

namespace {

void draw_notice(SDL_Renderer* renderer, int picture_scale, int bottom) {
  if (!renderer) return;
  const RunnerPanelArea area = runner_panel_area(renderer, picture_scale);
  // Drawn before the notice is looked at, so the marker shows whether or not a notice does.
  if (s_fast_forward) draw_marker(renderer, area);
  const char* text = runner_notice_text(SDL_GetTicks64());
  if (!text || !panel_texture(renderer, &s_texture)) return;
  const int w = runner_notice_paint(text, s_failed, s_pixels);
  const SDL_Rect part = {0, 0, w, RUNNER_NOTICE_H};
  SDL_UpdateTexture(s_texture, &part, s_pixels, w * 4);
  SDL_Rect at;
  if (!runner_notice_rect(w, area.w, area.h, &at)) return;
  // Only y changes; the width, the shrinking and the centring stay those of the top position. An
  // 18-high panel in a 240-high area starts at 220.
  if (bottom) at.y = area.h - at.h - 2;
  const SDL_Rect dest = runner_panel_place(area, at);
  SDL_RenderCopy(renderer, s_texture, &part, &dest);
}

}  // namespace

void runner_notice_draw(SDL_Renderer* renderer, int picture_scale) { draw_notice(renderer, picture_scale, 0); }

void runner_notice_draw_at_bottom(SDL_Renderer* renderer, int picture_scale) {
  draw_notice(renderer, picture_scale, 1);
}

void runner_notice_destroy_texture(void) {
  if (s_texture) SDL_DestroyTexture(s_texture);
  if (s_marker_texture) SDL_DestroyTexture(s_marker_texture);
  // Cleared so that the next draw makes new textures; draw_marker also takes the null as its sign
  // to paint the marker again.
  s_texture = nullptr;
  s_marker_texture = nullptr;
}
