// Game 2's battlefield at the capture: the camera and terrain plane read, the
// scroll correction between the game's camera and the VDP's plane scroll
// (learned at every accepted frame, kept across frames, dropped on a camera
// jump), the predicted terrain at a screen position, and the healing search
// that finds a new correction when the prediction stops matching the native
// terrain plane.
//
// Sections: capture (with the actors and effects); terrain; healing and the mismatch trace.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "games/kd2/kd2_video_internal.h"
#include "games/kd2/kd2_internal.h"
#include "games/kd2/kd2_objects_internal.h"
#include "runtime/cpu/glue.h"
#include "runtime/machine/vdp_render.h"

namespace kd2v {

namespace {

enum : int32_t {
  WORLD_PIXELS = 1280,  // 40 cells of 32
  CAMERA_JUMP = 32,     // anchor movement that drops the learned correction
  OFFSET_LIMIT = 64,
  TRIAL_REACH = 32,
  TRIAL_STEP = 4,
  HUD_BAND_LEFT = 104,  // the world band's first column with the HUD on the left
  TRACE_EVERY = 25,
};

enum : uint32_t { PLANE_C000 = 0xC000, PLANE_E000 = 0xE000 };

uint32_t vram_word(uint32_t at) {
  return uint32_t(snapshot.vram[at & 0xFFFF]) << 8 | snapshot.vram[(at + 1) & 0xFFFF];
}

// The camera, terrain plane or HUD layout is not known: nothing is composed.
void not_ready(void) {
  s.frame_reasons |= REASON_CAMERA;
  s.ready = 0;
  s.off_x = s.off_y = 0;
}

}  // namespace

// ---- Capture --------------------------------------------------------------------

Kd2WorldContext world_context(void) {
  return {g_rom, kd2::ROM_SIZE, ram, sizeof ram, reinterpret_cast<const uint8_t*>(&snapshot), sizeof snapshot};
}

int32_t plane_size(uint32_t code) {
  constexpr int32_t kSizes[4] = {256, 512, 0, 1024};
  return kSizes[code & 3];
}

int32_t wrap(int32_t v, int32_t n) { return ((v % n) + n + n / 2) % n - n / 2; }

void world_capture(int hud_known) {
  const Kd2WorldContext context = world_context();
  const int32_t old_x = s.camera.anchor_x, old_y = s.camera.anchor_y;
  Kd2Camera camera;
  if (!kd2_world_read_camera(&context, &camera)) return not_ready();
  s.camera = camera;
  const uint32_t a_base = (uint32_t(snapshot.regs[2]) * 0x400) & 0xE000;
  const uint32_t b_base = (uint32_t(snapshot.regs[4]) * 0x2000) & 0xFFFF;
  if (a_base == PLANE_C000 && b_base == PLANE_E000) {
    s.world_is_a = 1;
  } else if (a_base == PLANE_E000 && b_base == PLANE_C000) {
    s.world_is_a = 0;
  } else {
    return not_ready();
  }
  if (!hud_known) return not_ready();
  s.ready = 1;
  s.off_x = s.off_y = 0;
  if (abs(camera.anchor_x - old_x) > CAMERA_JUMP || abs(camera.anchor_y - old_y) > CAMERA_JUMP) {
    s.heal_pending = 0;
    s.have_k = 0;
  }

  s.plane_w = plane_size(snapshot.regs[16]);
  s.plane_h = plane_size(uint32_t(snapshot.regs[16]) >> 4);
  // Line 0's scroll of the terrain plane; the table at (register 13 & $3F)
  // x $400 as the renderer reads it.
  const uint32_t hscroll = (uint32_t(snapshot.regs[13]) & 0x3F) * 0x400 + (s.world_is_a ? 0 : 2);
  const int32_t hs = int32_t(vram_word(hscroll) & 0x3FF);
  const int32_t vs = int32_t(snapshot.vsram[s.world_is_a ? 0 : 1] & 0x3FF);
  s.model_x = 32 * camera.cell_x - camera.anchor_x;
  s.model_y = 32 * camera.cell_y - camera.anchor_y;
  s.disp_x = -hs;
  s.disp_y = vs;
  if (!s.plane_w || !s.plane_h) return;

  int32_t x = 0, y = 0;
  if (s.heal_pending) {
    s.have_k = 1;
    s.heal_pending = 0;
    s.kx = s.model_x + s.heal_dx - s.disp_x;
    s.ky = s.model_y + s.heal_dy - s.disp_y;
    x = s.heal_dx;
    y = s.heal_dy;
  } else if (s.have_k) {
    x = s.kx + s.disp_x - s.model_x;
    y = s.ky + s.disp_y - s.model_y;
  }
  x = wrap(x, s.plane_w);
  y = wrap(y, s.plane_h);
  if (x < -OFFSET_LIMIT || x > OFFSET_LIMIT || y < -OFFSET_LIMIT || y > OFFSET_LIMIT) {
    s.off_x = 0;
  } else {
    s.off_x = x;
    s.off_y = y;
  }
}

namespace {

void collect_effects(const Kd2WorldContext* context) {
  const uint32_t table = (uint32_t(snapshot.regs[5]) * 512) & 0xFFFF;
  s.effect_count = kd2_effects_collect(context, table, effects, KD2_EFFECT_MAX);
  kd2obj::effects_sort(effects, s.effect_count);
}

}  // namespace

void objects_capture(void) {
  refresh_objects(STALE_ACTORS | STALE_EFFECTS, nullptr);
}

void refresh_objects(uint32_t stale, const uint8_t changed[KD2_ACTOR_MAX + 1]) {
  const Kd2WorldContext context = world_context();
  int listed = 1;
  if (stale & (STALE_WORLD | STALE_ACTORS)) {
    listed = kd2_actors_collect(&context, &actors);
  } else if (stale & (STALE_RECORDS | STALE_RANKS)) {
    static const uint8_t kNone[KD2_ACTOR_MAX + 1] = {};
    listed = kd2_actors_refresh(&context, &actors, (stale & STALE_RECORDS) && changed ? changed : kNone);
  }
  if (!listed) {
    s.frame_reasons |= REASON_OBJECTS;
    s.ready = 0;
  }
  s.actor_count = actors.count;
  s.undecoded = actors.undecoded;
  if (stale & (STALE_EFFECTS | STALE_RANKS | STALE_WORLD | STALE_ACTORS)) collect_effects(&context);
  host_drawn_build();
}

// ---- Terrain ----------------------------------------------------------------------

namespace {

// Consecutive columns of one row share cells: the tile words are looked up
// once a cell.
struct CellCache {
  int32_t cell_x = -1, cell_y = -1;
  int ok = 0;
  uint16_t names[16];
};

// The world pixel under native screen column x and line y at the offsets.
int32_t world_x(int32_t x) { return s.off_x + x + 32 * s.camera.cell_x - s.camera.anchor_x; }
int32_t world_y(int32_t y) { return s.off_y + y + 32 * s.camera.cell_y - s.camera.anchor_y; }

uint8_t predict(const Kd2WorldContext* context, int32_t x, int32_t y, CellCache* cache) {
  const int32_t wx = world_x(x);
  const int32_t wy = world_y(y);
  if (wx < 0 || wx >= WORLD_PIXELS || wy < 0 || wy >= WORLD_PIXELS) return 0;
  if (wx / 32 != cache->cell_x || wy / 32 != cache->cell_y) {
    cache->cell_x = wx / 32;
    cache->cell_y = wy / 32;
    cache->ok = kd2_world_cell_names(context, cache->cell_x, cache->cell_y, cache->names);
  }
  return cache->ok ? kd2_world_names_pixel(context, cache->names, wx & 31, wy & 31) : 0;
}

// The captured byte at native column x of a layer row.
uint8_t at(const uint8_t* layer, const GvdpCapturedRow* capture, int x) {
  const uint32_t p = capture->left_bar + uint32_t(x);
  return p < GVDP_ROW_MAX ? layer[p] : 0;
}

}  // namespace

uint8_t terrain_pixel(const Kd2WorldContext* context, int32_t x, int32_t y) {
  CellCache cache;
  return predict(context, x, y, &cache);
}

namespace {

// The tile words of one row of map cells, kept between the rows of a frame:
// they depend only on the producer's RAM copy, which only the capture
// changes (dropping them).
struct CellRow {
  int32_t cell_y = -1;
  uint8_t known[WORLD_PIXELS / 32], ok[WORLD_PIXELS / 32];
  uint16_t names[WORLD_PIXELS / 32][16];
};
CellRow cell_row;

// The tile words of a cell for a terrain row; from the kept row when the
// context reads the producer's RAM copy.
const uint16_t* cell_names(const Kd2WorldContext* context, int32_t cell_x, int32_t cell_y, uint16_t scratch[16]) {
  if (context->ram != ram || context->ram_size != sizeof ram)
    return kd2_world_cell_names(context, cell_x, cell_y, scratch) ? scratch : nullptr;
  if (cell_row.cell_y != cell_y) {
    memset(cell_row.known, 0, sizeof cell_row.known);
    cell_row.cell_y = cell_y;
  }
  if (!cell_row.known[cell_x]) {
    cell_row.known[cell_x] = 1;
    cell_row.ok[cell_x] = uint8_t(kd2_world_cell_names(context, cell_x, cell_y, cell_row.names[cell_x]));
  }
  return cell_row.ok[cell_x] ? cell_row.names[cell_x] : nullptr;
}

}  // namespace

void drop_kept_cells(void) { cell_row.cell_y = -1; }

void terrain_row(const Kd2WorldContext* context, int32_t first_x, int32_t y, int count, uint8_t* out) {
  if (count <= 0) return;
  const int32_t wx0 = world_x(first_x);
  const int32_t wy = world_y(y);
  if (wy < 0 || wy >= WORLD_PIXELS) {
    memset(out, 0, size_t(count));
    return;
  }
  // Outside the world on the left, then a cell's row at a time.
  int i = wx0 < 0 ? int(-int64_t(wx0) < count ? -wx0 : count) : 0;
  memset(out, 0, size_t(i));
  while (i < count) {
    const int32_t wx = wx0 + i;
    if (wx >= WORLD_PIXELS) {
      memset(out + i, 0, size_t(count - i));
      return;
    }
    const int32_t px = wx & 31;
    const int n = 32 - px < count - i ? 32 - px : count - i;
    uint16_t scratch[16];
    if (const uint16_t* names = cell_names(context, wx / 32, wy / 32, scratch)) {
      uint8_t cell[32];
      kd2_world_names_row(context, names, wy & 31, cell);
      memcpy(out + i, cell + px, size_t(n));
    } else {
      memset(out + i, 0, size_t(n));
    }
    i += n;
  }
}

// ---- Healing and the mismatch trace ---------------------------------------------------

int heal_search(int line, const GvdpCapturedRow* capture) {
  if (!capture) return 0;
  const Kd2WorldContext context = world_context();
  const uint8_t* terrain = s.world_is_a ? capture->plane_a : capture->plane_b;
  const uint8_t* hud = s.world_is_a ? capture->plane_b : capture->plane_a;
  const int first = s.hud_on_left ? HUD_BAND_LEFT : 0;
  const int32_t x0 = s.off_x, y0 = s.off_y;
  int agreeing = 0;
  int32_t found_x = 0, found_y = 0;
  for (int32_t dy = -TRIAL_REACH; dy <= TRIAL_REACH && agreeing < 2; dy += TRIAL_STEP) {
    for (int32_t dx = -TRIAL_REACH; dx <= TRIAL_REACH && agreeing < 2; dx += TRIAL_STEP) {
      s.off_x = x0 + dx;
      s.off_y = y0 + dy;
      CellCache cache;
      bool agrees = true;
      for (int x = first; x < first + BAND_W && agrees; ++x) {
        const uint8_t native = at(terrain, capture, x);
        agrees = predict(&context, x, line, &cache) == native || hud_hides(at(hud, capture, x));
      }
      if (!agrees) continue;
      if (agreeing == 0) {
        found_x = s.off_x;
        found_y = s.off_y;
      }
      ++agreeing;
    }
  }
  s.off_x = x0;
  s.off_y = y0;
  if (agreeing == 1) {
    s.heal_pending = 1;
    s.heal_dx = found_x;
    s.heal_dy = found_y;
  }
  return agreeing;
}

namespace {

void trace_mismatch(int line, int x, uint8_t predicted, uint8_t native, int32_t shift,
                    const GvdpCapturedRow* capture) {
  fprintf(stderr,
          "[kd2-video] terrain mismatch y=%d x=%d expected=%02X native=%02X anchor=%d,%d cell=%d,%d shift=%d\n", line,
          x, predicted, native, s.camera.anchor_x, s.camera.anchor_y, s.camera.cell_x, s.camera.cell_y, shift);
  const Kd2WorldContext context = world_context();
  const uint8_t* terrain = s.world_is_a ? capture->plane_a : capture->plane_b;
  const uint8_t* hud = s.world_is_a ? capture->plane_b : capture->plane_a;
  const bool stored = line >= 0 && line < NATIVE_H && s.native_valid[line];
  unsigned mismatching = 0, native_nonzero = 0, native_bg = 0;
  CellCache cache;
  for (int c = 0; c < BAND_W; ++c) {
    const uint8_t n = at(terrain, capture, c);
    mismatching += predict(&context, c, line, &cache) != n;
    native_nonzero += n != 0;
    native_bg += stored && native_image[line][c] == s.background;
  }
  fprintf(stderr,
          "[kd2-video]   row y=%d mismatching=%u native_nonzero=%u native_img_bg=%u winH=%02X winV=%02X reg0=%02X "
          "reg11=%02X vs=%d ui=%02X,%02X,%02X,%02X spr=%02X,%02X,%02X,%02X img=%08X,%08X bg=%08X exp=%02X,%02X\n",
          line, mismatching, native_nonzero, native_bg, snapshot.regs[17], snapshot.regs[18], snapshot.regs[0],
          snapshot.regs[11], s.world_is_a, at(hud, capture, 0), at(hud, capture, 50), at(hud, capture, 100),
          at(hud, capture, 200), at(capture->sprite_color, capture, 0), at(capture->sprite_color, capture, 50),
          at(capture->sprite_color, capture, 100), at(capture->sprite_color, capture, 200),
          s.native_valid[0] ? native_image[0][0] : 0u, s.native_valid[0] ? native_image[0][100] : 0u, s.background,
          terrain_pixel(&context, 0, line), terrain_pixel(&context, 100, line));
}

}  // namespace

void terrain_mismatch(int line, int x, uint8_t predicted, uint8_t native, int32_t shift,
                      const GvdpCapturedRow* capture) {
  if (!s.rejected) {
    if (s.trace_enabled && capture) {
      ++s.trace_mismatches;
      if ((s.trace_mismatches - 1) % TRACE_EVERY == 0) trace_mismatch(line, x, predicted, native, shift, capture);
    }
    if (!s.heal_pending) heal_search(line, capture);
  }
  s.frame_reasons |= REASON_TERRAIN;
  s.rejected = 1;
}

}  // namespace kd2v
