// Game 1's world readers on synthetic snapshots (our own bytes in test-built
// ROM, RAM and VRAM images): the LZ decompressor, actor frames through their
// scripts, terrain cells and the visible-actor list.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "games/kd1/kd1_world.h"

namespace {

struct World {
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x100000), ram = std::vector<uint8_t>(0x10000),
                       vram = std::vector<uint8_t>(0x10000);
  uint32_t rom_size = 0x100000;

  WorldSource src() const {
    return WorldSource{rom.data(), rom_size, ram.data(), (uint32_t)ram.size(), vram.data(), (uint32_t)vram.size()};
  }
  static void put16(std::vector<uint8_t>& m, uint32_t a, uint32_t v) {
    m[a] = (uint8_t)(v >> 8);
    m[a + 1] = (uint8_t)v;
  }
  static void put32(std::vector<uint8_t>& m, uint32_t a, uint32_t v) {
    put16(m, a, v >> 16);
    put16(m, a + 2, v & 0xFFFF);
  }
  void rom_bytes(uint32_t a, const std::vector<uint8_t>& b) { std::memcpy(&rom[a], b.data(), b.size()); }
  // A literal stream of 512 bytes made by gen(i).
  template <class Gen>
  uint32_t literal_stream(uint32_t a, Gen gen) {
    put16(rom, a, 512);
    rom[a + 2] = 0;
    uint32_t p = a + 3;
    for (int t = 0; t < 4; ++t) {
      rom[p++] = 0x7F;
      for (int i = 0; i < 128; ++i) rom[p++] = gen(t * 128 + i);
    }
    return p - a;
  }
  // Pattern n's row y as eight nibbles, leftmost in the top.
  void pattern_row(uint32_t n, uint32_t y, uint32_t row) {
    for (uint32_t i = 0; i < 4; ++i) vram[(n * 32 + y * 4 + i) & 0xFFFF] = (uint8_t)(row >> (24 - 8 * i));
  }
};

std::vector<uint8_t> header(uint32_t size = 512) { return {(uint8_t)(size >> 8), (uint8_t)size, 0x01}; }

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// n literal bytes in tokens of up to 128; `payload` gets the bytes.
std::vector<uint8_t> literals(int n, std::vector<uint8_t>* payload = nullptr) {
  std::vector<uint8_t> out;
  int i = 0;
  while (n > 0) {
    int k = n > 128 ? 128 : n;
    out.push_back((uint8_t)(k - 1));
    for (int j = 0; j < k; ++j, ++i) {
      out.push_back((uint8_t)(i * 7 + 3));
      if (payload) payload->push_back((uint8_t)(i * 7 + 3));
    }
    n -= k;
  }
  return out;
}

// ---- Decompressor -------------------------------------------------------------

struct LzCase {
  const char* name;
  std::vector<uint8_t> stream;
  int32_t rom_cut;            // ROM size = stream start + stream size + rom_cut
  std::vector<uint8_t> want;  // empty: the stream fails
};

TEST(Kd1World, DecompressorTable) {
  const uint8_t A = 0xA5, B = 0x3C;
  std::vector<uint8_t> payload, run(512, A), pairs(512);
  std::vector<uint8_t> plain = cat({header(), literals(512, &payload)});
  for (size_t i = 0; i < 512; ++i) pairs[i] = i % 2 ? B : A;
  const LzCase cases[] = {
      {"literals, ending with the ROM", plain, 0, payload},
      {"distance-1 run", cat({header(), {0x00, A, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFE, 0x00}}), 0, run},
      {"distance-2 run", cat({header(), {0x01, A, B, 0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0xFD, 0x01}}), 0, pairs},
      {"size word 511", cat({header(511), literals(512)}), 0, {}},
      {"size word 1024", cat({header(1024), literals(512)}), 0, {}},
      {"distance before the start", cat({header(), {0x01, A, B, 0x80, 0x02}, literals(509)}), 0, {}},
      {"distance before the start, first token", cat({header(), {0x80, 0x00}, literals(512)}), 0, {}},
      {"literal token past 512", cat({header(), literals(511), {0x01, 1, 2}}), 0, {}},
      {"copy token past 512", cat({header(), literals(511), {0x81, 0x00}}), 0, {}},
      {"stream past the ROM end", plain, -1, {}},
      {"copy distance past the ROM end", cat({header(), literals(511), {0x80}}), 0, {}},
      {"header past the ROM end", header(), -2, {}},
  };
  for (const LzCase& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    const uint32_t at = 0x40000;
    w.rom_bytes(at, c.stream);
    w.rom_size = (uint32_t)((int64_t)at + (int64_t)c.stream.size() + c.rom_cut);
    WorldSource src = w.src();
    std::vector<uint8_t> out(512, 0xEE);
    ASSERT_EQ(kd1_world_decompress(&src, at, out.data()), c.want.empty() ? 0 : 1);
    if (!c.want.empty()) {
      EXPECT_EQ(out, c.want);
    }
  }
  World w;
  WorldSource src = w.src();
  uint8_t out[512];
  EXPECT_EQ(kd1_world_decompress(&src, 0xFFFFFFFFu, out), 0) << "offset past the ROM";
  EXPECT_EQ(kd1_world_decompress(nullptr, 0, out), 0);
  EXPECT_EQ(kd1_world_decompress(&src, 0, nullptr), 0);
}

