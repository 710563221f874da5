// TestcartAOT_wide's video table: a wide view over a VaskViewport (starting
// at "stage", 398 wide), a producer that widens each native row by
// repeating its edge columns, an overlay marker, an integer canvas whose rows
// outside the picture are filled, a frame tally and an in-between frame
// entry that always lets the runner show the normal frame.
//
// The marker: an 8 x 8 square of kWideMarker at x = 8 .. 15 of output rows
// 8 .. 15, drawn into every output row of those lines, wide or native. The
// canvas rows above and below the picture: kWideCanvasFill. At exit:
// "[testcart-wide] frames=%u width=%d height=%d top=%d rows=%d" with the
// last frame_complete's arguments.
#include <cstdio>
#include <cstdlib>

#include "runtime/host/game_video.h"
#include "runtime/host/runner_present.h"
#include "tests/cart/testcart_wide.h"

namespace {

VaskViewport s_view = {1, 398, 0};

int configure(const char* mode) { return vask_viewport_configure(&s_view, mode); }
int enabled(void) { return s_view.enabled; }
int width(int window_w, int window_h, int, int native_h) {
  return vask_viewport_width(&s_view, window_w, window_h, native_h);
}

// The native row centred, its first and last pixels repeated outwards.
void scanline(const GenesisVdp*, int, int native_w, uint32_t* out, int out_w, GameVideoRowFetch fetch, void* context,
              const GvdpCapturedRow*) {
  const uint32_t* native = fetch(context);
  const int left = (out_w - native_w) / 2;
  for (int x = 0; x < out_w; ++x) {
    const int from = x < left ? 0 : x - left >= native_w ? native_w - 1 : x - left;
    out[x] = native[from];
  }
}

void overlay(const GenesisVdp*, int line, uint32_t* row, int row_width) {
  if (line < kWideMarkerY || line >= kWideMarkerY + 8 || row_width < kWideMarkerX + 8) return;
  for (int x = kWideMarkerX; x < kWideMarkerX + 8; ++x) row[x] = kWideMarker;
}

// Integer scale s = min(h / 224, w / W), the canvas the window at that scale.
int canvas_geometry(int w, int h, int native_w, int native_h, int* cw, int* ch) {
  if (!s_view.enabled || native_w != 320 || native_h != 224 || !cw || !ch) return 0;
  const int view = vask_viewport_width(&s_view, w, h, 224);
  if (w <= 0 || h <= 0 || view <= 0) return 0;
  int s = h / 224 < w / view ? h / 224 : w / view;
  if (s < 1) s = 1;
  *cw = (w + s - 1) / s;
  *ch = (h + s - 1) / s;
  if (*cw < view) *cw = view;
  if (*ch < 224) *ch = 224;
  return *cw <= 768 && *ch <= 480 ? s : 0;
}

void canvas_complete(const GenesisVdp*, uint32_t* pixels, int pitch, int width, int canvas_h, int top, int rows) {
  for (int y = 0; y < canvas_h; ++y) {
    if (y >= top && y < top + rows) continue;
    for (int x = 0; x < width; ++x) pixels[size_t(y) * size_t(pitch) + size_t(x)] = kWideCanvasFill;
  }
}

struct Tally {
  unsigned frames;
  int width, height, top, rows;
  ~Tally() {
    fprintf(stderr, "[testcart-wide] frames=%u width=%d height=%d top=%d rows=%d\n", frames, width, height, top,
            rows);
  }
} s_tally;

void frame_complete(const GenesisVdp*, uint32_t*, int, int width, int height, int top, int rows) {
  s_tally = {s_tally.frames + 1, width, height, top, rows};
}

int interp_frame(double, uint32_t*, int, int) { return 0; }

GameVideo make_video(void) {
  GameVideo v = {};
  v.configure = configure;
  v.enabled = enabled;
  v.width = width;
  v.overlay_scanline = overlay;
  v.scanline = scanline;
  v.interp_frame = interp_frame;
  v.allow_integer_scale = 1;
  v.canvas_geometry = canvas_geometry;
  v.canvas_complete = canvas_complete;
  v.frame_complete = frame_complete;
  return v;
}

}  // namespace

const GameVideo g_testcart_wide_video = make_video();
