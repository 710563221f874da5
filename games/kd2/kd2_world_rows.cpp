// Game 2's battle rows: the sprite ownership walk over the VDP sprite table
// and the composition of one wide world row from its own layers (predicted
// terrain verified against the native terrain plane, the HUD plane, the
// host-drawn actors, markers and effects, the native sprites shifted by
// owner), mixed by the renderer's own priority and shadow/highlight rules.
//
// Sections: the ownership walk; the layers; the row.
//
// Runs once per output row: fixed arrays only, no allocation.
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

uint8_t classify(const Kd2WorldContext* context, uint32_t link, const SatEntry& e) {
  uint8_t kind = owner_from_records(e);
  if (kd2_actor_native_sat_body(context, uint16_t(e.attribute)) || kd2_effects_is_marker(uint16_t(e.attribute)))
    return 3;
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

// ---- The ownership walk -----------------------------------------------------------

void ownership_walk(void) {
  memset(owner_kind, 0, sizeof owner_kind);
  uint8_t visited[SPRITE_LINKS] = {};
  const Kd2WorldContext context = world_context();
  uint32_t link = 0;
  for (uint32_t step = 0;; ++step) {
    if (link >= SPRITE_LINKS || visited[link] || step == SPRITE_LINKS) {
      s.frame_reasons |= REASON_SPRITES;
      s.rejected = 1;
      return;
    }
    visited[link] = 1;
    const SatEntry e = sat_entry(link);
    owner_kind[link] = classify(&context, link, e);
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
    const uint8_t priority = part.attribute >> 15;
    for (int32_t px = 0; px < 32; ++px) {
      const int32_t X = x0 + px;
      uint8_t pixel;
      if (X < 0 || X >= width || !kd2_actor_pixel(&part, px, py, &pixel) || !(pixel & 0x0F)) continue;
      spr[X] = pixel & 0x3F;
      spr_op[X] = 1;
      spr_pri[X] = priority;
    }
  }
  const uint32_t record = kd2obj::RAM_RECORDS + kd2obj::RECORD_BYTES * actor.id;
  if (record + kd2obj::RECORD_BYTES > sizeof ram) return;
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

// The captured byte at native column x of a layer row.
uint8_t cap(const uint8_t* layer, const GvdpCapturedRow* capture, int x) {
  const uint32_t p = capture->left_bar + uint32_t(x);
  return p < GVDP_ROW_MAX ? layer[p] : 0;
}

// Native sprites copied by owner.
void native_sprites(int32_t y, int32_t width, int32_t l, int32_t hud_shift, const GvdpCapturedRow* capture) {
  bool traced = false;
  for (int x = 0; x < NATIVE_W; ++x) {
    const uint32_t p = capture->left_bar + uint32_t(x);
    if (p >= GVDP_ROW_MAX) break;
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

// ---- The row --------------------------------------------------------------------------

void world_row(int line, int width, const GvdpCapturedRow* capture, uint32_t* out) {
  if (!out || width < 1 || width > CANVAS_MAX) return;
  const size_t n = size_t(width);
  memset(layer_a, 0, n), memset(layer_b, 0, n), memset(spr, 0, n), memset(spr_op, 0, n);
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
    const uint8_t* native_t = s.world_is_a ? capture->plane_a : capture->plane_b;
    const uint8_t* hud = s.world_is_a ? capture->plane_b : capture->plane_a;
    bool blank = line >= 0 && line < NATIVE_H && s.native_valid[line];
    for (int32_t x = band; x < band + BAND_W && blank; ++x)
      blank = native_image[line][x] == s.background && !(cap(native_t, capture, x) & 0x40) &&
              !(cap(hud, capture, x) & 0x40);
    if (blank) {
      memset(terrain, 0, n);
    } else {
      bool verified = true;
      for (int32_t x = band; x < band + BAND_W; ++x) {
        const int32_t X = x + l;
        const uint8_t h = cap(hud, capture, x), native = cap(native_t, capture, x);
        const uint8_t predicted = X >= 0 && X < width ? terrain[X] : terrain_pixel(&context, x, line);
        if (X >= 0 && X < width) other[X] = h;
        if (verified && predicted != native && !((h & 0x80) && (h & 0x0F))) {
          verified = false;
          terrain_mismatch(line, x, predicted, native, l, capture);
        }
      }
    }
    if (line >= 0 && line < 8)
      for (int32_t c = 0; c < HUD_W; ++c) hud_edges[line][c] = cap(hud, capture, hud_first + c);
    if (line >= NATIVE_H - 8 && line < NATIVE_H)
      for (int32_t c = 0; c < HUD_W; ++c) hud_edges[8 + line - (NATIVE_H - 8)][c] = cap(hud, capture, hud_first + c);
    if (!s.free_hud) {
      for (int32_t c = 0; c < HUD_W; ++c)
        if (hud_dest + c < width) other[hud_dest + c] = cap(hud, capture, hud_first + c);
    } else if (line >= 13 && line <= 212) {
      const int32_t start = (line >= 211 ? line - 196 : 12) - (s.hud_on_left ? 0 : 8);
      const int32_t length = (s.hud_on_left ? 102 : 94) - start - (line <= 15 ? 2 : 0);
      for (int32_t c = start; c < start + length; ++c)
        if (c >= 0 && c < HUD_W && hud_dest + c < width) other[hud_dest + c] = cap(hud, capture, hud_first + c);
    }
  } else if (!s.free_hud && (line < 0 || line >= NATIVE_H)) {
    const uint8_t* edge = hud_edges[(line < 0 ? 0 : 8) + (line & 7)];
    for (int32_t c = 0; c < HUD_W; ++c)
      if (hud_dest + c < width) other[hud_dest + c] = edge[c];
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
  for (int32_t X = 0; X < width; ++X) {
    const uint8_t m = mixed[X];
    const int mode = m & GVDP_INDEX_HIGHLIGHT ? GENESIS_DAC_HIGHLIGHT : m & GVDP_INDEX_SHADOW ? GENESIS_DAC_SHADOW
                                                                                             : GENESIS_DAC_NORMAL;
    out[X] = genesis_dac_colors[mode][genesis_dac_index(snapshot.cram[m & 0x3F])];
  }
}

}  // namespace kd2v
