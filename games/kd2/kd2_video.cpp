// Game 2's video table kd2_video: the wide view over its viewport record, the
// integer canvas, which rows the VDP captures, the host overlays on every
// output row, and the frame's end: a frame is shown wide only when the
// producer accepted every row of it; otherwise the last accepted frame is
// shown again up to 5 times in a row (battle running, or paused with the
// camera unchanged), and after that the native picture is rebuilt centred in
// the canvas.
//
// Sections: state; helpers; view and canvas; rows and overlays; frame end;
// reset and options; the table.
#include "games/kd2/kd2_video.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "games/kd2/kd2_bio_overlay.h"
#include "games/kd2/kd2_menu_labels.h"
#include "games/kd2/kd2_video_internal.h"
#include "games/kd2/kd2_visor.h"
#include "games/kd2/kd2_wide_menu.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/game_video.h"
#include "runtime/machine/color_lut.h"

namespace kd2v {

// ---- State ------------------------------------------------------------------

State s;
GenesisVdp snapshot;
uint8_t ram[65536];
uint32_t native_image[NATIVE_H][NATIVE_W];
uint32_t wide_image[NATIVE_H][CANVAS_MAX];
uint32_t held[HELD_ROWS][CANVAS_MAX];
uint8_t hud_edges[HUD_EDGE_ROWS][HUD_W];
uint32_t line_background[NATIVE_H];
Kd2ActorSet actors;
Kd2Effect effects[KD2_EFFECT_MAX];

// ---- Helpers ------------------------------------------------------------------

uint32_t normal_colour(uint16_t cram) { return genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(cram)]; }

// The horizontal scroll of plane 0 (A) or 1 (B) on a line, by register 11's
// mode (whole screen, 8-line strips, lines; mode 1 repeats the first 8).
int32_t line_hscroll(const GenesisVdp* vdp, int plane, int line) {
  const uint32_t mode = vdp->regs[11] & 3;
  const uint32_t entry = mode == 0 ? 0 : mode == 1 ? uint32_t(line & 7) : mode == 2 ? uint32_t(line & ~7) : uint32_t(line);
  const uint32_t at = ((uint32_t(vdp->regs[13]) & 0x3F) * 0x400u + 4u * entry + 2u * uint32_t(plane)) & 0xFFFF;
  return int32_t((uint32_t(vdp->vram[at]) << 8 | vdp->vram[(at + 1) & 0xFFFF]) & 0x3FF);
}

uint32_t backdrop_of(int line) { return line_background[line < 0 ? 0 : line >= NATIVE_H ? NATIVE_H - 1 : line]; }

uint32_t ram_word(uint32_t offset) {
  return uint32_t(g_ram[offset & 0xFFFF]) << 8 | g_ram[(offset + 1) & 0xFFFF];
}

uint32_t ram_long(uint32_t offset) { return ram_word(offset) << 16 | ram_word(offset + 2); }

// Four pixels a step: the compiler keeps a plain loop scalar at -O2.
void fill(uint32_t* row, int count, uint32_t colour) {
  int x = 0;
  for (; x + 4 <= count; x += 4) row[x] = row[x + 1] = row[x + 2] = row[x + 3] = colour;
  for (; x < count; ++x) row[x] = colour;
}

void centre_row(uint32_t* row, int width, const uint32_t* native, int native_w, int x0, uint32_t colour) {
  fill(row, x0, colour);
  memcpy(row + x0, native, size_t(native_w) * 4);
  fill(row + x0 + native_w, width - x0 - native_w, colour);
}

namespace {

// The pause screen's two words.
int pause_words(void) { return ram_word(RAM_PAUSE_A) == 0 && ram_word(RAM_PAUSE_B) == PAUSE_MARK; }

}  // namespace

int world_scene_allows(void) {
  const uint8_t g = g_ram[RAM_MODAL];
  switch (s.world_scene) {
    case 3: return (g & 0x80) == 0 || pause_words();
    case 1:
    case 2:
      if ((g & MODAL_BITS) == 0) return 1;
      if ((g & 0x80) && pause_words()) return 1;
      return s.world_scene == 1 && s.actor_effect_active && (g & 0x08) == 0;
    default: return 0;
  }
}

