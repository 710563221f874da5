// The host's own cost per frame beyond the machine: 224 rows through the
// runner's row sinks (indexed, ARGB, and through a producer widening them to
// 398), the colour model over those rows, the frame's upload, draw and
// present with SDL's software renderer and (under Xvfb) its OpenGL renderer,
// the frame-input collection; and the end-to-end cartridge's machine frame
// through the runner's sinks beside the same frame through the headless
// host's own sink.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/host/game_video.h"
#include "runtime/host/host_frame_utils.h"
#include "runtime/host/host_run_internal.h"
#include "runtime/host/input_map.h"
#include "runtime/host/runner_present.h"
#include "runtime/host/sim_step.h"
#include "runtime/machine/machine.h"
#include "tests/cart/e2e_cart.h"

namespace {

enum : int { ROWS = 224, WIDTH = 320 };

// A busy row's colour indices and a palette of distinct colours.
struct RowSource {
  uint8_t indices[WIDTH];
  uint32_t palette[256];
  uint32_t argb[WIDTH];
  RowSource() {
    // The product wraps at 32 bits, and the shift, which binds tighter than the OR, clears the top
    // byte for the opaque alpha. Entry 1 becomes 0xFF9E3779.
    for (int i = 0; i < 256; ++i) palette[i] = 0xFF000000u | uint32_t(i * 0x9E3779B1u) >> 8;
    for (int x = 0; x < WIDTH; ++x) {
      // The cast keeps the low eight bits, so an index always lies within the 256-entry palette.
      // At x = 40, 280 ^ 5 is 285, stored as 29.
      indices[x] = uint8_t((x * 7) ^ (x >> 3));
      argb[x] = palette[indices[x]];
    }
  }
};
const RowSource s_row;

// Asks the predicate before handing over a row's indices and palette, so the cost of that question
// is part of the measured time. The rate counts 224 rows per iteration whatever the predicate
// answers.
void BM_RowSinksIndexed(benchmark::State& state) {
  s_video_frame = {};
  for (auto _ : state) {
    for (int row = 0; row < ROWS; ++row)
      if (s_direct_pixels.predicate(nullptr, row, WIDTH))
        s_direct_pixels.indexed(nullptr, row, s_row.indices, WIDTH, s_row.palette);
    benchmark::DoNotOptimize(s_framebuf[0]);
  }
  state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_RowSinksIndexed)->Unit(benchmark::kMicrosecond);

// Takes colours already looked up in the palette and skips the predicate, unlike the indexed
// benchmark.
void BM_RowSinksArgb(benchmark::State& state) {
  s_video_frame = {};
  for (auto _ : state) {
    for (int row = 0; row < ROWS; ++row) s_direct_pixels.argb(nullptr, row, s_row.argb, WIDTH);
    benchmark::DoNotOptimize(s_framebuf[0]);
  }
  state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_RowSinksArgb)->Unit(benchmark::kMicrosecond);

// A producer that centres the native row in 398 pixels, through the custom
// row path the VDP takes when a producer runs.
void centre_row(const GenesisVdp*, int, int native_w, uint32_t* out, int out_w, GameVideoRowFetch fetch,
                void* context, const GvdpCapturedRow*) {
  const uint32_t* native = fetch(context);
  // For 320 pixels in 398, left is 39: the first native pixel fills 0 to 38, the row is copied to
  // 39 to 358, and the last native pixel fills 359 to 397. An odd difference puts the extra pixel
  // on the right. out_w must not be below native_w, or left could go negative and the copy would
  // start before out.
  const int left = (out_w - native_w) / 2;
  for (int x = 0; x < left; ++x) out[x] = native[0];
  memcpy(out + left, native, size_t(native_w) * 4);
  for (int x = left + native_w; x < out_w; ++x) out[x] = native[native_w - 1];
}
// The row is already ARGB, so the fetch costs a pointer read and no conversion.
const uint32_t* fetch_row(NativeRow* nr) { return nr->argb; }

void BM_RowSinksProducer398(benchmark::State& state) {
  GameVideo table = {};
  table.scanline = centre_row;
  s_video_frame = {};
  s_video_frame.video = s_video_frame.producer = &table;
  s_video_frame.wide_width = s_video_frame.width_answer = 398;
  s_video_frame.wide = 1;
  NativeRow nr = {};
  // The cast drops const only to fit the field's type. s_row is a const object, so nothing may
  // write through this pointer; centre_row just reads from it.
  nr.argb = const_cast<uint32_t*>(s_row.argb);
  nr.argb_ready = 1;
  nr.count = WIDTH;
  for (auto _ : state) {
    for (int row = 0; row < ROWS; ++row) {
      if (s_custom_producer.decide(nullptr))
        s_custom_producer.presenter(nullptr, &g_machine.vdp, row, WIDTH, fetch_row, &nr, nullptr);
    }
    benchmark::DoNotOptimize(s_framebuf[0]);
  }
  // The frame state still points at the local table, so it is cleared before the function returns
  // and the pointers dangle.
  s_video_frame = {};
  state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_RowSinksProducer398)->Unit(benchmark::kMicrosecond);

void BM_ColourModelRows(benchmark::State& state) {
  ColorLut lut;
  color_lut_build(&lut, SCREEN_KIND_CRT, -1.0);
  // Rows start 512 pixels apart although 320 are filled: row 1 starts at pixel 512, row 223 at
  // 114176. The timed loop reads this buffer and writes to s_present_buf, so its input is the same
  // in each pass.
  for (int row = 0; row < ROWS; ++row) memcpy(s_framebuf + size_t(row) * 512, s_row.argb, sizeof s_row.argb);
  for (auto _ : state) {
    for (int row = 0; row < ROWS; ++row)
      present_color_row(&lut, s_framebuf + size_t(row) * 512, s_present_buf + size_t(row) * 512, WIDTH);
    benchmark::DoNotOptimize(s_present_buf[0]);
  }
  state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_ColourModelRows)->Unit(benchmark::kMicrosecond);

// ---- Upload, draw and present --------------------------------------------------

bool video_up(void) {
  // -1 means not tried yet; afterwards 0 or 1 keeps the outcome, so a failed start is not retried.
  static int up = -1;
  if (up < 0) {
    // With DISPLAY unset or empty, the dummy driver replaces any earlier choice. This has to
    // precede the SDL start, which is when the driver is picked.
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0]) setenv("SDL_VIDEODRIVER", "dummy", 1);
    up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  return up == 1;
}