// ---- Actor frames -------------------------------------------------------------

constexpr uint32_t kGlobal = 0x080000, kFrames = 0x0A0000, kScripts = 0x0B0000, kScript = kScripts + 0x100;
// Frame r's stream.
constexpr uint32_t stream_at(uint32_t r) { return kFrames + 0x1000 + r * 0x400; }

uint32_t type_entry(uint32_t t) { return t == 118 ? 0x070128 : 0x070010 + (t - 1) / 16 * 40 + (t - 1) % 16 * 8; }

// A ROM with actor types 1..255 on one frame table and one script table;
// script set 2, offset 4 starts at kScript; frames r = 0..15 are streams
// filled with r x $11, frame 192 (through the global table) with $C0.
World actor_world() {
  World w;
  World::put32(w.rom, 0x070000, kGlobal);
  for (uint32_t t = 1; t < 256; ++t) {
    World::put32(w.rom, type_entry(t), kFrames);
    World::put32(w.rom, type_entry(t) + 4, kScripts);
  }
  for (uint32_t r = 0; r < 16; ++r) {
    uint32_t at = stream_at(r);
    World::put16(w.rom, kFrames + 2 * r, at - kFrames);
    w.literal_stream(at, [r](int) { return (uint8_t)(r * 0x11); });
  }
  World::put32(w.rom, kGlobal, 0x0D0000);  // global + 4 x 192 - 768
  w.literal_stream(0x0D0000, [](int) { return (uint8_t)0xC0; });
  World::put16(w.rom, kScripts + 8 * 2 + 4, kScript - kScripts);
  return w;
}

struct Record {
  uint8_t b[16] = {};
  Record(uint8_t type, uint8_t clock) {
    b[0] = type;
    b[1] = 5;  // offset 4: bit 0 ignored
    b[7] = 2;
    b[8] = clock;
  }
};

struct ScriptCase {
  const char* name;
  std::vector<uint8_t> script;
  uint8_t clock;
  bool ok;
  uint8_t h, r;
};

