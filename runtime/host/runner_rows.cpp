// The presentation row sinks: every output row the VDP delivers lands in the
// frame buffer, either as a native row (ARGB or colour indices with the row's
// palette) or built by the game's widescreen producer from the native one;
// the game table's overlay then draws into the finished row, and
// s_screen_width follows the width of the last row written. Also the
// colour-model mapping of one row.
//
// Sections: row placement and the target width; the native sinks; the
// custom producer; the colour-model row.
//
// These run for every output row (262 lines a frame) inside the simulation
// step: no allocation, no locks.
#include <cstring>

#include "runtime/host/app_config.h"
#include "runtime/host/game_video.h"
#include "runtime/host/runner_present.h"
#include "runtime/machine/vdp_hd.h"

namespace {

// ---- Row placement and the target width ---------------------------------------

// The buffer row of output row `row`: moved down by the integer canvas's top;
// -1 when it falls outside the 480 rows.
int place_row(int row) {
  if (row < 0 || row >= PRESENT_ROWS) return -1;
  const HostVideoFrame& f = s_video_frame;
  if (f.integer_canvas) {
    row += f.top;
    if (row < 0 || row >= PRESENT_ROWS) return -1;
  }
  return row;
}

uint32_t* buffer_row(int placed) {
  return s_framebuf ? s_framebuf + size_t(placed) * size_t(s_frame_stride) : nullptr;
}

// The width written into the row and whether the producer builds it: the
// wide width while a producer runs, unless the stride cannot hold it.
struct RowTarget {
  int width;
  const GameVideo* producer;
};

RowTarget row_target(int native_w) {
  const HostVideoFrame& f = s_video_frame;
  if (f.producer) {
    const int t = f.wide_width > 0 ? f.wide_width : native_w;
    if (t > 0 && t <= s_frame_stride) return {t, f.producer};
  }
  return {native_w, nullptr};
}

void overlay(int row, uint32_t* dst, int width) {
  const GameVideo* video = s_video_frame.video;
  if (video && video->overlay_scanline) video->overlay_scanline(&g_machine.vdp, row, dst, width);
}

// ---- The native sinks ------------------------------------------------------------

void own_scanline_sink(void*, int row, const uint32_t* pixels, int count) {
  const int placed = place_row(row);
  if (placed < 0) return;
  uint32_t* dst = buffer_row(placed);
  if (!pixels || count <= 0 || count > s_frame_stride || !dst) {
    s_screen_width = 0;
    return;
  }
  const RowTarget t = row_target(count);
  GenesisVdp* vdp = &g_machine.vdp;
  void* native = const_cast<uint32_t*>(pixels);
  if (t.producer && t.producer->scanline) {
    t.producer->scanline(vdp, row, count, dst, t.width, provided_native_row, native, nullptr);
  } else if (t.producer && t.producer->plain_scanline) {
    t.producer->plain_scanline(vdp, row, count, dst, t.width, provided_native_row, native);
  } else if (t.producer && t.producer->transform_row) {
    t.producer->transform_row(vdp, row, pixels, count, dst, t.width);
  } else {
    memcpy(dst, pixels, size_t(count) * 4);
  }
  overlay(row, dst, t.width);
  s_screen_width = t.width;
}

int own_indexed_accepts(void*, int row, int width) {
  return !s_video_frame.producer && row >= 0 && row < PRESENT_ROWS && width > 0 && width <= s_frame_stride;
}

void own_indexed_sink(void*, int row, const uint8_t* indices, int count, const uint32_t* palette) {
  // Only rows own_indexed_accepts took come here: no producer, so no canvas.
  if (row < 0 || row >= PRESENT_ROWS || count <= 0 || count > s_frame_stride || !s_framebuf) return;
  uint32_t* dst = buffer_row(row);
  // Eight indices a word and eight lookups before the eight stores: byte
  // loads between the stores would have to wait for each of them.
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t ix;
    memcpy(&ix, indices + i, 8);
    const uint32_t p0 = palette[ix & 0xFF], p1 = palette[(ix >> 8) & 0xFF], p2 = palette[(ix >> 16) & 0xFF],
                   p3 = palette[(ix >> 24) & 0xFF], p4 = palette[(ix >> 32) & 0xFF], p5 = palette[(ix >> 40) & 0xFF],
                   p6 = palette[(ix >> 48) & 0xFF], p7 = palette[ix >> 56];
    dst[i] = p0;
    dst[i + 1] = p1;
    dst[i + 2] = p2;
    dst[i + 3] = p3;
    dst[i + 4] = p4;
    dst[i + 5] = p5;
    dst[i + 6] = p6;
    dst[i + 7] = p7;
  }
  for (; i < count; ++i) dst[i] = palette[indices[i]];
  const GameVideo* video = s_video_frame.video;
  if (video && video->overlay_scanline) {
    if (s_hd_requested && count <= int(HD_ROW_MAX)) {
      // The HD renderer redraws the row from its spans: an overlay that
      // changed a pixel makes the frame one it cannot redraw.
      uint32_t before[HD_ROW_MAX];
      memcpy(before, dst, size_t(count) * 4);
      video->overlay_scanline(&g_machine.vdp, row, dst, count);
      if (memcmp(before, dst, size_t(count) * 4) != 0) gvdp_hd_ineligible();
    } else {
      video->overlay_scanline(&g_machine.vdp, row, dst, count);
    }
  }
  gvdp_hd_bind_palette(row, palette, HD_PALETTE_COLOURS);
  s_screen_width = count;
}

