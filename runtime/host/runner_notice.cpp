// The on-screen notice: its text and clock, the panel's pixels and its place
// on the window.
#include "runtime/host/runner_notice.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/host/overlay_draw.h"

namespace {

char s_text[RUNNER_NOTICE_CHARS + 1];
int s_failed;
uint64_t s_since_ms;
int s_showing;

SDL_Texture* s_texture;
uint32_t s_pixels[RUNNER_NOTICE_MAX_W * RUNNER_NOTICE_H];

}  // namespace

void runner_notice_show(const char* text, int failed) {
  snprintf(s_text, sizeof s_text, "%s", text ? text : "");
  s_failed = failed != 0;
  s_since_ms = SDL_GetTicks64();
  s_showing = s_text[0] != 0;
}

void runner_notice_showf(int failed, const char* format, ...) {
  char text[RUNNER_NOTICE_CHARS + 1];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  runner_notice_show(text, failed);
}

const char* runner_notice_text(uint64_t now_ms) {
  if (!s_showing || now_ms < s_since_ms || now_ms - s_since_ms >= RUNNER_NOTICE_MS) return nullptr;
  return s_text;
}

int runner_notice_paint(const char* text, int failed, uint32_t* pixels) {
  const size_t length = text ? strnlen(text, RUNNER_NOTICE_CHARS) : 0;
  const int w = int(length) * RUNNER_NOTICE_ADVANCE + 2 * RUNNER_NOTICE_PAD_X;
  const int h = RUNNER_NOTICE_H;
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
    h = h * (ref_width - 16) / w;
    w = ref_width - 16;
  }
  if (out) *out = SDL_Rect{(ref_width - w) / 2, 8, w, h};
  return 1;
}

void runner_notice_draw(SDL_Renderer* renderer) {
  const char* text = runner_notice_text(SDL_GetTicks64());
  if (!renderer || !text) return;
  if (!s_texture) {
    s_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  RUNNER_NOTICE_MAX_W, RUNNER_NOTICE_H);
    if (!s_texture) return;  // tried again at the next present
    SDL_SetTextureBlendMode(s_texture, SDL_BLENDMODE_BLEND);
  }
  const int w = runner_notice_paint(text, s_failed, s_pixels);
  const SDL_Rect part = {0, 0, w, RUNNER_NOTICE_H};
  SDL_UpdateTexture(s_texture, &part, s_pixels, w * 4);
  int rw = 0, rh = 0;
  SDL_RenderGetLogicalSize(renderer, &rw, &rh);
  if (rw <= 0 || rh <= 0) SDL_GetRendererOutputSize(renderer, &rw, &rh);
  SDL_Rect dest;
  if (runner_notice_rect(w, rw, rh, &dest)) SDL_RenderCopy(renderer, s_texture, &part, &dest);
}

void runner_notice_destroy_texture(void) {
  if (s_texture) SDL_DestroyTexture(s_texture);
  s_texture = nullptr;
}