TEST(Kd1World, ActorScripts) {
  std::vector<uint8_t> skips4095, skips4096;
  for (int i = 0; i < 4095; ++i) skips4095.insert(skips4095.end(), {0xFD, 0x00});
  skips4096 = cat({skips4095, {0xFD, 0x00}});
  const uint32_t far = kScripts + 0x8000;  // even
  const std::vector<uint8_t> far_long = {(uint8_t)(far >> 24), (uint8_t)(far >> 16), (uint8_t)(far >> 8), (uint8_t)far};
  const ScriptCase cases[] = {
      {"first entry", {0x00, 5, 10}, 3, true, 0x00, 5},
      {"clock subtracts", {0x00, 1, 5, 0x08, 2, 5, 0x10, 3, 5}, 7, true, 0x08, 2},
      {"clock subtracts to the third", {0x00, 1, 5, 0x08, 2, 5, 0x10, 3, 5}, 10, true, 0x10, 3},
      {"clock equal to the duration moves on", {0x00, 1, 5, 0x08, 2, 5}, 5, true, 0x08, 2},
      // A loop of n runs its body n + 1 times, then falls through.
      {"loop 3, fourth pass", {0x00, 1, 1, 0xFF, 0xFA, 3, 0x00, 9, 100}, 3, true, 0x00, 1},
      {"loop 3, falls through", {0x00, 1, 1, 0xFF, 0xFA, 3, 0x00, 9, 100}, 4, true, 0x00, 9},
      {"loop 1, second pass", {0x00, 1, 1, 0xFF, 0xFA, 1, 0x00, 9, 100}, 1, true, 0x00, 1},
      {"loop 1, falls through", {0x00, 1, 1, 0xFF, 0xFA, 1, 0x00, 9, 100}, 2, true, 0x00, 9},
      {"jump forward", {0xFE, 3, 0x00, 7, 100, 0x00, 8, 100}, 0, true, 0x00, 8},
      {"jump back", {0x00, 1, 1, 0xFE, 0xFB}, 9, true, 0x00, 1},
      {"skip", {0xFD, 0xFF, 0x00, 5, 10}, 0, true, 0x00, 5},
      {"far jump at an even offset", cat({{0xFC, 0x00}, far_long}), 0, true, 0x20, 11},
      {"far jump at an odd offset", cat({{0x00, 0, 0, 0xFC}, far_long}), 0, true, 0x20, 11},
      {"4,095 skips, then the entry", cat({skips4095, {0x00, 5, 10}}), 0, true, 0x00, 5},
      {"4,096 skips", cat({skips4096, {0x00, 5, 10}}), 0, false, 0, 0},
      {"self-loop", {0xFE, 0xFE}, 0, false, 0, 0},
      {"far jump past the ROM", {0xFC, 0x00, 0x00, 0x10, 0x00, 0x00}, 0, false, 0, 0},
      {"jump before the ROM start", {0xFC, 0x00, 0x00, 0x00, 0x00, 0x10}, 0, false, 0, 0},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    World w = actor_world();
    w.rom_bytes(kScript, c.script);
    w.rom_bytes(far, {0x20, 11, 50});
    w.rom_bytes(0x10, {0xFE, 0xC0});  // from $10 back by $40: before $000000
    WorldSource src = w.src();
    Record rec(3, c.clock);
    ActorFrame frame{};
    ASSERT_EQ(kd1_world_actor_frame(&src, rec.b, 7, &frame), c.ok ? 1 : 0);
    if (!c.ok) continue;
    EXPECT_EQ(frame.script, c.h * 256 + c.r);
    EXPECT_EQ(frame.attribute, (c.h / 8) * 0x800);
    const uint8_t fill = (uint8_t)(c.r * 0x11);  // frames 0..15
    for (int i = 0; i < 512; ++i) ASSERT_EQ(frame.pixels[i], fill) << i;
  }
}

TEST(Kd1World, ActorFrameTablesAndTypes) {
  World w = actor_world();
  WorldSource src = w.src();
  ActorFrame frame{};
  // Frame 192 comes from the global table.
  w.rom_bytes(kScript, {0x00, 192, 10});
  src = w.src();
  ASSERT_EQ(kd1_world_actor_frame(&src, Record(3, 0).b, 7, &frame), 1);
  EXPECT_EQ(frame.pixels[0], 0xC0);
  EXPECT_EQ(frame.script, 192);
  // Type 118 has a table entry of its own, type 117 the formula's.
  const uint32_t other = kScripts + 0x2000;
  World::put32(w.rom, 0x070128 + 4, other);
  World::put16(w.rom, other + 8 * 2 + 4, 0x100);
  w.rom_bytes(other + 0x100, {0x00, 4, 10});
  w.rom_bytes(kScript, {0x00, 2, 10});
  World::put32(w.rom, 0x070010 + 7 * 40 + 5 * 8 + 4, 0);  // where the formula would put type 118
  src = w.src();
  ASSERT_EQ(kd1_world_actor_frame(&src, Record(118, 0).b, 7, &frame), 1);
  EXPECT_EQ(frame.script, 4);
  ASSERT_EQ(kd1_world_actor_frame(&src, Record(117, 0).b, 7, &frame), 1);
  EXPECT_EQ(frame.script, 2);
}