namespace {

// ---- View and canvas ------------------------------------------------------------

int configure(const char* mode) { return vask_viewport_configure(&s.view, mode); }

int enabled(void) { return s.view.enabled; }

int width(int window_w, int window_h, int, int native_h) {
  return vask_viewport_width(&s.view, window_w, window_h, native_h);
}

// Integer scale s = min(h / 224, w / W) (at least 1) and the window at that
// scale, at least W x 224; refused above 768 x 480.
int canvas_geometry(int w, int h, int native_w, int native_h, int* cw, int* ch) {
  if (!s.view.enabled || native_w != NATIVE_W || native_h != NATIVE_H) return 0;
  const int view = vask_viewport_width(&s.view, w, h, NATIVE_H);
  if (w <= 0 || h <= 0 || view <= 0 || !cw || !ch) return 0;
  int scale = h / NATIVE_H < w / view ? h / NATIVE_H : w / view;
  if (scale < 1) scale = 1;
  int out_w = (w + scale - 1) / scale, out_h = (h + scale - 1) / scale;
  if (out_w < view) out_w = view;
  if (out_h < NATIVE_H) out_h = NATIVE_H;
  *cw = out_w;
  *ch = out_h;
  return out_w <= CANVAS_MAX && out_h <= HELD_ROWS ? scale : 0;
}

// The canvas rows above and below the picture: world rows while the
// producer is ready, else the background with the widened menu's row.
void canvas_complete(const GenesisVdp* machine, uint32_t* pixels, int pitch, int width, int canvas_h, int top,
                     int rows) {
  if (width < CANVAS_MIN || width > CANVAS_MAX || !pixels || canvas_h < 1 || canvas_h > HELD_ROWS || width > pitch ||
      top < 0 || top + rows > canvas_h)
    return;
  for (int r = 0; r < canvas_h; ++r) {
    if (r >= top && r < top + rows) continue;
    uint32_t* row = pixels + size_t(r) * size_t(pitch);
    const int line = r - top;
    if (s.ready) {
      world_row(line, width, nullptr, row);
    } else {
      fill(row, width, backdrop_of(line));
      kd2_wide_menu_row(machine, line, row, width, width / 2 - NATIVE_W / 2, 0);
    }
  }
}

// ---- Rows and overlays ------------------------------------------------------------

int raster_enabled(const GenesisVdp* machine) {
  if (s.world_scene == 0) return kd2_video_title_active(machine);
  return world_scene_allows();
}

void overlay_scanline(const GenesisVdp* machine, int line, uint32_t* row, int width) {
  kd2_bio_overlay_scanline(machine, line, row, width);
  if (line == 0) kd2_menu_labels_frame(machine);
  kd2_menu_labels_row(machine, line, row, width, width < NATIVE_W ? 0 : width / 2 - NATIVE_W / 2);
}

// ---- Frame end ----------------------------------------------------------------------

void trace_frame_line(const GenesisVdp* vdp) {
  const int ok = !s.rejected && s.ready;
  fprintf(stderr,
          "[kd2-frame] g286=%02X n=%u ok=%d reasons=%02X ready=%d scene=%d ramscroll=%d,%d vdp_hs=%d,%d vs=%d,%d "
          "ring=%u,%u cell=%u,%u\n",
          g_ram[RAM_MODAL], s.trace_frames, ok, s.frame_reasons, s.ready, s.world_scene,
          int32_t(int16_t(ram_word(RAM_SCROLL_Y))), int32_t(int16_t(ram_word(RAM_SCROLL_X))), line_hscroll(vdp, 0, 0),
          line_hscroll(vdp, 1, 0), vdp->vsram[0] & 0x3FF, vdp->vsram[1] & 0x3FF, uint32_t(s.camera.cell_x),
          uint32_t(s.camera.cell_y), uint32_t(s.off_x), uint32_t(s.off_y));
}

void trace_accepted(int width, int height) {
  if (s.trace_accepted_once) return;
  s.trace_accepted_once = 1;
  Kd2VisorFrame f = {};
  kd2_visor_layout(width, s.visor_offset, &f);
  fprintf(stderr,
          "[kd2-video] accepted canvas=%dx%d scene=%s terrain=%c actors=%u undecoded=%u frame=%d,%d,%d,%d\n", width,
          height, s.world_scene == 2 ? "demo" : "battle", s.world_is_a ? 'A' : 'B', s.actor_count, s.undecoded,
          f.visor_x, f.visor_y, f.visor_w, f.visor_h);
}

void trace_fallback(const GenesisVdp* vdp) {
  const uint8_t flags = g_ram[RAM_MODAL] & MODAL_BITS;
  const int64_t signature =
      int64_t(uint32_t(s.world_scene) & 0xFF) << 24 | int64_t(flags) << 16 | int64_t(vdp->regs[2]) << 8 | vdp->regs[4];
  const int news = (s.frame_reasons & ~s.trace_seen) != 0;
  s.trace_seen |= s.frame_reasons;
  if (!news && signature == s.trace_signature) return;
  s.trace_signature = signature;
  if (s.trace_budget <= 0) return;
  --s.trace_budget;
  fprintf(stderr,
          "[kd2-video] native fallback reasons=%02X scene=%d flags=%02X planes=%02X/%02X ready=%d actors=%u "
          "undecoded=%u\n",
          s.frame_reasons, s.world_scene, flags, vdp->regs[2], vdp->regs[4], s.ready, s.actor_count, s.undecoded);
}

// The decided frame counted, and the totals every 600 frames.
void count_frame(int accepted) {
  if (accepted) {
    ++s.trace_ok_frames;
  } else {
    ++s.trace_fallback_frames;
    for (int bit = 0; bit < 6; ++bit)
      if (s.frame_reasons & (1u << bit)) ++s.trace_reasons[bit];
  }
  const uint32_t total = s.trace_ok_frames + s.trace_fallback_frames;
  if (s.trace_enabled && total % TOTALS_EVERY == 0)
    fprintf(stderr, "[kd2-video] totals accepted=%u fallback=%u r01=%u r02=%u r04=%u r08=%u r10=%u r20=%u\n",
            s.trace_ok_frames, s.trace_fallback_frames, s.trace_reasons[0], s.trace_reasons[1], s.trace_reasons[2],
            s.trace_reasons[3], s.trace_reasons[4], s.trace_reasons[5]);
}

// Rows the held frame keeps: the canvas's, but never more than it has.
int held_rows(int height) { return height < HELD_ROWS ? height : int(HELD_ROWS); }

void keep_frame(const uint32_t* pixels, int pitch, int width, int height) {
  const int rows = held_rows(height);
  for (int r = 0; r < rows; ++r) memcpy(held[r], pixels + size_t(r) * size_t(pitch), size_t(width) * 4);
  s.held_w = width;
  s.held_h = height;
  s.held_valid = 1;
  s.held_misses = 0;
}

void show_held(uint32_t* pixels, int pitch) {
  const int rows = held_rows(s.held_h);
  for (int r = 0; r < rows; ++r) memcpy(pixels + size_t(r) * size_t(pitch), held[r], size_t(s.held_w) * 4);
}

// The held frame may stand in: battle running without modal bits, or paused
// (the pause flag or the pause screen's words) with the camera unchanged.
int held_allowed(uint32_t modal) {
  if (s.world_scene == 1 && modal == 0) return 1;
  if (s.world_scene != 1 && s.world_scene != 3) return 0;
  const int paused = s.pause_active || ((g_ram[RAM_MODAL] & 0x80) && pause_words());
  if (!paused) return 0;
  for (int i = 0; i < FRAME_COPY_BYTES; ++i)
    if (g_ram[(RAM_CAMERA + uint32_t(i)) & 0xFFFF] != s.frame_copy[i]) return 0;
  return 1;
}

// The native picture centred in the canvas: composed wide rows where the
// producer had them, else the stored native rows with their overlays, else
// the widened menu's row.
void rebuild_native(const GenesisVdp* machine, uint32_t* pixels, int pitch, int width, int height, int top) {
  const int x0 = width / 2 - NATIVE_W / 2;
  for (int r = 0; r < height; ++r) {
    uint32_t* row = pixels + size_t(r) * size_t(pitch);
    const int line = r - top;
    const int stored = line >= 0 && line < NATIVE_H;
    if (stored && s.wide_valid[line] && width == s.wide_w) {
      memcpy(row, wide_image[line], size_t(width) * 4);
      continue;
    }
    if (stored && s.native_valid[line]) {
      centre_row(row, width, native_image[line], NATIVE_W, x0, backdrop_of(line));
      kd2_bio_overlay_row(machine, line, row, width, x0);
      kd2_menu_labels_row(machine, line, row, width, x0);
    } else {
      fill(row, width, backdrop_of(line));
      if (width != NATIVE_W) kd2_wide_menu_row(machine, line, row, width, x0, 0);
    }
  }
  treat_margins(machine, pixels, pitch, width, height, top);
}

void frame_complete(const GenesisVdp* machine, uint32_t* pixels, int pitch, int width, int height, int top,
                    int rows) {
  ++s.trace_frames;
  if (machine && s.trace_enabled == 2) trace_frame_line(machine);
  if (!machine || !pixels || width < CANVAS_MIN || width > CANVAS_MAX || width > pitch || top < 0 || rows != NATIVE_H ||
      top + NATIVE_H > height)
    return;
  // A frame the producer did not build (the view off, or no rows through
  // it) is left as the runner drew it: there is nothing to accept or rebuild.
  if (!s.frame_rows) return;
  s.frame_rows = 0;
  const uint32_t modal = g_ram[RAM_MODAL] & MODAL_BITS;
  if (s.prev_modal && !modal) s.held_misses = 0;
  s.prev_modal = modal != 0;

  if (!s.rejected && s.ready) {
    keep_frame(pixels, pitch, width, height);
    if (s.plane_w && s.plane_h) {
      s.have_k = 1;
      s.kx = s.off_x + s.model_x - s.disp_x;
      s.ky = s.off_y + s.model_y - s.disp_y;
    }
    count_frame(1);
    if (s.trace_enabled) trace_accepted(width, height);
    return;
  }

  count_frame(0);
  if (s.trace_enabled) trace_fallback(machine);
  if (s.held_valid && width == s.held_w && height == s.held_h && held_allowed(modal)) {
    ++s.held_misses;
    if (s.held_misses <= HELD_REPEATS) {
      show_held(pixels, pitch);
      return;
    }
    if (modal == 0) s.held_valid = 0;
  } else if (modal == 0 && s.held_misses > HELD_REPEATS) {
    s.held_valid = 0;
  }
  build_pending_wide_rows();
  rebuild_native(machine, pixels, pitch, width, height, top);
}

GameVideo make_video(void) {
  GameVideo v = {};
  v.configure = configure;
  v.enabled = enabled;
  v.width = width;
  v.overlay_scanline = overlay_scanline;
  v.raster_enabled = raster_enabled;
  v.scanline = scanline;
  v.allow_integer_scale = 1;
  v.canvas_geometry = canvas_geometry;
  v.canvas_complete = canvas_complete;
  v.frame_complete = frame_complete;
  return v;
}

}  // namespace
}  // namespace kd2v

