// The battle fixture: its world, RAM and VDP state from a description.
#include "tests/kd2/kd2_battle_fixture.h"

#include <cstring>
#include <random>

#include "runtime/cpu/glue.h"

namespace {

enum : uint32_t {
  CAMERA_PAIR = 0x8000,  // where the camera pointer points (cell x, cell y)
  MAP = 0x9FD0,
  DEFINITIONS = 0x2C02,
  QUARTERS = 0x340A,
  BIAS = 0x6075,
  TYPES = 12,
  QUARTER_COUNT = 48,
  PATTERNS = 1000,  // distinct tiles 1..PATTERNS
};

int32_t mod(int32_t v, int32_t n) { return ((v % n) + n) % n; }

}  // namespace

Kd2Battle::Kd2Battle(const Kd2BattleSpec& s) : spec(s) {
  std::mt19937 rng(s.seed);
  auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto put16 = [&](uint32_t at, uint32_t v) {
    ram[at & 0xFFFF] = uint8_t(v >> 8);
    ram[(at + 1) & 0xFFFF] = uint8_t(v);
  };

  quarters.assign(QUARTER_COUNT, std::vector<uint16_t>(4));
  defs.assign(TYPES + 1, std::vector<uint16_t>(4));
  types.assign(40 * 40, 0);
  if (s.structured) {
    // Four ramps of 14 shades (green, blue, brown, grey) over a dark
    // backdrop, the grid lines colour 15; pattern p is shade p: its top row
    // and left column the grid, the rest the shade.
    auto nib = [](int v) { return (v & 7) << 1; };
    for (int pal = 0; pal < 4; ++pal) {
      vdp.cram(16 * pal, 0x0222);
      for (int k = 1; k <= 14; ++k) {
        const int v = (k + 1) / 2;  // 1..7
        const uint16_t ramp[4] = {uint16_t(nib(v / 3) << 8 | nib(v) << 4 | nib(v / 3)),
                                  uint16_t(nib(v) << 8 | nib(v / 2) << 4 | nib(v / 4)),
                                  uint16_t(nib(v / 4) << 8 | nib(v / 2) << 4 | nib(v)),
                                  uint16_t(nib(v) << 8 | nib(v) << 4 | nib(v))};
        vdp.cram(16 * pal + k, ramp[pal]);
      }
      vdp.cram(16 * pal + 15, 0x0EEE);
    }
    for (int p = 1; p <= 14; ++p)
      for (int y = 0; y < 8; ++y) vdp.pattern_row(p, y, y == 0 ? 0xFFFFFFFFu : 0xF0000000u | 0x01111111u * uint32_t(p));
    // Quarter q: shade 1 + q % 14 of ramp q / 14 % 4, no flips; type t's
    // quarters step through them; types step diagonally across the map.
    for (uint32_t q = 0; q < QUARTER_COUNT; ++q)
      for (auto& name : quarters[q]) name = tile(int(1 + q % 14), int(q / 14 % 4), false, false, false);
    for (uint32_t t = 1; t <= TYPES; ++t)
      for (uint32_t k = 0; k < 4; ++k) defs[t][k] = uint16_t((4 * (t - 1) + (k == 0 || k == 3 ? 0 : 1)) % QUARTER_COUNT);
    for (uint32_t i = 0; i < 40 * 40; ++i) types[i] = s.periodic ? 1 : uint8_t(1 + (i % 40 + i / 40) % TYPES);
  } else {
    // Colours: a random palette, the backdrop entry 0.
    for (int i = 0; i < 64; ++i) vdp.cram(i, uint16_t(u(0, 0xFFF)));
    // Tiles: every pattern its own random pixels, a third of them transparent.
    for (int p = 1; p <= int(PATTERNS); ++p)
      for (int y = 0; y < 8; ++y) {
        uint32_t row = 0;
        for (int x = 0; x < 8; ++x) row = row << 4 | uint32_t(u(0, 2) == 0 ? 0 : u(1, 15));
        vdp.pattern_row(p, y, row);
      }
    // Quarters of random names (tile, palette, flips, priority) and the types'
    // definitions over them; the map of random types (never the animated 20).
    for (auto& q : quarters)
      for (auto& name : q) name = tile(u(1, PATTERNS), u(0, 3), u(0, 3) == 0, u(0, 1), u(0, 1));
    for (uint32_t t = 1; t <= TYPES; ++t)
      for (int k = 0; k < 4; ++k) defs[t][size_t(k)] = uint16_t(u(0, QUARTER_COUNT - 1));
    for (auto& t : types) t = s.periodic ? 1 : uint8_t(u(1, TYPES));
  }
  for (uint32_t q = 0; q < QUARTER_COUNT; ++q)
    for (uint32_t t = 0; t < 4; ++t) put16(QUARTERS + 8 * q + 2 * t, uint16_t(quarters[q][t] - BIAS));
  for (uint32_t t = 1; t <= TYPES; ++t)
    for (uint32_t k = 0; k < 4; ++k)
      put16(DEFINITIONS + 8 * t + 2 * k, defs[t][k] | (!s.structured && u(0, 1) ? 0x0200 : 0));
  for (uint32_t i = 0; i < 40 * 40; ++i) {
    ram[MAP + 2 * i] = 0;  // no edges
    ram[MAP + 2 * i + 1] = types[i];
  }

  // The camera, the HUD words and the modal byte.
  put16(0x2A56, 0x00FF);
  put16(0x2A58, CAMERA_PAIR);
  ram[CAMERA_PAIR] = uint8_t(s.cell_x);
  ram[CAMERA_PAIR + 1] = uint8_t(s.cell_y);
  put16(0x2BF8, uint16_t(s.scroll_x));
  put16(0x2BFA, uint16_t(s.scroll_y));
  ram[0x2C08] = uint8_t(s.fine_x);
  ram[0x2C09] = uint8_t(s.fine_y);
  const uint16_t hud[4] = {0xE036, 0xE004, 0x00D8, 0x0010};
  for (uint32_t i = 0; i < 4; ++i) put16(0x2A5A + 2 * i, hud[i]);
  ram[0x0286] = 0;
  anchor_x = (s.scroll_x + 8 * s.fine_x + 160) & 0x1FF;
  if (anchor_x > 271) anchor_x -= 512;
  anchor_y = (8 * s.fine_y + 32 - s.scroll_y) & 0xFF;
  if (anchor_y > 143) anchor_y -= 256;
  model_x = 32 * s.cell_x - anchor_x;
  model_y = 32 * s.cell_y - anchor_y;

  // The VDP: the terrain plane at $C000, the other at $E000; the plane's own
  // scroll keeps world tiles on plane tiles (hs = -(model_x + shift_x) and
  // vs = model_y + shift_y, modulo 8, plus whole turns of 8).
  vdp.reg(2, s.terrain_a ? 0x30 : 0x38);
  vdp.reg(4, s.terrain_a ? 0x07 : 0x06);
  vdp.reg(11, 0x00);
  vdp.reg(16, s.plane_rows == 64 ? 0x11 : 0x01);
  hs = mod(-(model_x + s.shift_x) - 8 * s.plane_turns, 1024);
  vs = mod(model_y + s.shift_y + 8 * s.plane_turns, 1024);
  vdp.hscroll(0, s.terrain_a ? hs : 0, s.terrain_a ? 0 : hs);
  vdp.vsram(0, uint16_t(s.terrain_a ? vs : 0));
  vdp.vsram(1, uint16_t(s.terrain_a ? 0 : vs));
  const int32_t plane_w = 512, plane_h = 8 * s.plane_rows;
  const uint32_t base = plane_base(true);
  for (int ty = 0; ty < s.plane_rows; ++ty)
    for (int tx = 0; tx < 64; ++tx) {
      // The screen position this plane tile shows at (a tile the screen's
      // left or top edge cuts belongs to the screen), and the world there.
      const int32_t sx = mod(8 * tx + hs + 7, plane_w) - 7, sy = mod(8 * ty - vs + 7, plane_h) - 7;
      const uint16_t name = world_name(sx + model_x + s.shift_x, sy + model_y + s.shift_y);
      vdp.word(base + uint32_t(ty * 64 + tx) * 2, name);
    }
}