TEST(Kd1World, ActorAttribute) {
  const struct {
    uint8_t type, set_byte, lock, h;
    uint32_t id;
    uint16_t want;
  } cases[] = {
      {20, 0, 0, 0x00, 5, 0x2000},     {20, 0, 0, 0x00, 0x85, 0x4000},  {20, 10, 0, 0x00, 5, 0x0000},
      {15, 0, 0, 0x00, 5, 0x0000},     {16, 0, 0, 0x00, 5, 0x2000},     {47, 6, 0, 0x00, 5, 0x0000},
      {48, 6, 0, 0x00, 5, 0x2000},     {20, 0, 1, 0x00, 5, 0x0000},     {5, 0, 0, 0x18, 5, 0x1800},
      {20, 0, 0, 0x28, 5, 0x2800},     {20, 0, 0, 0xF8, 0x80, 0xF800},  {20, 0, 0, 0x80, 0xFF, 0xC000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " " << int(c.set_byte) << " " << int(c.lock) << " "
                                    << int(c.h) << " " << c.id);
    World w = actor_world();
    // The animation set byte also picks the script: every set starts at kScript.
    World::put16(w.rom, kScripts + 8u * c.set_byte + 4, kScript - kScripts);
    w.rom_bytes(kScript, {c.h, 1, 10});
    WorldSource src = w.src();
    Record rec(c.type, 0);
    rec.b[7] = c.set_byte;
    rec.b[14] = c.lock;
    ActorFrame frame{};
    ASSERT_EQ(kd1_world_actor_frame(&src, rec.b, c.id, &frame), 1);
    EXPECT_EQ(frame.attribute, c.want);
  }
}

TEST(Kd1World, ActorFrameRefusals) {
  ActorFrame frame{};
  {
    World w = actor_world();
    w.rom_bytes(kScript, {0x00, 1, 10});
    WorldSource src = w.src();
    EXPECT_EQ(kd1_world_actor_frame(&src, Record(3, 0).b, 7, &frame), 1) << "the base case works";
    EXPECT_EQ(kd1_world_actor_frame(&src, Record(0, 0).b, 7, &frame), 0) << "type 0";
    EXPECT_EQ(kd1_world_actor_frame(&src, Record(3, 0).b, 256, &frame), 0) << "id 256";
    EXPECT_EQ(kd1_world_actor_frame(&src, nullptr, 7, &frame), 0);
    EXPECT_EQ(kd1_world_actor_frame(&src, Record(3, 0).b, 7, nullptr), 0);
    EXPECT_EQ(kd1_world_actor_frame(nullptr, Record(3, 0).b, 7, &frame), 0);
  }
  const struct {
    const char* name;
    void (*spoil)(World&);
  } cases[] = {
      {"frame table 0", [](World& w) { World::put32(w.rom, type_entry(3), 0); }},
      {"script table 0", [](World& w) { World::put32(w.rom, type_entry(3) + 4, 0); }},
      {"frame table past the ROM", [](World& w) { World::put32(w.rom, type_entry(3), 0x100000); }},
      {"script table past the ROM", [](World& w) { World::put32(w.rom, type_entry(3) + 4, 0x100000); }},
      {"script start word past the ROM", [](World& w) { World::put32(w.rom, type_entry(3) + 4, 0x0FFFFF - 20); }},
      {"frame offset past the ROM",
       [](World& w) {
         World::put32(w.rom, type_entry(3), 0x0FFF00);
         World::put16(w.rom, 0x0FFF02, 0xFFFF);
       }},
      {"frame offset word past the ROM", [](World& w) { World::put32(w.rom, type_entry(3), 0x0FFFFD); }},
      {"global table past the ROM",
       [](World& w) {
         World::put32(w.rom, 0x070000, 0xFFFFFF00u);
         w.rom_bytes(kScript, {0x00, 200, 10});
       }},
      {"stream with a bad size", [](World& w) { World::put16(w.rom, stream_at(1), 0x0100); }},
      {"ROM cut before the script", [](World& w) { w.rom_size = kScript + 2; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w = actor_world();
    w.rom_bytes(kScript, {0x00, 1, 10});
    c.spoil(w);
    WorldSource src = w.src();
    EXPECT_EQ(kd1_world_actor_frame(&src, Record(3, 0).b, 7, &frame), 0);
  }
}

// A decoded frame's bytes map to pixels by the frame layout; the attribute's
// flips mirror the lookup and its palette line comes with every pixel.
TEST(Kd1World, ActorPixelsAndFlips) {
  World w = actor_world();
  w.literal_stream(stream_at(0), [](int i) { return (uint8_t)(i * 37 + (i >> 3)); });
  const struct {
    uint8_t h;
    bool hflip, vflip;
    uint8_t palette;
  } cases[] = {{0x00, false, false, 0}, {0x08, true, false, 0}, {0x10, false, true, 0}, {0x18, true, true, 0},
               {0x60, false, false, 3}, {0x78, true, true, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.h));
    w.rom_bytes(kScript, {c.h, 0, 10});
    WorldSource src = w.src();
    ActorFrame frame{};
    Record rec(3, 0);  // type 3: no palette line of its own
    ASSERT_EQ(kd1_world_actor_frame(&src, rec.b, 7, &frame), 1);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        int sx = c.hflip ? 31 - x : x, sy = c.vflip ? 31 - y : y;
        int i = (sx / 8) * 128 + (sy / 8) * 32 + (sy % 8) * 4 + (sx % 8) / 2;
        uint8_t b = (uint8_t)(i * 37 + (i >> 3));
        uint8_t want = (uint8_t)(c.palette * 16 + ((sx & 1) ? (b & 15) : (b >> 4)));
        uint8_t got = 0xEE;
        ASSERT_EQ(kd1_world_actor_pixel(&frame, x, y, &got), 1);
        ASSERT_EQ(got, want) << x << "," << y;
      }
    uint8_t got;
    EXPECT_EQ(kd1_world_actor_pixel(&frame, 32, 0, &got), 0);
    EXPECT_EQ(kd1_world_actor_pixel(&frame, 0, -1, &got), 0);
    EXPECT_EQ(kd1_world_actor_pixel(nullptr, 0, 0, &got), 0);
  }
  // Byte 1 holds pixels (2, 0) and (3, 0); byte 4 row 1; byte 32 row 8; byte 128 column 8.
  ActorFrame f{};
  f.pixels[1] = 0xAB;
  f.pixels[4] = 0xC0;
  f.pixels[32] = 0xD0;
  f.pixels[128] = 0xE0;
  uint8_t v;
  const struct {
    int x, y;
    uint8_t want;
  } probes[] = {{2, 0, 0xA}, {3, 0, 0xB}, {0, 1, 0xC}, {0, 8, 0xD}, {8, 0, 0xE}};
  for (const auto& p : probes) {
    ASSERT_EQ(kd1_world_actor_pixel(&f, p.x, p.y, &v), 1);
    EXPECT_EQ(v, p.want) << p.x << "," << p.y;
  }
}

