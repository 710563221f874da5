// hd_gpu_check: the end-to-end cartridge with the HD recorder on, each
// published frame drawn by the HD OpenGL renderer in a hidden window and read
// back against the machine's own native frame upscaled by nearest neighbour.
//
//   hd_gpu_check [--frames N] [--scales a,b,...] [ROM]
//
// Scales are taken in turn, one a frame (default 1,2,3,5). Prints one line a
// mismatching frame and a summary. Exit code: 0 when every drawn frame
// matched and frames were drawn, 1 otherwise, 2 for a bad option, 77 when
// there is no display or no OpenGL renderer (CTest counts that as skipped).
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/genesis_hd.h"
#include "runtime/machine/vdp_hd.h"
#include "tests/cart/e2e_cart.h"

namespace {

constexpr int kSkip = 77;

// Pixels of the picture that differ from the native frame upscaled.
uint64_t compare(const std::vector<uint32_t>& picture, int tw, int th, const uint32_t* native, int w, int h) {
  uint64_t mismatches = 0;
  for (int y = 0; y < th; ++y) {
    const uint32_t* src = native + (size_t)((int64_t)y * h / th) * E2E_FRAME_MAX_W;
    for (int x = 0; x < tw; ++x) mismatches += picture[(size_t)y * tw + x] != src[(int64_t)x * w / tw];
  }
  return mismatches;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 300;
  std::vector<int> scales = {1, 2, 3, 5};
  const char* rom = VASK_E2E_IMAGE;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--scales") && i + 1 < argc) {
      scales.clear();
      for (char* p = argv[++i]; *p;) {
        scales.push_back((int)std::strtol(p, &p, 10));
        if (*p == ',') ++p;
        else if (*p) break;
      }
    } else if (argv[i][0] != '-') {
      rom = argv[i];
    } else {
      fprintf(stderr, "usage: hd_gpu_check [--frames N] [--scales a,b,...] [ROM]\n");
      return 2;
    }
  }
  if (frames <= 0 || scales.empty()) return 2;
  const char* display = getenv("DISPLAY");
  if (!display || !display[0]) {
    printf("[hd_gpu_check] no display: skipped\n");
    return kSkip;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    printf("[hd_gpu_check] no SDL video (%s): skipped\n", SDL_GetError());
    return kSkip;
  }
  SDL_Window* window = SDL_CreateWindow("hd_gpu_check", 0, 0, 320, 224, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
  SDL_Renderer* renderer = window ? genesis_hd_create_renderer(window, SDL_RENDERER_ACCELERATED, 2) : nullptr;
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 512, 480)
               : nullptr;
  GenesisHdGpu* gpu = texture ? genesis_hd_gpu_create(renderer, texture) : nullptr;
  if (!gpu) {
    printf("[hd_gpu_check] no HD renderer here (%s): skipped\n", SDL_GetError());
    return kSkip;
  }
  if (!e2e_start(rom)) return 1;
  gvdp_hd_enable(1);

  int drawn = 0, unpublished = 0, declined = 0, bad = 0, next_scale = 0;
  std::vector<uint32_t> picture;
  for (int n = 0; n < frames; ++n) {
    e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
    const HdRasterHeader* h = gvdp_hd_acquire();
    if (!h) {
      ++unpublished;
      continue;
    }
    const int scale = scales[(size_t)next_scale++ % scales.size()];
    if (!genesis_hd_gpu_render(gpu, h, scale, nullptr)) {
      ++declined;
      gvdp_hd_release(h);
      continue;
    }
    HdGpuMetrics m;
    genesis_hd_gpu_metrics(gpu, &m);
    const int tw = (int)m.target_width, th = (int)m.target_height;
    picture.assign((size_t)tw * th, 0);
    int w = 0, hgt = 0;
    const uint32_t* native = e2e_frame_argb(&w, &hgt);
    uint64_t mismatches = ~0ull;
    if (genesis_hd_gpu_readback(gpu, picture.data(), (size_t)tw * 4) && w == (int)h->width && hgt == (int)h->height)
      mismatches = compare(picture, tw, th, native, w, hgt);
    gvdp_hd_release(h);
    ++drawn;
    if (mismatches) {
      ++bad;
      printf("[hd_gpu_check] frame %llu scale %d %dx%d: %llu mismatching pixels\n",
             (unsigned long long)e2e_frame_number(), scale, tw, th, (unsigned long long)mismatches);
    }
    SDL_RenderPresent(renderer);
  }
  printf("[hd_gpu_check] frames=%d drawn=%d unpublished=%d declined=%d mismatching=%d\n", frames, drawn, unpublished,
         declined, bad);
  gvdp_hd_enable(0);
  genesis_hd_gpu_destroy(gpu);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return bad == 0 && declined == 0 && drawn > 0 ? 0 : 1;
}