uint16_t Kd2Battle::world_name(int32_t wx, int32_t wy) const {
  if (wx < 0 || wy < 0 || wx >= 1280 || wy >= 1280) return 0;
  const uint32_t type = types[size_t(wy / 32 * 40 + wx / 32)];
  const int qi = ((wy & 31) / 16) * 2 + (wx & 31) / 16;
  const int t = ((wy & 15) / 8) * 2 + (wx & 15) / 8;
  return quarters[defs[type][size_t(qi)]][size_t(t)];
}

void Kd2Battle::install_ram() const { memcpy(g_ram, ram.data(), ram.size()); }

GvdpCapturedRow Kd2Battle::capture(int line) {
  GvdpCapturedRow row;
  memset(&row, 0, sizeof row);
  gvdp_capture_scanline(vdp.vdp, line, &row);
  return row;
}

uint8_t Kd2Battle::terrain(const GvdpCapturedRow& row, int x) const {
  const uint8_t* layer = spec.terrain_a ? row.plane_a : row.plane_b;
  return layer[row.left_bar + uint32_t(x)];
}

uint32_t Kd2Battle::plane_base(bool terrain_plane) const { return terrain_plane ? 0xC000 : 0xE000; }

void Kd2Battle::hud_name(int cx, int cy, uint16_t entry) {
  vdp.word(plane_base(false) + uint32_t(cy * 64 + cx) * 2, entry);
}