// A 640 x 480 window (the default 4:3 window) with the named renderer, no
// vertical sync; the frame presented each iteration (its colour model on
// with a non-zero range).
void present_frames(benchmark::State& state, const char* driver) {
  if (!video_up()) {
    state.SkipWithError("no SDL video");
    return;
  }
  const int gl = strcmp(driver, "opengl") == 0;
  if (gl && strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) {
    state.SkipWithError("OpenGL needs a display (run under xvfb-run)");
    return;
  }
  SDL_Window* window = SDL_CreateWindow("host_bench", 0, 0, 640, 480, SDL_WINDOW_SHOWN | (gl ? SDL_WINDOW_OPENGL : 0));
  // SDL reads this hint while creating a renderer, so it is set just before that call and reset
  // right after, leaving later renderers unaffected.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, gl ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE)
                                  : nullptr;
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  // A failed window gives a null renderer, and that a null texture, so the single test below
  // covers all three steps.
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 512, 480) : nullptr;
  if (!texture) {
    state.SkipWithError(SDL_GetError());
  } else {
    runner_present_attach(renderer, texture);
    s_video_frame = {};
    s_screen_width = WIDTH;
    s_screen_height = ROWS;
    for (int row = 0; row < ROWS; ++row) memcpy(s_framebuf + size_t(row) * 512, s_row.argb, sizeof s_row.argb);
    // Argument 0 presents with the colour model off and a raw table, argument 1 with it on and the
    // CRT table. The table is built before timing starts.
    s_color_lut_on = state.range(0);
    color_lut_build(&s_color_lut, s_color_lut_on ? SCREEN_KIND_CRT : SCREEN_KIND_RAW, -1.0);
    for (auto _ : state) {
      runner_present_frame(renderer, texture, nullptr);
      runner_present_show(renderer);
    }
    // The flag is global, so it is switched off again for whatever runs next.
    s_color_lut_on = 0;
    state.SetItemsProcessed(state.iterations());
  }
  // Reached after a failure too, hence the null checks. The texture goes before its renderer,
  // because destroying an SDL renderer also frees its textures and a later destroy would act on a
  // freed one.
  runner_present_shutdown();
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
}

void BM_PresentSoftware(benchmark::State& state) { present_frames(state, "software"); }
BENCHMARK(BM_PresentSoftware)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
void BM_PresentOpenGL(benchmark::State& state) { present_frames(state, "opengl"); }
BENCHMARK(BM_PresentOpenGL)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CollectInput(benchmark::State& state) {
  if (!video_up()) {
    state.SkipWithError("no SDL video");
    return;
  }
  SimInput input;
  for (auto _ : state) {
    collect_sim_input(&input);
    benchmark::DoNotOptimize(input);
  }
}
BENCHMARK(BM_CollectInput);

// ---- The machine frame, through either host's sinks ------------------------------

bool cart_started(void) {
  static int started = -1;
  if (started < 0) {
    // A successful start is followed by scripted frames until number 60, outside any timed loop.
    // Both frame benchmarks share this one machine, so the second continues from the state in
    // which the first left it.
    started = e2e_start(VASK_E2E_IMAGE);
    while (started == 1 && e2e_frame_number() < 60) e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
  }
  return started == 1;
}

void BM_CartFrameHeadlessSink(benchmark::State& state) {
  if (!cart_started()) {
    state.SkipWithError("cartridge did not start");
    return;
  }
  // The pad value stays 0 here, whereas the warm-up follows the pad script.
  for (auto _ : state) e2e_run_frame(0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CartFrameHeadlessSink)->Unit(benchmark::kMicrosecond);

void BM_CartFrameRunnerSinks(benchmark::State& state) {
  if (!cart_started()) {
    state.SkipWithError("cartridge did not start");
    return;
  }
  const SimStepHooks hooks = {widescreen_pre_raster, genesis_indexed_sink_adapter, &s_direct_pixels, nullptr,
                              nullptr,               &s_custom_producer};
  // Clears the frame state that earlier benchmarks may have changed, before the hooks pass the
  // runner's direct sinks and custom producer to the step.
  s_video_frame = {};
  for (auto _ : state) genesis_sim_step(nullptr, nullptr, &hooks);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CartFrameRunnerSinks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
