// Random VDP states, RAM, ROM and arguments through every reader and layout
// of the game-1 wide producer, with fixed seeds. The sources are heap blocks
// of exactly their size (ROM and RAM often shorter than the game's), so the
// sanitizer build catches any read outside one; every result is checked to
// lie in its range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "games/kd1/kd1_effects.h"
#include "games/kd1/kd1_layout.h"
#include "games/kd1/kd1_scenes.h"
#include "games/kd1/kd1_world.h"
#include "runtime/machine/vdp.h"

namespace {

using Rng = std::mt19937;

// Three seeded tests feed mostly invalid input to the producer's functions and check what a
// successful return promises. Purely random bytes would rarely form a valid actor, so helpers
// plant tables, compressed streams and scripts in some ROMs, and counters in the world test
// confirm that enough probes succeeded. The scene and fade functions keep state between calls, set
// by their observe functions, so the tests that drive them finish with a reset.
int32_t any_coordinate(Rng& rng) {
  switch (rng() % 6) {
    case 0: return (int32_t)rng();  // anything, INT32_MIN and INT32_MAX included
    case 1: return rng() % 2 ? INT32_MIN : INT32_MAX;
    // Four draws in six land in -500..899, around the edges of the canvases and the map, where the
    // extremes alone would test little but rejection.
    default: return (int32_t)(rng() % 1400) - 500;
  }
}

void fill(Rng& rng, uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = (uint8_t)rng();
}

bool alpha_opaque(uint32_t argb) { return (argb >> 24) == 0xFF; }

TEST(Kd1VideoFuzz, ScenesOnRandomVdpStates) {
  Rng rng(0x6B643173);
  auto vdp = std::make_unique<GenesisVdp>();
  for (int round = 0; round < 300; ++round) {
    // The fill stops at dma_read; that member and those after it keep their initial values.
    fill(rng, reinterpret_cast<uint8_t*>(vdp.get()), offsetof(GenesisVdp, dma_read));
    for (int i = 0; i < 24; ++i) {
      if (rng() % 3 == 0) vdp->regs[i] = 0xFF;  // full bytes where the VDP uses a few bits
    }
    static const uint32_t kScenePcs[] = {0x001950, 0x01C5A4, 0x01C9CE, 0x01E024,
                                         0x01D7B6, 0x001B38, 0x001C40, 0x01BC04};
    kd1_scenes_observe(kScenePcs[rng() % 8]);
    for (int probe = 0; probe < 200; ++probe) {
      int32_t x = any_coordinate(rng), y = any_coordinate(rng);
      // Starting at -1 makes a reader that returns success without writing its outputs fail the
      // checks below.
      int32_t px = -1, py = -1;
      if (kd1_scenes_plane_b_coordinates(vdp.get(), x, y, &px, &py)) {
        ASSERT_GE(px, 0);
        ASSERT_GE(py, 0);
        ASSERT_LT(px, 1024);
        ASSERT_LT(py, 1024);
      }
      // Bit 6 must be set exactly when the low four bits are nonzero: 0x45 and 0x30 pass, 0x40 and
      // 0x05 fail.
      for (uint8_t b : {kd1_scenes_plane_b(vdp.get(), x, y), kd1_scenes_menu_background_b(vdp.get(), x, y)})
        ASSERT_EQ((b & 0x40) != 0, (b & 0x0F) != 0);
      ASSERT_TRUE(alpha_opaque(kd1_scenes_background_for(rng() % 10, vdp.get(), x, y)));
      ASSERT_TRUE(alpha_opaque(kd1_scenes_background(vdp.get(), x, y)));
    }
    int32_t canvas = 300 + (int32_t)(rng() % 500);
    std::vector<uint32_t> native(320, 0xFF123456u);
    // Zero has no alpha, so a column the row function leaves unwritten fails the opacity check.
    std::vector<uint32_t> out((size_t)canvas, 0);
    int32_t line = any_coordinate(rng);
    int made = kd1_scenes_row(vdp.get(), line, native.data(), 320, out.data(), canvas);
    uint32_t kind = kd1_scenes_kind();
    // Success depends on width and scene kind alone, so even an extreme line must be accepted:
    // kind 7 gives 0 at width 319 and 1 at 320.
    ASSERT_EQ(made, canvas >= 320 && ((kind >= 1 && kind <= 4) || kind == 7) ? 1 : 0);
    if (made) {
      for (uint32_t v : out) ASSERT_TRUE(alpha_opaque(v));
    }
  }
  kd1_scenes_reset();
}

// Writes big-endian and drops each byte that falls past the end: 0x1234 stores 0x12 at a and 0x34
// at a + 1.
void put16(std::vector<uint8_t>& m, uint32_t a, uint32_t v) {
  for (uint32_t i = 0; i < 2; ++i)
    if (a + i < m.size()) m[a + i] = (uint8_t)(v >> (8 - 8 * i));
}
void put32(std::vector<uint8_t>& m, uint32_t a, uint32_t v) {
  put16(m, a, v >> 16);
  put16(m, a + 2, v & 0xFFFF);
}

// A stream that decodes to 512 bytes, one byte of it sometimes spoilt.
std::vector<uint8_t> lz_stream(Rng& rng) {
  // The first two bytes are the decoded size, 0x0200 = 512, high byte first; the third is
  // arbitrary.
  std::vector<uint8_t> s = {0x02, 0x00, (uint8_t)rng()};
  uint32_t done = 0;
  while (done < 512) {
    // A run is at most 128 bytes, as its length less one must fit in seven bits, and never passes
    // the end: at done = 500 the room is 12.
    uint32_t room = 512 - done < 128 ? 512 - done : 128;
    uint32_t n = 1 + rng() % room;
    // A copy needs earlier output, so the first run is a literal. Bit 7 marks a copy, and its
    // second byte stays below the number of bytes already produced: at done = 10 it is 0..9.
    if (done && rng() % 2) {
      s.push_back((uint8_t)(0x80 | (n - 1)));
      s.push_back((uint8_t)(rng() % (done < 256 ? done : 256)));
    } else {
      s.push_back((uint8_t)(n - 1));
      for (uint32_t i = 0; i < n; ++i) s.push_back((uint8_t)rng());
    }
    done += n;
  }
  if (rng() % 4 == 0) s[rng() % s.size()] = (uint8_t)rng();
  return s;
}

// A 1 MiB ROM with the game's actor tables: every type on one frame table
// (16 streams, frames 192 on through the global table) and one script table
// whose scripts are random runs of the script's operations.
std::vector<uint32_t> plant_actor_tables(Rng& rng, std::vector<uint8_t>& rom) {
  // The streams start behind room for 256 two-byte entries. One stream takes at most 3 + 2 * 512 =
  // 1027 bytes, so all 16 end well below G and their offsets from F fit in 16 bits.
  const uint32_t F = 0x090000, G = 0x0A0000, S = 0x0B0000, streams = F + 0x200, scripts = S + 0x1000;
  uint32_t at = streams;
  uint32_t starts[16];
  for (uint32_t& st : starts) {
    std::vector<uint8_t> lz = lz_stream(rng);
    std::copy(lz.begin(), lz.end(), rom.begin() + at);
    st = at;
    at += (uint32_t)lz.size();
  }
  put32(rom, 0x070000, G);
  for (uint32_t r = 0; r < 192; ++r) put16(rom, F + 2 * r, starts[r % 16] - F);
  // Frames from 192 on use absolute 32-bit pointers instead of offsets; subtracting 768 = 4 * 192
  // puts frame 192 at G itself.
  for (uint32_t r = 192; r < 256; ++r) put32(rom, G + 4 * r - 768, starts[r % 16]);
  for (uint32_t t = 1; t < 256; ++t) {
    // Slots are 8 bytes but groups of 16 types start only 40 bytes apart, so they overlap: type 17
    // shares 0x070038 with type 6. This is harmless only because every type gets the same two
    // pointers.
    uint32_t e = t == 118 ? 0x070128 : 0x070010 + (t - 1) / 16 * 40 + (t - 1) % 16 * 8;
    put32(rom, e, F);
    put32(rom, e + 4, S);
  }
  // Offsets run from 0x1000 to 0x2EFF, inside the script area, but may point into the middle of an
  // operation.
  for (uint32_t i = 0; i < 0x800; i += 2) put16(rom, S + i, 0x1000 + rng() % 0x1F00);
  for (uint32_t p = scripts; p < scripts + 0x2000;) {
    uint32_t kind = rng() % 20;
    if (kind < 14) {  // frame entry
      // The first byte stays below 0xFC, because 0xFC to 0xFF introduce the other operations.
      rom[p++] = (uint8_t)(rng() % 0xFC);
      rom[p++] = (uint8_t)rng();
      rom[p++] = (uint8_t)(rng() % 64);
    } else if (kind < 16) {  // loop
      rom[p++] = 0xFF;
      rom[p++] = (uint8_t)(int8_t)((int)(rng() % 40) - 30);
      rom[p++] = (uint8_t)(rng() % 5);
    } else if (kind < 17) {  // jump
      rom[p++] = 0xFE;
      rom[p++] = (uint8_t)(int8_t)((int)(rng() % 40) - 20);
    } else if (kind < 18) {  // skip
      rom[p++] = 0xFD;
      rom[p++] = (uint8_t)rng();
    } else {  // far jump, mostly into the scripts
      rom[p] = 0xFC;
      // The target sits at the next even address after the opcode: for p = 0x0B1000 it is
      // 0x0B1002, leaving one byte unset, and for 0x0B1001 also 0x0B1002, leaving none.
      put32(rom, (p + 2) & ~1u, rng() % 8 ? scripts + rng() % 0x2000 : (uint32_t)rng());
      p = ((p + 2) & ~1u) + 4;
    }
  }
  for (int i = 0; i < 32; ++i) rom[0x070000 + rng() % 0x50000] = (uint8_t)rng();  // a few spoilt bytes
  return std::vector<uint32_t>(starts, starts + 16);
}

TEST(Kd1VideoFuzz, WorldReadersOnRandomSources) {
  Rng rng(0x776F726C);
  int terrain = 0, decoded = 0, frames = 0, listed = 0;
  for (int round = 0; round < 120; ++round) {
    const uint32_t rom_sizes[] = {0, 1, 0x100, 0x070100, 0x100000};
    const uint32_t ram_sizes[] = {0, 0x10, 0x7C00, 0xFFFF, 0x10000};
    std::vector<uint8_t> rom(rom_sizes[rng() % 5]), ram(ram_sizes[rng() % 5]), vram(rng() % 4 ? 0x10000 : 0x8000);
    fill(rng, rom.data(), rom.size());
    fill(rng, ram.data(), ram.size());
    fill(rng, vram.data(), vram.size());
    // Planting needs the full 1 MiB, since the stream copy and script bytes are stored without the
    // bounds check of put16.
    const bool planted = rom.size() == 0x100000 && rng() % 4 != 0;
    std::vector<uint32_t> streams;
    if (planted) streams = plant_actor_tables(rng, rom);
    // Sources without a null pointer for an empty block: a heap block of
    // one byte stands for "present, size 0".
    std::vector<uint8_t> none(1);
    WorldSource src{rom.empty() ? none.data() : rom.data(), (uint32_t)rom.size(),
                    ram.empty() ? none.data() : ram.data(), (uint32_t)ram.size(), vram.data(),
                    (uint32_t)vram.size()};
    for (int probe = 0; probe < 400; ++probe) {
      int32_t cx = (int32_t)(rng() % 44) - 2, cy = (int32_t)(rng() % 44) - 2;
      int32_t px = (int32_t)(rng() % 36) - 2, py = (int32_t)(rng() % 36) - 2;
      if (rng() % 20 == 0) cx = any_coordinate(rng);
      uint8_t b = 0, p = 0;
      if (kd1_world_terrain_plane(&src, cx, cy, px, py, &b)) {
        ++terrain;
        // Cells run from -2 to 41 and pixels from -2 to 33, so this catches a reader that accepts
        // a position just outside the 40 x 40 map.
        ASSERT_TRUE(cx >= 0 && cx < 40 && cy >= 0 && cy < 40 && px >= 0 && px < 32 && py >= 0 && py < 32);
        ASSERT_EQ((b & 0x40) != 0, (b & 0x0F) != 0);
        // Both readers must agree: the pixel is the plane byte without its top two bits.
        ASSERT_EQ(kd1_world_terrain_pixel(&src, cx, cy, px, py, &p), 1);
        ASSERT_EQ(p, b & 0x3F);
      }
    }
    // Terrain rows against the pixel reader (random start, length and line,
    // negative and past the map included).
    for (int probe = 0; probe < 20; ++probe) {
      const int64_t x0 = (int64_t)(rng() % 1500) - 100, y = (int64_t)(rng() % 1340) - 30;
      const int32_t count = (int32_t)(rng() % 769);
      // The extra last byte is a guard that shows a write past count.
      std::vector<uint8_t> row((size_t)count + 1, 0xEE);
      kd1_world_terrain_row(&src, x0, y, count, row.data());
      ASSERT_EQ(row[(size_t)count], 0xEE);
      for (int32_t i = 0; i < count; ++i) {
        const int64_t x = x0 + i;
        // 0xEE stands for "not written". Pixels off the 1280 x 1280 map, or refused by the plane
        // reader, must stay untouched in the row: with x0 = -100 the first 100 bytes keep it.
        uint8_t b = 0xEE;
        if (x >= 0 && y >= 0 && x < 1280 && y < 1280)
          kd1_world_terrain_plane(&src, (int32_t)(x / 32), (int32_t)(y / 32), (int32_t)(x % 32), (int32_t)(y % 32), &b);
        ASSERT_EQ(row[(size_t)i], b) << x0 << " " << y << " " << i;
      }
    }
    uint8_t block[512];
    for (int probe = 0; probe < 200; ++probe) {
      // Two draws in three fall inside the ROM or up to 7 bytes past its end, where a header or
      // run is cut short.
      uint32_t at = rng() % 3 == 0 ? (uint32_t)rng() : (uint32_t)(rng() % (rom.size() + 8));
      if (planted && rng() % 2) at = streams[rng() % streams.size()];
      decoded += kd1_world_decompress(&src, at, block);
    }
    for (int probe = 0; probe < 200; ++probe) {
      uint8_t record[16];
      fill(rng, record, sizeof record);
      if (planted && rng() % 2) record[0] = (uint8_t)(1 + rng() % 255);
      ActorFrame frame;
      uint32_t id = rng() % 300;
      if (kd1_world_actor_frame(&src, record, id, &frame)) {
        ++frames;
        // Type 0 and ids from 256 up must be refused; ids are drawn up to 299 to try that.
        ASSERT_NE(record[0], 0);
        ASSERT_LT(id, 256u);
        for (int k = 0; k < 16; ++k) {
          uint8_t v = 0xEE;
          ASSERT_EQ(kd1_world_actor_pixel(&frame, (int32_t)(rng() % 32), (int32_t)(rng() % 32), &v), 1);
          ASSERT_LT(v, 64);
        }
      }
    }
    VisibleActor list[KD1_VISIBLE_ACTORS_MAX];
    for (int probe = 0; probe < 20; ++probe) {
      int32_t l = any_coordinate(rng), t = any_coordinate(rng), r = any_coordinate(rng), b = any_coordinate(rng);
      uint32_t n = kd1_visible_actors_rect(&src, l, t, r, b, list);
      listed += n;
      ASSERT_LE(n, KD1_VISIBLE_ACTORS_MAX);
      if (n) {
        // Short RAM or an empty or inverted rectangle must give an empty list.
        ASSERT_TRUE(ram.size() == 0x10000 && r > l && b > t);
      }
      bool seen[256] = {};
      for (uint32_t i = 0; i < n; ++i) {
        ASSERT_GE(list[i].id, 1u);
        ASSERT_LE(list[i].id, 253u);
        ASSERT_FALSE(seen[list[i].id]);
        seen[list[i].id] = true;
        if (i) {
          // Keys never increase along the list; equal neighbours are allowed.
          ASSERT_GE(list[i - 1].sort_key, list[i].sort_key);
        }
      }
      // The result is ignored; the call only exercises its memory accesses.
      kd1_visible_actors(&src, r, b, list);
    }
  }
  // The sources reached past the first checks.
  EXPECT_GT(terrain, 1000);
  EXPECT_GT(decoded, 100);
  EXPECT_GT(frames, 100);
  EXPECT_GT(listed, 1000);
}

TEST(Kd1VideoFuzz, LayoutsAndEffects) {
  Rng rng(0x6C61796F);
  std::vector<uint32_t> native(320);
  for (uint32_t& v : native) v = rng();
  for (int round = 0; round < 3000; ++round) {
    int32_t width = (int32_t)(rng() % 900);
    if (rng() % 8 == 0) width = any_coordinate(rng);
    int32_t line = rng() % 4 ? (int32_t)(rng() % 260) - 20 : any_coordinate(rng);
    // A width outside 1..1024 gets one-element buffers, so the layout functions must reject it
    // before touching a pixel.
    size_t cells = width > 0 && width <= 1024 ? (size_t)width : 1;
    std::vector<uint32_t> in(cells), out(cells);
    for (uint32_t& v : in) v = rng();
    out = in;
    int relaid = kd1_menu_layout_row(rng() % 8, line, native.data(), out.data(), width);
    if (relaid) {
      ASSERT_TRUE(width >= 320 && width <= 768 && line >= 56 && line <= 199);
    }
    int mapped = kd1_menu_layout_map_row(line, native.data(), in.data(), out.data(), width);
    ASSERT_EQ(mapped, width >= 320 && width <= 768 && line >= 0 && line <= 223 ? 1 : 0);
    // The fade trusts out to hold width pixels.
    if ((size_t)width == cells) {
      // Runs only when the buffer really has width elements; a negative width converts to a huge
      // size_t and is skipped.
      int faded = kd1_intro_fade_row(out.data(), width, rng() % 2 ? 320 : 256, line, rng() % 2, rng() % 2, rng());
      if (faded) {
        ASSERT_TRUE(width > 320 && line >= 0 && line <= 223);
      }
    }
    VisorLayout v;
    if (kd1_visor_layout(width, any_coordinate(rng), &v)) {
      ASSERT_TRUE(width >= 320 && width <= 768);
      ASSERT_GE(v.native_left, 0);
      ASSERT_LE(v.native_left + 320, width);
      ASSERT_LE(v.offset_low, v.offset_tiles);
      ASSERT_LE(v.offset_tiles, v.offset_high);
      // The two conversions must be exact inverses, also for INT32_MIN and INT32_MAX, which line
      // can be.
      ASSERT_EQ(kd1_visor_native_x(&v, kd1_visor_canvas_x(&v, line)), line);
    }
    uint32_t h = rng() & 0x3F;
    kd1_hazard_effects_observe(&h, 0x005000 + rng() % 0x12000);
    ASSERT_LT(h, 64u);
    // Half the calls use one fixed address, which a random draw from the 0x1000 around it would
    // seldom hit.
    kd1_intro_fade_observe(rng() % 2 ? 0x01C7D0 : 0x01C000 + rng() % 0x1000);
    ASSERT_LE(kd1_intro_fade_active(), 1);
  }
  kd1_intro_fade_reset();
}

}  // namespace
