// The synthetic battle: the fixture, its HUD panel and its actors.
#include "tests/kd2/kd2_battle_scene.h"

#include <cstring>
#include <memory>
#include <random>

#include "games/kd2/kd2_actors.h"
#include "games/kd2/kd2_objects_internal.h"

namespace {

enum : int { HUD_TILE = 0x7F0 };

Kd2BattleSpec scene_spec(void) {
  Kd2BattleSpec spec;
  spec.terrain_a = false;  // the HUD plane (A) over the terrain
  spec.structured = true;  // a grid of shaded squares, reviewable by eye
  spec.seed = 77;
  return spec;
}

}  // namespace

Kd2BattleScene::Kd2BattleScene() : battle(scene_spec()) {
  using namespace kd2obj;
  battle.vdp.pattern_solid(HUD_TILE, 7);
  for (int cy = 0; cy < 32; ++cy)
    for (int c = 0; c < 13; ++c) battle.hud_name(27 + c, cy, tile(HUD_TILE, 2, true));

  // One pattern for every actor, from the image's stream of code $0105
  // through the script of state 0.
  std::mt19937 rng(61);
  uint8_t pixels[KD2_PART_BYTES];
  for (auto& p : pixels) p = uint8_t((rng() % 3 ? 1 + rng() % 15 : 0) << 4 | (rng() % 3 ? 1 + rng() % 15 : 0));
  rom.code_stream(0x0105, rom.stream(pixels));
  rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 0, 0, rom.script({0x01, 0x05, 0x10}));

  Kd2ObjectRam r(battle.ram);
  const int cells[3][2] = {{2, 1}, {-1, 3}, {1, -1}};
  std::vector<Kd2ObjectRam::Node> nodes;
  std::vector<Kd2ObjectRam::CacheNode> cache;
  for (uint32_t i = 0; i < 3; ++i) {
    uint8_t* rec = r.record(7 + i);
    memset(rec, 0, RECORD_BYTES);
    rec[REC_TYPE] = 7;
    rec[REC_CELL_X] = uint8_t(battle.spec.cell_x + cells[i][0]);
    rec[REC_CELL_Y] = uint8_t(battle.spec.cell_y + cells[i][1]);
    rec[REC_FINE_X] = 5;
    rec[REC_FINE_Y] = 3;
    rec[REC_HEIGHT] = 2;
    nodes.push_back({uint8_t(7 + i), 0, int16_t(10 * i)});
    cache.push_back({uint8_t(7 + i), 0x0105, uint16_t(0x10 + 0x10 * i), 0, 0, 0, 0, 0});
  }
  r.draw_list(nodes);
  r.cache(cache);

  // The bodies as the game keeps them: uploaded at base + $37E and listed
  // as 4 x 4 sprites in the table, in the collection's order.
  const Kd2WorldContext c = {rom.rom.data(), uint32_t(rom.rom.size()), battle.ram.data(), uint32_t(battle.ram.size()),
                             reinterpret_cast<const uint8_t*>(battle.vdp.vdp), uint32_t(sizeof(GenesisVdp))};
  std::unique_ptr<Kd2ActorSet> set(new Kd2ActorSet());
  if (!kd2_actors_collect(&c, set.get())) return;
  actors = set->count;
  for (uint32_t i = 0; i < set->count; ++i) {
    const Kd2Actor& a = set->actors[i];
    const uint32_t t = cache[size_t(a.id - 7)].base + BODY_TILE_BIAS;
    memcpy(battle.vdp.vdp->vram + 32 * t, a.parts[0].pixels, KD2_PART_BYTES);
    battle.vdp.sprite(int(i), a.x + a.parts[0].dx, a.y + a.parts[0].dy, 4, 4, i + 1 < set->count ? int(i + 1) : 0,
                      uint16_t((a.parts[0].attribute & 0xF800) | t));
  }
}