// ---- Terrain ------------------------------------------------------------------

enum : uint32_t { kTerrain = 0x7BF8, kOriginCol = 0x7BD4, kOriginRow = 0x7BD5 };

TEST(Kd1World, LiveCellsInsideTheWindow) {
  World w;
  w.ram[kOriginCol] = 4;
  w.ram[kOriginRow] = 2;
  w.ram[0x0208] = 61;  // column offset: wraps past 64
  w.ram[0x0209] = 30;  // row offset: wraps past 32
  // Cell (5, 3): a = 5 + 3 - 4 = 4, b = 3 + 1 - 2 = 2.
  w.ram[kTerrain + 5 + 40 * 3] = 128;
  w.pattern_row(9, 2, 0x0000000Au);       // pixel (7, 2) colour 10
  w.pattern_row(9, 5, 0xB0000000u);       // pixel (0, 5) colour 11
  // Pixel (15, 10) of the cell: tile column a x 4 + 1 + 61 = 78 -> 14,
  // tile row b x 4 + 1 + 30 = 39 -> 7.
  World::put16(w.vram, 0xE000 + 2 * (7 * 64 + 14), 0x2000 | 9);            // palette 1
  World::put16(w.vram, 0xE000 + 2 * (7 * 64 + 15), 0x8000 | 0x1800 | 9);   // high, both flips
  WorldSource src = w.src();
  uint8_t p = 0;
  ASSERT_EQ(kd1_world_terrain_plane(&src, 5, 3, 15, 10, &p), 1);
  EXPECT_EQ(p, 0x40 | 0x10 | 10);
  ASSERT_EQ(kd1_world_terrain_pixel(&src, 5, 3, 15, 10, &p), 1);
  EXPECT_EQ(p, 16 + 10);
  // Pixel (16 + 7, 8 + 2): the flipped tile's (0, 5).
  ASSERT_EQ(kd1_world_terrain_plane(&src, 5, 3, 23, 10, &p), 1);
  EXPECT_EQ(p, 0x80 | 0x40 | 11);
  ASSERT_EQ(kd1_world_terrain_plane(&src, 5, 3, 14, 10, &p), 1);
  EXPECT_EQ(p, 0x10) << "a transparent pixel still answers";
  // Cells of 128 outside the 16 x 8 window give no pixel.
  const struct {
    int cx, cy;
    bool inside;
  } cells[] = {{1, 1, true}, {0, 1, false}, {16, 1, true}, {17, 1, false}, {1, 0, false}, {1, 8, true}, {1, 9, false}};
  for (const auto& c : cells) {
    w.ram[kTerrain + (uint32_t)c.cx + 40 * (uint32_t)c.cy] = 128;
    src = w.src();
    EXPECT_EQ(kd1_world_terrain_plane(&src, c.cx, c.cy, 0, 0, &p), c.inside ? 1 : 0) << c.cx << "," << c.cy;
  }
}

