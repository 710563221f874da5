// The present readback of TestcartAOT_wide, TestcartAOT_columns and
// testcart_fixture: linked
// with --wrap=SDL_RenderPresent, so every present of the runner comes here
// first. With VASK_FAKE_READBACK naming a file, present number
// VASK_FAKE_READBACK_AT (1-based, default 60) writes, before it is
// presented, what the renderer drew (SDL_RenderReadPixels over the whole
// output) and the raw frame of the frame buffer:
//
//   "shown %d %d\n" then width x height ARGB words (host order)
//   "raw %d %d\n"   then s_screen_width x s_screen_height ARGB words
//
// The file is written to a temporary name and renamed, so a reader never sees
// half of it.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/host/runner_present.h"

extern "C" void __real_SDL_RenderPresent(SDL_Renderer* renderer);

namespace {

void write_readback(SDL_Renderer* renderer, const char* path) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
  // The whole output, past the logical area's viewport.
  int lw = 0, lh = 0;
  SDL_RenderGetLogicalSize(renderer, &lw, &lh);
  const SDL_bool integer = SDL_RenderGetIntegerScale(renderer);
  SDL_RenderSetLogicalSize(renderer, 0, 0);
  SDL_RenderSetViewport(renderer, nullptr);
  std::vector<uint32_t> shown(size_t(w) * size_t(h));
  const int read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), w * 4);
  if (lw > 0 && lh > 0) {
    SDL_RenderSetIntegerScale(renderer, integer);
    SDL_RenderSetLogicalSize(renderer, lw, lh);
  }
  if (read != 0) {
    fprintf(stderr, "[readback] failed: %s\n", SDL_GetError());
    return;
  }
  const std::string temporary = std::string(path) + ".part";
  FILE* f = fopen(temporary.c_str(), "wb");
  if (!f) return;
  fprintf(f, "shown %d %d\n", w, h);
  fwrite(shown.data(), 4, shown.size(), f);
  const int rw = s_screen_width, rh = s_screen_height;
  fprintf(f, "raw %d %d\n", rw, rh);
  for (int y = 0; y < rh; ++y) fwrite(s_framebuf + size_t(y) * size_t(s_frame_stride), 4, size_t(rw), f);
  fclose(f);
  rename(temporary.c_str(), path);
  fprintf(stderr, "[readback] wrote %s (%dx%d, raw %dx%d)\n", path, w, h, rw, rh);
}

}  // namespace

extern "C" void __wrap_SDL_RenderPresent(SDL_Renderer* renderer) {
  static const char* s_path = getenv("VASK_FAKE_READBACK");
  static const long s_at = getenv("VASK_FAKE_READBACK_AT") ? atol(getenv("VASK_FAKE_READBACK_AT")) : 60;
  static long s_count;
  if (s_path && ++s_count == s_at) write_readback(renderer, s_path);
  __real_SDL_RenderPresent(renderer);
}