// ---- The custom producer -----------------------------------------------------------

// 0 the producer builds no rows, 1 rows without capture, 3 with capture (bit
// 1 asks the VDP to capture the row's layers).
int own_custom_row_enabled(void*) {
  const HostVideoFrame& f = s_video_frame;
  if (g_app_config.presentation_rate != 0 && f.video && f.video->interp_scanline)
    return f.producer || !s_ws_user_on ? 3 : 0;
  const GameVideo* p = f.producer;
  if (!p) return 0;
  if (p->scanline) {
    if (p->raster_enabled) return p->raster_enabled(&g_machine.vdp) ? 3 : 1;
    return 1;
  }
  return p->plain_scanline ? 1 : 0;
}

void own_custom_row(void*, GenesisVdp* vdp, int row, int native_w, NativeRowFetch fetch, NativeRow* context,
                    const GvdpCapturedRow* capture) {
  const int placed = place_row(row);
  if (placed < 0) return;
  uint32_t* dst = buffer_row(placed);
  const uint32_t* pixels = fetch ? fetch(context) : nullptr;
  if (!pixels || native_w <= 0 || native_w > s_frame_stride || !dst) {
    s_screen_width = 0;
    return;
  }
  const RowTarget t = row_target(native_w);
  void* native = const_cast<uint32_t*>(pixels);
  if (t.producer && t.producer->scanline) {
    t.producer->scanline(vdp, row, native_w, dst, t.width, provided_native_row, native, capture);
  } else if (t.producer && t.producer->plain_scanline) {
    t.producer->plain_scanline(vdp, row, native_w, dst, t.width, provided_native_row, native);
  } else if (t.producer && t.producer->transform_row) {
    t.producer->transform_row(vdp, row, pixels, native_w, dst, t.width);
  } else {
    memcpy(dst, pixels, size_t(native_w) * 4);
  }
  overlay(row, dst, t.width);
  s_screen_width = t.width;
  const HostVideoFrame& f = s_video_frame;
  if (g_app_config.presentation_rate != 0 && f.video && f.video->interp_scanline && (f.producer || !s_ws_user_on))
    f.video->interp_scanline(vdp, row, dst, t.width, native_w, capture);
}

}  // namespace

GenesisIndexedSink s_direct_pixels = {nullptr, own_scanline_sink, own_indexed_sink, own_indexed_accepts};
const GenesisRowPresentation s_custom_producer = {own_custom_row_enabled, own_custom_row};

const uint32_t* provided_native_row(void* context) { return static_cast<const uint32_t*>(context); }

// ---- The colour-model row ------------------------------------------------------------

int present_color_row(const ColorLut* lut, const uint32_t* src, uint32_t* dst, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t p = src[i];
    const uint32_t index = uint32_t(genesis_dac_inverse8[p & 0xFF]) << 6 |
                           uint32_t(genesis_dac_inverse8[(p >> 8) & 0xFF]) << 3 |
                           genesis_dac_inverse8[(p >> 16) & 0xFF];
    dst[i] = lut->table[index];
  }
  return 0;
}