TEST(Kd1World, TerrainBlocksWithFlips) {
  World w;
  const uint32_t type = 7;
  w.ram[kTerrain + 2 + 40 * 6] = (uint8_t)type;
  // Quadrants: block 3 top-left, 200 bottom-right.
  w.ram[0x0206 + 4 * type + 0] = 3;
  w.ram[0x0206 + 4 * type + 3] = 200;
  // Block 3's top-right name word: pattern 1 + $052, horizontal flip.
  World::put16(w.ram, 0x060A + 8 * 3 + 2, 0x0800 | 1);
  // Block 200's bottom-left word: pattern 2 + $052, vertical flip, high.
  World::put16(w.ram, 0x060A + 8 * 200 + 4, 0x8000 | 0x1000 | 2);
  w.pattern_row(0x053, 0, 0x0000000Cu);  // (7, 0) colour 12
  w.pattern_row(0x054, 7, 0xD0000000u);  // (0, 7) colour 13
  WorldSource src = w.src();
  uint8_t p = 0;
  // (8, 0): top-left quadrant's top-right tile; flipped, so tile pixel (7, 0).
  ASSERT_EQ(kd1_world_terrain_plane(&src, 2, 6, 8, 0, &p), 1);
  EXPECT_EQ(p, 0x40 | 0x30 | 12) << "palette line 3 from $6052";
  // (16, 24): bottom-right quadrant's bottom-left tile, flipped: (0, 7).
  ASSERT_EQ(kd1_world_terrain_plane(&src, 2, 6, 16, 24, &p), 1);
  EXPECT_EQ(p, 0x80 | 0x40 | 0x30 | 13);
  ASSERT_EQ(kd1_world_terrain_pixel(&src, 2, 6, 16, 24, &p), 1);
  EXPECT_EQ(p, 48 + 13);
  // No pixel: an empty cell, arguments out of range, a short source.
  EXPECT_EQ(kd1_world_terrain_plane(&src, 3, 6, 0, 0, &p), 0);
  for (auto a : {std::initializer_list<int>{40, 0, 0, 0}, {0, 40, 0, 0}, {-1, 0, 0, 0}, {2, 6, 32, 0}, {2, 6, 0, -1}})
    EXPECT_EQ(kd1_world_terrain_plane(&src, a.begin()[0], a.begin()[1], a.begin()[2], a.begin()[3], &p), 0);
  WorldSource short_vram = src;
  short_vram.vram_size = 0x8000;
  EXPECT_EQ(kd1_world_terrain_plane(&short_vram, 2, 6, 8, 0, &p), 0);
  WorldSource short_ram = src;
  short_ram.ram_size = kTerrain;
  EXPECT_EQ(kd1_world_terrain_plane(&short_ram, 2, 6, 8, 0, &p), 0);
  EXPECT_EQ(kd1_world_terrain_plane(nullptr, 2, 6, 8, 0, &p), 0);
}

// ---- Visible actors -------------------------------------------------------------

enum : uint32_t { kActorMap = 0x6F34, kRecords = 0x5F34 };

void place(World& w, uint32_t k, uint32_t j, uint32_t slot, uint8_t id) { w.ram[kActorMap + 80 * j + 2 * k + slot] = id; }
void record(World& w, uint8_t id, uint8_t x, uint8_t y, uint8_t height) {
  uint8_t* r = &w.ram[kRecords + 16u * id];
  r[0] = 1;
  r[4] = x;
  r[5] = y;
  r[6] = height;
}

