// Game 2's battle rows: the sprite ownership walk over the VDP sprite table
// and the composition of one wide world row from its own layers (predicted
// terrain verified against the native terrain plane, the HUD plane, the
// host-drawn actors, markers and effects, the native sprites shifted by
// owner), mixed by the renderer's own priority and shadow/highlight rules.
//
// Sections: the ownership walk; the layers; the row.
//
// Runs once per output row: fixed arrays only, no allocation.
#include <bit>
#include <cstdio>
#include <cstring>

#include "games/kd2/kd2_objects_internal.h"
#include "games/kd2/kd2_video_internal.h"
#include "games/kd2/kd2_visor.h"
#include "runtime/cpu/glue.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp_render.h"
#include "runtime/machine/vdp_render_internal.h"

namespace kd2v {

uint8_t owner_kind[SPRITE_LINKS];
uint8_t host_body[0x800];

namespace {

enum : uint32_t {
  RAM_SPRITE_LIST = 0x2752,  // 32 records: y, size, link, attribute, x (128 less than the table's)
  SPRITE_RECORDS = 32,
  RAM_HUD_MODE = 0x2A88,
  RAM_HUD_FLAGS = 0x2A89,
  UNOWNED_PAIRS = 16,
  UNOWNED_EVERY = 500,
};

uint32_t sat_base(void) { return (uint32_t(snapshot.regs[5]) * 512) & 0xFFFF; }

struct SatEntry {
  uint32_t y, size, link, attribute, x;
};

SatEntry sat_entry(uint32_t link) {
  const uint8_t* v = snapshot.vram;
  const uint32_t e = sat_base() + 8 * link;
  auto word = [v](uint32_t at) { return uint32_t(v[at & 0xFFFF]) << 8 | v[(at + 1) & 0xFFFF]; };
  return {word(e) & 0x3FF, v[(e + 2) & 0xFFFF], v[(e + 3) & 0xFFFF] & 0x7Fu, word(e + 4), word(e + 6) & 0x1FF};
}

uint32_t ram_word_at(uint32_t at) { return uint32_t(ram[at & 0xFFFF]) << 8 | ram[(at + 1) & 0xFFFF]; }

bool record_matches(const SatEntry& e, uint32_t r) {
  const uint32_t at = RAM_SPRITE_LIST + 8 * r;
  return e.attribute == ram_word_at(at + 4) && e.size == ram[at + 2] && e.x == ((ram_word_at(at + 6) + 128) & 0x1FF) &&
         e.y == ((ram_word_at(at) + 128) & 0x3FF);
}

// The HUD band of screen columns: below 104 with the HUD on the left, above
// 215 otherwise.
bool in_hud_band(int32_t screen_x) { return s.hud_on_left ? screen_x < HUD_W : screen_x > 215; }

// Owner from the game's RAM sprite list: 0 unowned, 1 world, 2 HUD.
uint8_t owner_from_records(const SatEntry& e) {
  const uint8_t fallback = e.attribute == 0 ? 1 : 0;
  if (e.size == 0x0D) {
    if ((record_matches(e, 14) && e.attribute == 0x836A) || (record_matches(e, 15) && e.attribute == 0x833F)) return 2;
    return fallback;
  }
  for (uint32_t r = 0; r < SPRITE_RECORDS; ++r) {
    if (!record_matches(e, r)) continue;
    const uint32_t a = e.attribute, z = e.size;
    if (r <= 5 && a == 0x86E7 && z == 0) return 2;
    if (r == 6 && a == 0x82F4 && z == 10) {
      const uint32_t mode = ram[RAM_HUD_MODE] & 0x7F;
      if (!(ram[RAM_HUD_FLAGS] & 0x04) && mode < 3) return 2;
      if (mode == 3 || mode == 5) return in_hud_band(int32_t(e.x) - 128) ? 2 : 1;
    }
    if (r >= 8 && r <= 11 && (a & 0xE7FF) == 0x86E8 && z == 5) return 1;
    if (((r == 12 && a == 0x86E1) || (r == 13 && a == 0x8372)) && z == 5) return 2;
    if (r >= 22 && r <= 30 && ((a == 0x8364 && z == 9) || (a == 0x8360 && z == 5))) return 2;
    if (r == 22 && (a & 0x9FFF) == 0x87E9 && z == 15) return 2;
    if (r == 31 && a == 0x032F && z == 15) return 1;
  }
  return fallback;
}

// 1 when every tile of the sprite is zero.
bool tiles_empty(const SatEntry& e) {
  const uint32_t tiles = (((e.size >> 2) & 3) + 1) * ((e.size & 3) + 1);
  for (uint32_t t = 0; t < tiles; ++t) {
    const uint8_t* tile = snapshot.vram + ((e.attribute + t) & 0x7FF) * 32;
    for (uint32_t i = 0; i < 32; ++i)
      if (tile[i]) return false;
  }
  return true;
}

struct UnownedPair {
  uint16_t attribute;
  uint8_t size, used;
  uint32_t seen;
};
UnownedPair unowned[UNOWNED_PAIRS];

void report_unowned(uint32_t link, const SatEntry& e) {
  for (UnownedPair& p : unowned) {
    if (p.used && p.attribute == e.attribute && p.size == e.size) {
      if (++p.seen % UNOWNED_EVERY == 0)
        fprintf(stderr, "[kd2-video] unowned SAT attr=%04X size=%02X seen=%u\n", e.attribute, e.size, p.seen);
      return;
    }
    if (!p.used) {
      p = {uint16_t(e.attribute), uint8_t(e.size), 1, 1};
      fprintf(stderr, "[kd2-video] unowned SAT link=%u attr=%04X size=%02X xy=%d,%d pc=%06X\n", link, e.attribute,
              e.size, int(e.x) - 128, int(e.y) - 128, g_cpu.pc & 0xFFFFFF);
      return;
    }
  }
}

uint8_t classify(uint32_t link, const SatEntry& e) {
  uint8_t kind = owner_from_records(e);
  const uint32_t tile = e.attribute & 0x7FF;
  if (host_body[tile] || (kd2_effects_is_marker(uint16_t(e.attribute)) && host_marker_at(tile, e.x, e.y))) return 3;
  for (uint32_t i = 0; i < s.effect_count; ++i)
    if (effects[i].link == int32_t(link)) return 3;
  if (kind) return kind;
  if (tiles_empty(e)) return 3;
  const uint32_t palette = (e.attribute >> 13) & 3, first = e.attribute & 0x7FF;
  if (e.size == 15 && (palette == 1 || palette == 2) && first >= 0x370 && first <= 0x47F) return 1;
  if (s.trace_enabled) report_unowned(link, e);
  return 0;
}

}  // namespace

// ---- What the host draws ----------------------------------------------------------

namespace {

// The host's markers by tile ($6EC..$6F0), each as its sprite table position
// (x & $1FF | (y & $3FF) << 9): up to six markers an actor, two of them
// sharing $6EE.
enum : uint32_t { MARKER_TILES = 5, MARKER_SLOTS = 2 * KD2_ACTOR_MAX };
uint32_t host_markers[MARKER_TILES][MARKER_SLOTS];
uint32_t host_marker_count[MARKER_TILES];

uint32_t table_position(int32_t x, int32_t y) { return (uint32_t(x + 128) & 0x1FF) | (uint32_t(y + 128) & 0x3FF) << 9; }

}  // namespace

void host_drawn_build(void) {
  uint8_t drawn[KD2_ACTOR_MAX + 1] = {};
  memset(host_marker_count, 0, sizeof host_marker_count);
  for (uint32_t i = 0; i < actors.count; ++i) {
    const Kd2Actor& a = actors.actors[i];
    if (a.id < 1 || a.id > KD2_ACTOR_MAX) continue;
    drawn[a.id] = 1;
    const uint8_t flags = ram[kd2obj::RAM_RECORDS + kd2obj::RECORD_BYTES * a.id + kd2obj::REC_MARKERS];
    if (!flags) continue;
    Kd2Marker markers[KD2_MARKER_MAX];
    const uint32_t n = kd2_world_markers(ram[kd2obj::RAM_SWITCHES], flags, a.x, a.y, markers);
    for (uint32_t m = 0; m < n; ++m) {
      const uint32_t k = (markers[m].attribute & 0x7FFu) - 0x6ECu;
      if (k < MARKER_TILES && host_marker_count[k] < MARKER_SLOTS)
        host_markers[k][host_marker_count[k]++] = table_position(markers[m].x, markers[m].y);
    }
  }
  const Kd2WorldContext context = world_context();
  kd2_actor_host_bodies(&context, drawn, host_body);
}

int host_marker_at(uint32_t tile, uint32_t table_x, uint32_t table_y) {
  const uint32_t k = (tile & 0x7FF) - 0x6ECu;
  if (k >= MARKER_TILES) return 0;
  const uint32_t at = (table_x & 0x1FF) | (table_y & 0x3FF) << 9;
  for (uint32_t i = 0; i < host_marker_count[k]; ++i)
    if (host_markers[k][i] == at) return 1;
  return 0;
}

// ---- The ownership walk -----------------------------------------------------------

void ownership_walk(void) {
  memset(owner_kind, 0, sizeof owner_kind);
  uint8_t visited[SPRITE_LINKS] = {};
  uint32_t link = 0;
  for (uint32_t step = 0;; ++step) {
    if (link >= SPRITE_LINKS || visited[link] || step == SPRITE_LINKS) {
      s.frame_reasons |= REASON_SPRITES;
      s.rejected = 1;
      return;
    }
    visited[link] = 1;
    const SatEntry e = sat_entry(link);
    owner_kind[link] = classify(link, e);
    if (e.link == 0) return;
    link = e.link;
  }
}

// ---- The layers ---------------------------------------------------------------------

namespace {

// plane A, plane B, sprite pixel, opaque, priority, shadow and highlight operators.
uint8_t layer_a[CANVAS_MAX], layer_b[CANVAS_MAX], spr[CANVAS_MAX], spr_op[CANVAS_MAX], spr_pri[CANVAS_MAX],
    shadow_op[CANVAS_MAX], hilite_op[CANVAS_MAX], mixed[CANVAS_MAX];

void draw_actor(const Kd2Actor& actor, int32_t y, int32_t width, int32_t l) {
  for (uint32_t n = actor.part_count > 2 ? 2 : actor.part_count; n-- > 0;) {
    const Kd2ActorPart& part = actor.parts[n];
    const int32_t py = y - (actor.y + part.dy);
    if (py < 0 || py > 31) continue;
    const int32_t x0 = l + actor.x + part.dx;
    if (x0 >= width || x0 + 32 <= 0) continue;
    const uint8_t priority = part.attribute >> 15;
    uint8_t pixels[32];
    kd2_actor_row(&part, py, pixels);
    for (int32_t px = 0; px < 32; ++px) {
      const int32_t X = x0 + px;
      if (!(pixels[px] & 0x0F) || X < 0 || X >= width) continue;
      spr[X] = pixels[px] & 0x3F;
      spr_op[X] = 1;
      spr_pri[X] = priority;
    }
  }
  const uint32_t record = kd2obj::RAM_RECORDS + kd2obj::RECORD_BYTES * actor.id;
  if (record + kd2obj::RECORD_BYTES > sizeof ram || !ram[record + kd2obj::REC_MARKERS]) return;
  Kd2Marker markers[6];
  const uint32_t count =
      kd2_world_markers(ram[kd2obj::RAM_SWITCHES], ram[record + kd2obj::REC_MARKERS], actor.x, actor.y, markers);
  kd2obj::markers_row(snapshot.vram, markers, count, y, width, l, spr, spr_op, spr_pri);
}

// Effects behind an actor: lower depth, or equal depth ranked after it.
bool behind(const Kd2Effect& effect, const Kd2Actor& actor) {
  const uint32_t rank = actor.id <= KD2_ACTOR_MAX ? actors.rank[actor.id] : 0;
  return effect.depth < actor.depth || (effect.depth == actor.depth && int64_t(rank) < int64_t(effect.order));
}

void objects_row(int32_t y, int32_t width, int32_t l) {
  uint32_t e = s.effect_count;
  for (uint32_t i = actors.count; i-- > 0;) {
    const Kd2Actor& actor = actors.actors[i];
    for (; e > 0 && behind(effects[e - 1], actor); --e)
      kd2obj::effect_row(snapshot.vram, &effects[e - 1], y, width, l, spr, spr_op, spr_pri);
    draw_actor(actor, y, width, l);
  }
  for (; e > 0; --e) kd2obj::effect_row(snapshot.vram, &effects[e - 1], y, width, l, spr, spr_op, spr_pri);
}

// The captured bytes of native columns 0..319 of a layer row, zero past the
// capture's row.
void native_row(const uint8_t* layer, const GvdpCapturedRow* capture, uint8_t out[NATIVE_W]) {
  const uint32_t first = capture->left_bar, room = first < uint32_t(GVDP_ROW_MAX) ? GVDP_ROW_MAX - first : 0;
  const uint32_t n = room < uint32_t(NATIVE_W) ? room : uint32_t(NATIVE_W);
  if (n) memcpy(out, layer + first, n);
  memset(out + n, 0, NATIVE_W - n);
}

// count bytes of src to canvas columns from dest on, those inside the canvas.
void copy_clipped(uint8_t* canvas, int32_t width, int32_t dest, const uint8_t* src, int32_t from, int32_t count) {
  int32_t first = from, last = from + count;
  if (dest + first < 0) first = -dest;
  if (dest + last > width) last = width - dest;
  if (last > first) memcpy(canvas + dest + first, src + first, size_t(last - first));
}

constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull, kNibbles = 0x0F0F0F0F0F0F0F0Full;

uint64_t load8(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

// The native world band checked against the predicted terrain (canvas
// column x + l), the HUD plane copied beside it into the other layer; the
// first disagreeing column that the HUD does not hide is the mismatch.
void verify_band(const Kd2WorldContext* context, int line, int32_t width, int32_t l, int32_t band,
                 const uint8_t* native_t, const uint8_t* hud, const uint8_t* terrain, uint8_t* other,
                 const GvdpCapturedRow* capture) {
  const int32_t end = band + BAND_W;
  int32_t lo = -l, hi = width - l;  // native columns inside the canvas
  lo = lo < band ? band : lo > end ? end : lo;
  hi = hi < lo ? lo : hi > end ? end : hi;
  if (hi > lo) memcpy(other + lo + l, hud + lo, size_t(hi - lo));
  auto outside = [&](int32_t from, int32_t to) {
    for (int32_t x = from; x < to; ++x) {
      const uint8_t predicted = terrain_pixel(context, x, line);
      if (predicted != native_t[x] && !hud_hides(hud[x])) {
        terrain_mismatch(line, x, predicted, native_t[x], l, capture);
        return true;
      }
    }
    return false;
  };
  if (outside(band, lo)) return;
  int32_t x = lo;
  // Eight columns a step: a byte lane is bad when it differs and the HUD
  // does not hide it.
  for (; x + 8 <= hi; x += 8) {
    const uint64_t d = load8(terrain + x + l) ^ load8(native_t + x), h = load8(hud + x);
    const uint64_t differs = ((d & kLow7) + kLow7) | d;
    const uint64_t hides = h & (((h & kNibbles) + kLow7));
    const uint64_t bad = differs & ~hides & kHigh;
    if (bad) {
      x += std::countr_zero(bad) / 8;
      terrain_mismatch(line, x, terrain[x + l], native_t[x], l, capture);
      return;
    }
  }
  for (; x < hi; ++x)
    if (terrain[x + l] != native_t[x] && !hud_hides(hud[x])) {
      terrain_mismatch(line, x, terrain[x + l], native_t[x], l, capture);
      return;
    }
  outside(hi, end);
}

// Native sprites copied by owner.
void native_sprites(int32_t y, int32_t width, int32_t l, int32_t hud_shift, const GvdpCapturedRow* capture) {
  bool traced = false;
  for (int x = 0; x < NATIVE_W; ++x) {
    const uint32_t p = capture->left_bar + uint32_t(x);
    if (p >= GVDP_ROW_MAX) break;
    // Eight columns without a sprite at once.
    if (!(x & 7) && p + 8 <= uint32_t(GVDP_ROW_MAX) && !load8(capture->sprite_owner + p)) {
      x += 7;
      continue;
    }
    const uint32_t owner = capture->sprite_owner[p];
    if (!owner) continue;
    if (owner > SPRITE_LINKS) {
      s.frame_reasons |= REASON_SPRITES;
      s.rejected = 1;
      return;
    }
    const uint32_t link = owner - 1;
    int32_t shift = l;
    switch (owner_kind[link]) {
      case 3: continue;
      case 2: shift = hud_shift; break;
      case 1: break;
      default: {
        const SatEntry e = sat_entry(link);
        const int32_t centre = int32_t(e.x) + int32_t(e.size & 0x0C) - 124;
        if (in_hud_band(centre)) {
          shift = hud_shift;
        } else if (s.trace_enabled && !traced) {
          traced = true;
          fprintf(stderr, "[kd2-reject] y=%d x=%d link=%u attr=%04X size=%02X sx=%d sy=%d\n", y, x, link, e.attribute,
                  e.size, int(e.x) - 128, int(e.y) - 128);
        }
      }
    }
    const int32_t X = x + shift;
    if (X < 0 || X >= width) continue;
    spr[X] = capture->sprite_color[p];
    spr_op[X] = capture->sprite_opaque[p];
    spr_pri[X] = capture->sprite_priority[p];
    shadow_op[X] = capture->shadow_ops[p];
    hilite_op[X] = capture->highlight_ops[p];
  }
}

// Palette 3 colours 14 and 15 of the host-drawn sprites become operators.
void sprite_operators(int32_t width) {
  for (int32_t X = 0; X < width; ++X) {
    if (!spr_op[X] || (spr[X] & 0x3E) != 0x3E) continue;
    (spr[X] & 1 ? shadow_op : hilite_op)[X] = 1;
    spr_op[X] = 0;
    spr[X] = 0;
  }
}

}  // namespace

namespace {

// The row's colours by mixed index (CRAM entry, shadowed, highlighted), built
// again only when the snapshot's CRAM differs from the one they were built from.
struct RowColours {
  bool built = false;
  uint16_t cram[64];
  uint32_t argb[256];
} row_colour_cache;

const uint32_t* row_colours(const uint16_t* cram) {
  RowColours& r = row_colour_cache;
  if (r.built && memcmp(r.cram, cram, sizeof r.cram) == 0) return r.argb;
  r.built = true;
  memcpy(r.cram, cram, sizeof r.cram);
  for (uint32_t c = 0; c < 64; ++c) {
    const uint32_t dac = genesis_dac_index(cram[c]);
    r.argb[c] = genesis_dac_colors[GENESIS_DAC_NORMAL][dac];
    r.argb[c | GVDP_INDEX_SHADOW] = genesis_dac_colors[GENESIS_DAC_SHADOW][dac];
    // The highlight bit decides when both are set.
    r.argb[c | GVDP_INDEX_HIGHLIGHT] = r.argb[c | GVDP_INDEX_SHADOW | GVDP_INDEX_HIGHLIGHT] =
        genesis_dac_colors[GENESIS_DAC_HIGHLIGHT][dac];
  }
  return r.argb;
}

}  // namespace

// ---- The row --------------------------------------------------------------------------

void world_row(int line, int width, const GvdpCapturedRow* capture, uint32_t* out) {
  if (!out || width < 1 || width > CANVAS_MAX) return;
  const size_t n = size_t(width);
  // The terrain layer is written whole below.
  memset(s.world_is_a ? layer_b : layer_a, 0, n), memset(spr, 0, n), memset(spr_op, 0, n);
  memset(spr_pri, 0, n), memset(shadow_op, 0, n), memset(hilite_op, 0, n);
  Kd2VisorFrame frame;
  if (!kd2_visor_layout(width, s.visor_offset, &frame)) {
    s.rejected = 1;
    fill(out, width, s.background);
    return;
  }
  const int32_t l = frame.world_shift;
  const int32_t band = s.hud_on_left ? HUD_W : 0, hud_first = s.hud_on_left ? 0 : NATIVE_W - HUD_W;
  const int32_t hud_dest = s.hud_on_left ? 0 : frame.hud_x;
  const int32_t hud_shift = s.hud_on_left ? 0 : frame.hud_sprite_shift;
  uint8_t* terrain = s.world_is_a ? layer_a : layer_b;
  uint8_t* other = s.world_is_a ? layer_b : layer_a;
  const Kd2WorldContext context = world_context();
  terrain_row(&context, -l, line, width, terrain);

  if (capture) {
    // The captured native rows of the terrain and HUD planes, zero past the
    // capture's row.
    uint8_t native_t[NATIVE_W], hud[NATIVE_W];
    native_row(s.world_is_a ? capture->plane_a : capture->plane_b, capture, native_t);
    native_row(s.world_is_a ? capture->plane_b : capture->plane_a, capture, hud);
    bool blank = line >= 0 && line < NATIVE_H && s.native_valid[line];
    for (int32_t x = band; x < band + BAND_W && blank; ++x)
      blank = native_image[line][x] == s.background && !(native_t[x] & 0x40) && !(hud[x] & 0x40);
    if (blank) {
      memset(terrain, 0, n);
    } else {
      verify_band(&context, line, width, l, band, native_t, hud, terrain, other, capture);
    }
    if (line >= 0 && line < 8) memcpy(hud_edges[line], hud + hud_first, HUD_W);
    if (line >= NATIVE_H - 8 && line < NATIVE_H) memcpy(hud_edges[8 + line - (NATIVE_H - 8)], hud + hud_first, HUD_W);
    if (!s.free_hud) {
      copy_clipped(other, width, hud_dest, hud + hud_first, 0, HUD_W);
    } else if (line >= 13 && line <= 212) {
      const int32_t start = (line >= 211 ? line - 196 : 12) - (s.hud_on_left ? 0 : 8);
      const int32_t length = (s.hud_on_left ? 102 : 94) - start - (line <= 15 ? 2 : 0);
      const int32_t first = start < 0 ? 0 : start, last = start + length > HUD_W ? HUD_W : start + length;
      if (last > first) copy_clipped(other, width, hud_dest + first, hud + hud_first + first, 0, last - first);
    }
  } else if (!s.free_hud && (line < 0 || line >= NATIVE_H)) {
    copy_clipped(other, width, hud_dest, hud_edges[(line < 0 ? 0 : 8) + (line & 7)], 0, HUD_W);
  }

  objects_row(line, width, l);
  const int sh = capture ? capture->shadow_highlight : (snapshot.regs[12] & 8) != 0;
  if (sh) sprite_operators(width);
  if (capture) native_sprites(line, width, l, hud_shift, capture);

  GvdpComposeInput in = {};
  in.width = in.active = width;
  in.backdrop = capture ? capture->backdrop : uint8_t(snapshot.regs[7] & 0x3F);
  in.bar_color = in.backdrop;
  in.display_enabled = 1;
  in.shadow_highlight = uint8_t(sh);
  in.a = layer_a, in.b = layer_b, in.spr_idx = spr, in.spr_op = spr_op, in.spr_hi = spr_pri;
  in.shadow_op = shadow_op, in.hilite_op = hilite_op;
  in.sprite_begin = 0, in.sprite_end = width;
  gvdp_compose_row(&in, mixed);
  const uint32_t* colours = row_colours(snapshot.cram);
  for (int32_t X = 0; X < width; ++X) out[X] = colours[mixed[X]];
}

}  // namespace kd2v
