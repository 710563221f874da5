// A consistent game-2 battle built from a small description, for the video
// producer's tests: the camera in work RAM, a 40 x 40 world map with cell
// definitions and quarters, distinct tile patterns in VRAM, and the terrain
// plane (the plane at $C000; plane A, or plane B with A at $E000) filled by
// this fixture's own placement of world tiles at the camera's scroll, so that
// the real renderer shows what the world model predicts. Also the standard
// HUD words, $FF0286 clear and a HUD plane (the other plane) that is empty
// except where a test puts something. Rows come from the renderer with their
// capture records.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/machine/vdp.h"
#include "runtime/machine/vdp_render.h"
#include "tests/machine/render_fixture.h"

struct Kd2BattleSpec {
  int32_t cell_x = 10, cell_y = 12;  // camera cell (1..33)
  int32_t fine_x = 5, fine_y = 3;
  int32_t scroll_x = 40, scroll_y = -24;  // the game's scroll words
  bool terrain_a = true;  // A at $C000 with B at $E000; else A at $E000, B at $C000
  int32_t plane_rows = 32;  // plane height in cells (32 or 64; 64 wide)
  int32_t plane_turns = 3;  // extra 8-pixel steps of the plane's own scroll
  // The world as the plane shows it, moved by this many pixels against the
  // camera's prediction (0, 0: aligned).
  int32_t shift_x = 0, shift_y = 0;
  bool periodic = false;  // every cell the same (a terrain that repeats every 32 pixels)
  // Tiles a person can review: each an 8-pixel grid square in one shade of
  // four colour ramps, the cell types stepping diagonally across the map;
  // else random pixels, names and types from the seed (the noise case).
  bool structured = false;
  uint32_t seed = 1;
};

class Kd2Battle {
 public:
  explicit Kd2Battle(const Kd2BattleSpec& spec);

  // Copies the fixture's work RAM into g_ram.
  void install_ram() const;
  // The renderer's capture record of a line of the fixture's VDP state.
  GvdpCapturedRow capture(int line);
  // The terrain plane's byte in a capture record at native column x.
  uint8_t terrain(const GvdpCapturedRow& row, int x) const;
  uint32_t plane_base(bool terrain_plane) const;
  // Puts a name-table entry into the HUD plane (the plane not the terrain).
  void hud_name(int cx, int cy, uint16_t entry);

  Kd2BattleSpec spec;
  RenderFixture vdp;
  std::vector<uint8_t> ram = std::vector<uint8_t>(65536);
  int32_t anchor_x = 0, anchor_y = 0, model_x = 0, model_y = 0, hs = 0, vs = 0;

 private:
  uint16_t world_name(int32_t wx, int32_t wy) const;
  std::vector<uint8_t> types;                  // 40 x 40
  std::vector<std::vector<uint16_t>> quarters;  // quarter -> four names
  std::vector<std::vector<uint16_t>> defs;      // type -> four quarter numbers
};