TEST(Kd1World, VisibleActors) {
  World w;
  World::put16(w.ram, 0x0204, (uint16_t)-100);
  World::put16(w.ram, 0x0206, 50);
  w.ram[kOriginCol] = 2;
  w.ram[kOriginRow] = 1;
  // Id 9 in three cells: listed once, from the first in map order.
  place(w, 5, 3, 1, 9);
  place(w, 1, 20, 0, 9);
  place(w, 30, 39, 1, 9);
  record(w, 9, 4, 6, 2);
  // Ids that never count.
  place(w, 6, 3, 0, 254);
  place(w, 6, 3, 1, 255);
  place(w, 7, 3, 0, 0);
  record(w, 254, 0, 0, 0);
  record(w, 255, 0, 0, 0);
  // Id 12 at cell (10, 2), id 40 at (11, 2): the same row base.
  place(w, 10, 2, 0, 12);
  place(w, 11, 2, 0, 40);
  record(w, 12, 0, 0, 0);
  record(w, 40, 0, 0, 0);
  WorldSource src = w.src();
  VisibleActor list[KD1_VISIBLE_ACTORS_MAX];
  uint32_t n = kd1_visible_actors_rect(&src, -10000, -10000, 10000, 10000, list);
  ASSERT_EQ(n, 3u);
  // Id 9: local x = (5 - 2) x 32 + 4 + 16 = 116, row base (3 - 1) x 32 + 6 + 8 = 78, y = 80.
  EXPECT_EQ(list[0].id, 9u);
  EXPECT_EQ(list[0].x, -100 + 116);
  EXPECT_EQ(list[0].y, 50 + 80);
  EXPECT_EQ(list[0].sort_key, 78);
  // Row base 40 each, in map order.
  EXPECT_EQ(list[1].id, 12u);
  EXPECT_EQ(list[2].id, 40u);
  EXPECT_EQ(list[1].sort_key, 40);
  EXPECT_EQ(list[1].x, -100 + 8 * 32 + 16);

  // Either box alone lists an actor. Id 9's world box: x 16..47, y 130..161;
  // its local box: x 116..147, y 80..87.
  const struct {
    int l, t, r, b;
    bool listed;
  } rects[] = {
      {16, 130, 17, 131, true},     // the world box's corner
      {47, 161, 60, 170, true},     // its far corner
      {48, 130, 60, 161, false},    // just right of it
      {116, 80, 117, 81, true},     // the local box's corner
      {147, 87, 150, 90, true},
      {116, 88, 147, 100, false},   // below the local box (8 rows)
      {100, 10, 200, 60, false},
  };
  for (const auto& r : rects) {
    n = kd1_visible_actors_rect(&src, r.l, r.t, r.r, r.b, list);
    bool found = false;
    for (uint32_t i = 0; i < n; ++i) found |= list[i].id == 9;
    EXPECT_EQ(found, r.listed) << r.l << "," << r.t << " " << r.r << "," << r.b;
  }
  // kd1_visible_actors starts at (16, 16).
  EXPECT_EQ(kd1_visible_actors(&src, 17, 131, list), 1u);
  EXPECT_EQ(kd1_visible_actors_rect(&src, 10, 10, 10, 100, list), 0u) << "empty rectangle";
  WorldSource short_ram = src;
  short_ram.ram_size = 0xFFFF;
  EXPECT_EQ(kd1_visible_actors_rect(&short_ram, -10000, -10000, 10000, 10000, list), 0u);
}

// Sorted by row base, largest first; equal row bases keep map order.
TEST(Kd1World, VisibleActorsSortOrder) {
  World w;
  const struct {
    uint32_t k, j;
    uint8_t id, y;
  } actors[] = {{0, 0, 1, 0}, {1, 0, 2, 20}, {2, 0, 3, 0}, {0, 1, 4, 0}, {3, 0, 5, 20}, {1, 1, 6, 31}};
  for (const auto& a : actors) {
    place(w, a.k, a.j, 0, a.id);
    record(w, a.id, 0, a.y, 0);
  }
  WorldSource src = w.src();
  VisibleActor list[KD1_VISIBLE_ACTORS_MAX];
  ASSERT_EQ(kd1_visible_actors_rect(&src, -1000, -1000, 1000, 1000, list), 6u);
  const uint32_t order[] = {6, 4, 2, 5, 1, 3};  // row bases 71, 40, 28, 28, 8, 8
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list[i].id, order[i]) << i;
}

}  // namespace
