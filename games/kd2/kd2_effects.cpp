// Game 2's effect sprites: the draw list's effect nodes (byte +2 $FF)
// matched against the 4 x 4-tile entries of the VDP sprite table by the
// attribute the game gives each effect kind, their drawing order, and the
// effect rows the world-row composer draws from VRAM.
//
// Work RAM: the draw list at $9D3A (as the actors'), node +3 the effect kind
// c and +4 its depth; RAM byte $BCE6 + 8 c the kind's attribute selector.
#include "games/kd2/kd2_effects.h"

#include "games/kd2/kd2_objects_internal.h"

using namespace kd2obj;

namespace {

// Turns the draw list and the sprite table into a list of on-screen effects, and draws an effect
// one row at a time. The collector gathers candidate nodes first, then follows the sprite chain
// from entry 0 and pairs fitting sprites with them, so its output is in chain order. effects_sort
// puts that into drawing order, and effect_row writes an effect's pixels into three parallel row
// buffers. No state is kept between calls.
enum : uint32_t {
  IMAGE_BYTES = 0x10000,
  CANDIDATE_NODES = 40,
  SPRITES = 80,
  EFFECT_SIZE = 15,
  ATTRIBUTE_BIAS = 0xC1F5,
};

uint32_t word(const uint8_t* image, uint32_t offset) {
  return uint32_t(image[offset & 0xFFFF]) << 8 | image[(offset + 1) & 0xFFFF];
}

struct Candidate {
  uint16_t attribute;
  bool used;
  int32_t depth, order;
};

}  // namespace

// Adding 276 modulo 2048 maps tile $6EC to 0 and $6F0 to 4, so one compare covers the range; the
// flip, palette and priority bits are masked off.
int kd2_effects_is_marker(uint16_t attribute) { return ((attribute + 276u) & 0x7FF) < 5; }

uint32_t kd2_effects_collect(const Kd2WorldContext* c, uint32_t sprite_table, Kd2Effect* out, uint32_t capacity) {
  if (!c || !c->ram || c->ram_size < IMAGE_BYTES || !c->vdp || c->vdp_size < IMAGE_BYTES || !out) return 0;
  // The table's entries wrap in VRAM as the renderer reads them.
  if (sprite_table > 0xFFFF || (c->ram[RAM_SWITCHES] & 0x08)) return 0;
  const uint8_t* ram = c->ram;
  const uint8_t* vram = c->vdp;
  Candidate candidates[CANDIDATE_NODES];
  uint32_t candidate_count = 0;
  bool visited[DRAW_LIST_NODES] = {};
  uint32_t link = word(ram, RAM_DRAW_LIST);
  for (uint32_t j = 0; j < CANDIDATE_NODES && link != 0; ++j) {
    // A link must lie on the 8-byte grid from 4 to 572 (slot 71) and be new; otherwise the whole
    // result is dropped, not just the tail.
    if (link < 4 || link > 572 || (link - 4) % 8 || visited[(link - 4) / 8]) return 0;
    visited[(link - 4) / 8] = true;
    const uint32_t node = RAM_DRAW_LIST + link;
    if (ram[node + 2] == 0xFF) {
      const uint32_t kind = ram[node + 3];
      // Selector 0 gives $C1F5, selector 1 $C205, 16 tiles further on. The order j counts the
      // other nodes walked too.
      candidates[candidate_count++] = {uint16_t(16 * ram[RAM_EFFECT_ATTRS + 8 * kind] + ATTRIBUTE_BIAS), false,
                                       int16_t(word(ram, node + 4)), int32_t(j)};
    }
    link = word(ram, node);
  }
  uint32_t count = 0;
  bool seen[SPRITES] = {};
  uint32_t sprite = 0;
  for (uint32_t n = 0; n < SPRITES && count < capacity; ++n) {
    seen[sprite] = true;
    const uint32_t entry = sprite_table + 8 * sprite;
    const uint32_t size = vram[(entry + 2) & 0xFFFF];
    const uint16_t attribute = uint16_t(word(vram, entry + 4));
    if (size == EFFECT_SIZE) {
      for (uint32_t k = 0; k < candidate_count; ++k) {
        Candidate& cand = candidates[k];
        // A candidate serves one sprite, so two nodes with equal attributes pair with two sprites,
        // in list and chain order.
        if (cand.used || cand.attribute != attribute) continue;
        cand.used = true;
        // Hardware coordinates start 128 pixels before the screen; the link slot receives the
        // sprite's own table index.
        out[count++] = {attribute,
                        uint8_t(size),
                        0,
                        int32_t(word(vram, entry + 6) & 0x1FF) - 128,
                        int32_t(word(vram, entry) & 0x3FF) - 128,
                        cand.depth,
                        cand.order,
                        int32_t(sprite),
                        1};
        break;
      }
    }
    sprite = vram[(entry + 3) & 0xFFFF] & 0x7F;
    // A bad or repeated link ends the chain but keeps the matches so far.
    if (sprite == 0 || sprite >= SPRITES || seen[sprite]) break;
  }
  return count;
}

namespace kd2obj {

void effects_sort(Kd2Effect* effects, uint32_t count) {
  if (!effects) return;
  for (uint32_t i = 1; i < count; ++i) {
    const Kd2Effect e = effects[i];
    uint32_t j = i;
    // Greater depth goes first, ties by lower order: (5,3), (7,9), (5,1) become (7,9), (5,1),
    // (5,3).
    while (j > 0 && (effects[j - 1].depth < e.depth ||
                     (effects[j - 1].depth == e.depth && effects[j - 1].order > e.order))) {
      effects[j] = effects[j - 1];
      --j;
    }
    effects[j] = e;
  }
}

void effect_row(const uint8_t* vram, const Kd2Effect* e, int32_t y, int32_t width, int32_t shift, uint8_t* sprite,
                uint8_t* opaque, uint8_t* priority) {
  if (!vram || !e || !sprite || !opaque || !priority) return;
  const int32_t tiles_high = (e->size & 3) + 1, tiles_wide = ((e->size >> 2) & 3) + 1;
  const int32_t height = 8 * tiles_high, span = 8 * tiles_wide;
  if (y < e->y || y >= e->y + height) return;
  const uint32_t attribute = e->attribute;
  int32_t r = y - e->y;
  if (attribute & 0x1000) r = height - 1 - r;
  for (int32_t i = 0; i < span; ++i) {
    const int32_t p = e->x + shift + i;
    if (p < 0 || p >= width) continue;
    const int32_t g = (attribute & 0x0800) ? span - 1 - i : i;
    // Tiles run down each column first: in a 4-high sprite, g 10 and r 17 give 4 * 1 + 2, the
    // seventh tile.
    const uint32_t tile = ((attribute & 0x7FF) + uint32_t(tiles_high * (g / 8) + r / 8)) & 0x7FF;
    const uint8_t byte = vram[tile * 32 + 4 * uint32_t(r & 7) + uint32_t(g / 2 & 3)];
    const uint32_t pixel = (g & 1) ? byte & 0x0F : byte >> 4;
    if (!pixel) continue;
    // Palette bits 13 and 14 land in bits 4 and 5: $C1F5 with pixel 5 gives $25.
    sprite[p] = uint8_t(((attribute >> 9) & 0x30) | pixel);
    opaque[p] = 1;
    priority[p] = uint8_t(attribute >> 15);
  }
}

}  // namespace kd2obj
