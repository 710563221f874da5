// The synthetic battle of the game-2 program's battle mode: the battle
// fixture with the terrain on plane B, the HUD panel on the right (plane A's
// opaque high tiles over its 13 columns) and three actors in view, drawn by
// the VDP from their uploaded bodies and by the host from the ROM tables'
// scripts and patterns. kd2_battle_data writes it into the program; the
// process test builds the same scene to know the frame the program shows.
#pragma once

#include "tests/kd2/kd2_battle_fixture.h"
#include "tests/kd2/kd2_objects_fixture.h"

struct Kd2BattleScene {
  Kd2BattleScene();

  Kd2ObjectRom rom;
  Kd2Battle battle;
  uint32_t actors = 0;  // actors the producer's collection finds
};