// ---- Reset and options ----------------------------------------------------------

using kd2v::s;

int kd2_video_reset(void) {
  kd2_bio_overlay_reset();
  s.rejected = s.ready = 0;
  s.dialogue_hold = 0;
  s.title_sky = s.actor_effect_active = 0;
  s.pause_active = s.results_scene = s.briefing_scene = s.world_scene = 0;
  s.actor_count = s.effect_count = s.undecoded = 0;
  kd2v::actors.count = 0;
  kd2v::actors.undecoded = 0;
  kd2v::drop_kept_cells();
  memset(s.native_valid, 0, sizeof s.native_valid);
  const char* trace = getenv("VASK_KD2_VIDEO_TRACE");
  s.trace_enabled = trace && strcmp(trace, "1") == 0 ? 1 : trace && strcmp(trace, "2") == 0 ? 2 : 0;
  s.trace_seen = 0;
  s.probe_frames = 0;
  s.frame_reasons = 0;
  s.producer_dirty_since_epoch = s.producer_epoch = 0;
  s.heal_pending = s.off_x = s.off_y = s.have_k = 0;
  s.held_misses = s.held_valid = 0;
  s.trace_signature = -1;
  s.trace_budget = kd2v::TRACE_LINES;
  return s.trace_enabled == 2;
}

void kd2_video_visor_offset(int32_t tiles) { s.visor_offset = tiles; }

int32_t kd2_video_visor_requested(void) { return s.visor_offset; }

int kd2_video_free_hud(int32_t flag) {
  s.free_hud = flag != 0 ? 1 : 0;
  return s.free_hud;
}

// ---- The table ------------------------------------------------------------------------

const GameVideo kd2_video = kd2v::make_video();
