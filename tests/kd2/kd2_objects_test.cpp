// Game 2's battle objects: the animation script interpreter, the pattern
// streams with their overlays and palette rules, the draw list and sprite
// cache, markers and effects on synthetic ROM images of the real size
// (kd2_objects_fixture.*), and the differential against the real renderer on
// the battle fixture: objects the fixture also lists as VDP sprites draw, on
// the host, exactly the sprite colours, opacity and priority the renderer
// captures.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "games/kd2/kd2_actors.h"
#include "games/kd2/kd2_effects.h"
#include "games/kd2/kd2_markers.h"
#include "games/kd2/kd2_objects_internal.h"
#include "games/kd2/kd2_video.h"
#include "games/kd2/kd2_video_internal.h"
#include "games/kd2/kd2_visor.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/machine/color_lut.h"
#include "tests/kd2/kd2_battle_fixture.h"
#include "tests/kd2/kd2_objects_fixture.h"

namespace {

using namespace kd2obj;

// Each test gets its own zeroed RAM and VRAM and a new ROM image. r keeps a reference to ram, so
// ram has to stay declared before it, and tests change bytes in place instead of replacing the
// vector.
class Kd2Objects : public testing::Test {
 protected:
  Kd2ObjectRom rom;
  std::vector<uint8_t> ram = std::vector<uint8_t>(65536), vram = std::vector<uint8_t>(65536);
  Kd2ObjectRam r{ram};
  Kd2Actor actor = {};

  // The same cell that object() writes, so an object projects with a cell difference of 0 unless a
  // test moves it.
  void SetUp() override { r.camera(10, 12); }

  // Holds plain pointers into the vectors, so later changes to RAM or ROM bytes show through a
  // context made earlier. A nonzero rom_size makes the image look cut short without copying it.
  Kd2WorldContext context(uint32_t rom_size = 0) const {
    return {rom.rom.data(), rom_size ? rom_size : uint32_t(rom.rom.size()), ram.data(), uint32_t(ram.size()),
            vram.data(), uint32_t(vram.size())};
  }

  // An active object at the camera's cell, 8 pixels in.
  uint8_t* object(uint32_t id, uint8_t type = 7, uint8_t state = 0, uint8_t timer = 0) {
    uint8_t* rec = r.record(id);
    // Clearing the whole record drops the height, selector and flags of an earlier case, so cases
    // in a loop do not affect one another.
    memset(rec, 0, RECORD_BYTES);
    rec[REC_TYPE] = type;
    rec[REC_CELL_X] = 10;
    rec[REC_CELL_Y] = 12;
    rec[REC_FINE_X] = 8;
    rec[REC_STATE] = state;
    rec[REC_TIMER] = timer;
    return rec;
  }

  // Every call writes to the one shared actor, so a test has to check the return value before it
  // reads the fields.
  int decode(uint32_t id) {
    const Kd2WorldContext c = context();
    return kd2_actor_decode(&c, id, &actor);
  }
};

// Two 4-bit pixels per byte, each 0 (transparent) about one time in three, so tests see both
// opaque and transparent pixels. A seed gives the same picture on every run. Bytes 100 to 139 are
// one value, long enough for the encoder to emit a copy.
std::vector<uint8_t> random_pixels(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> p(KD2_PART_BYTES);
  for (auto& b : p) {
    const uint32_t hi = rng() % 3 ? 1 + rng() % 15 : 0, lo = rng() % 3 ? 1 + rng() % 15 : 0;
    b = uint8_t(hi << 4 | lo);
  }
  // Some runs, so the encoder's copies are used.
  for (uint32_t i = 100; i < 140; ++i) p[i] = 0x5A;
  return p;
}

// ---- Scripts ----------------------------------------------------------------------------------

TEST_F(Kd2Objects, ScriptTable) {
  // The timer selects the frame by adding up durations. With 2 and 3, timers 0 and 1 show the
  // first frame and 2 to 4 the second. Loop distances are signed and count from the byte after the
  // distance: in 01 01 02 FE FB the FB is -5 from offset 5, back to the start. $FF also carries a
  // count of passes, so a body of duration 1 with count 3 covers timers 0 to 2, and timer 3 goes
  // on.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint8_t timer;
    int ok;
    uint16_t code;
    uint32_t parts;
    int32_t dx2, dy2;
    int32_t x_adjust, y_adjust;
  } cases[] = {
      {"durations 2 and 3, timer 4: the second", {0x01, 0x01, 2, 0x01, 0x02, 3, 0xFE, 0xF8}, 4, 1, 0x0102, 1, 0, 0, 0, 0},
      {"timer 1: the first", {0x01, 0x01, 2, 0x01, 0x02, 3}, 1, 1, 0x0101, 1, 0, 0, 0, 0},
      {"duration 0 counts 1", {0x01, 0x01, 0, 0x01, 0x02, 3}, 1, 1, 0x0102, 1, 0, 0, 0, 0},
      {"two-part layout 1 above", {0xFB, 1, 0x01, 0x03, 0x01, 0x04, 5}, 0, 1, 0x0103, 2, 0, -32, 0, 0},
      {"two-part layout 2 right", {0xFB, 2, 0x01, 0x03, 0x01, 0x04, 5}, 0, 1, 0x0103, 2, 32, 0, 0, 0},
      {"two-part layout 3 below", {0xFB, 3, 0x01, 0x03, 0x01, 0x04, 5}, 0, 1, 0x0103, 2, 0, 32, 0, 0},
      {"two-part layout 4 left", {0xFB, 4, 0x01, 0x03, 0x01, 0x04, 5}, 0, 1, 0x0103, 2, -32, 0, 0, 0},
      {"two-part layout 0 fails", {0xFB, 0, 0x01, 0x03, 0x01, 0x04, 5}, 0, 0, 0, 0, 0, 0, 0, 0},
      {"two-part after a one-part frame", {0x01, 0x01, 2, 0xFB, 3, 0x01, 0x03, 0x01, 0x04, 5}, 3, 1, 0x0103, 2, 0, 32, 0, 0},
      {"$F9 y and $FA x adjustments", {0xF9, 0xF0, 0xFA, 0x05, 0x01, 0x01, 1}, 0, 1, 0x0101, 1, 0, 0, 5, -16},
      {"$F8 and $FD skipped", {0xF8, 0xFD, 0x77, 0x01, 0x06, 1}, 0, 1, 0x0106, 1, 0, 0, 0, 0},
      {"$FE loops back", {0x01, 0x01, 2, 0xFE, 0xFB}, 5, 1, 0x0101, 1, 0, 0, 0, 0},
      {"$FF: the body three times (timer 2)", {0x01, 0x01, 1, 0xFF, 0xFB, 3, 0x01, 0x02, 1}, 2, 1, 0x0101, 1, 0, 0, 0, 0},
      {"$FF: then on (timer 3)", {0x01, 0x01, 1, 0xFF, 0xFB, 3, 0x01, 0x02, 1}, 3, 1, 0x0102, 1, 0, 0, 0, 0},
      {"$F0 fails", {0xF0, 0x01, 0x01, 1}, 0, 0, 0, 0, 0, 0, 0, 0},
      {"$F7 fails", {0x01, 0x01, 1, 0xF7}, 1, 0, 0, 0, 0, 0, 0, 0},
      {"a self-loop stops at 4,096 steps", {0xFE, 0xFE}, 0, 0, 0, 0, 0, 0, 0, 0},
      {"a frame longer than every timer", {0x01, 0x01, 255}, 254, 1, 0x0101, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const uint32_t at = rom.script(c.bytes);
    // Every case takes over the same table entry; the scripts themselves are appended one after
    // another in the ROM.
    rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 0, 0, at);
    object(5, 7, 0, c.timer);
    ASSERT_EQ(decode(5), c.ok) << c.name;
    // A refused script has no frame to check, so the expected values of those rows are unused
    // zeros.
    if (!c.ok) continue;
    EXPECT_EQ(actor.id, 5u) << c.name;
    EXPECT_EQ(actor.parts[0].code, c.code) << c.name;
    ASSERT_EQ(actor.part_count, c.parts) << c.name;
    // The record sits 8 pixels into the camera's cell, which gives x = 8. With all the scroll
    // words zero, y is a constant 4. The script's adjustments add to both.
    EXPECT_EQ(actor.x, 8 + c.x_adjust + 16 * 0) << c.name;
    EXPECT_EQ(actor.y, 4 + c.y_adjust) << c.name;
    // Depth is 32 per cell row plus the fine y, taken from the record and not relative to the
    // camera: row 12 gives 384.
    EXPECT_EQ(actor.depth, 32 * 12) << c.name;
    // Every two-part script in the table names 0x0104 as its second code, so only the offset
    // differs by layout.
    if (c.parts == 2) {
      EXPECT_EQ(actor.parts[1].code, 0x0104) << c.name;
      EXPECT_EQ(actor.parts[1].dx, c.dx2) << c.name;
      EXPECT_EQ(actor.parts[1].dy, c.dy2) << c.name;
    }
  }
}

// The long after $FC is read at an even address. In the first script $FC is at an even address, so
// a pad byte follows it; in the second a leading $F8 moves it to an odd one and the long follows
// at once. This holds because script() starts each script at an even address.
TEST_F(Kd2Objects, ScriptJumpsByLong) {
  const uint32_t target = rom.script({0x01, 0x09, 1});
  const uint32_t good = rom.script({0xFC, 0x00, uint8_t(target >> 24), uint8_t(target >> 16), uint8_t(target >> 8),
                                    uint8_t(target)});
  const uint32_t odd = rom.script({0xF8, 0xFC, uint8_t(target >> 24), uint8_t(target >> 16), uint8_t(target >> 8),
                                   uint8_t(target)});
  // The target 0x300000 lies beyond the image, which is 0x280000 bytes long, so the decode must
  // refuse it.
  const uint32_t outside = rom.script({0xFC, 0x00, 0x00, 0x30, 0x00, 0x00});
  struct Case {
    uint32_t script;
    int ok;
  } cases[] = {{good, 1}, {odd, 1}, {outside, 0}};
  for (const Case& c : cases) {
    rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 0, 0, c.script);
    object(5);
    ASSERT_EQ(decode(5), c.ok) << std::hex << c.script;
    if (c.ok) {
      EXPECT_EQ(actor.parts[0].code, 0x0109);
    }
  }
}

// States 0..3 read the shared table, 4 and above the type's (state - 4);
// the selector's low bit is ignored.
TEST_F(Kd2Objects, ScriptTablesByStateAndSelector) {
  for (uint32_t state = 0; state < 4; ++state)
    rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 0, state, rom.script({0x01, uint8_t(0x10 + state), 1}));
  // Selector 2 of state 3 gets a script of its own, so a wrong selector offset shows as 0x0113 in
  // place of 0x011F.
  rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 2, 3, rom.script({0x01, 0x1F, 1}));
  for (uint32_t state = 4; state < 7; ++state)
    rom.script_entry(Kd2ObjectRom::TYPE_SCRIPTS, 0, state - 4, rom.script({0x01, uint8_t(0x20 + state), 1}));
  // Each code names the state it was stored for, so a mix-up is visible in the value. State 6 with
  // selector 1 must give 0x0126: entry 6 - 4 = 2 of the type's table, with the low selector bit
  // dropped.
  struct Case {
    uint8_t state, selector;
    uint16_t code;
  } cases[] = {{0, 0, 0x0110}, {3, 0, 0x0113}, {3, 1, 0x0113}, {3, 2, 0x011F}, {3, 3, 0x011F},
               {4, 0, 0x0124}, {5, 0, 0x0125}, {6, 1, 0x0126}};
  for (const Case& c : cases) {
    object(9, 7, c.state)[REC_SELECTOR] = c.selector;
    ASSERT_EQ(decode(9), 1) << int(c.state);
    EXPECT_EQ(actor.parts[0].code, c.code) << int(c.state) << "/" << int(c.selector);
  }
}

// Starts from a record that decodes and then breaks one condition at a time, so each refusal has
// one cause. The valid ids lie between 0 and 255, both excluded.
TEST_F(Kd2Objects, DecodeRefusals) {
  rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 0, 0, rom.script({0x01, 0x01, 1}));
  object(5);
  EXPECT_EQ(decode(5), 1);
  const Kd2WorldContext c = context();
  EXPECT_EQ(kd2_actor_decode(&c, 0, &actor), 0);
  EXPECT_EQ(kd2_actor_decode(&c, 255, &actor), 0);
  EXPECT_EQ(kd2_actor_decode(&c, 5, nullptr), 0);
  // One byte less than the 0x078818 bytes that the fixed ROM tables need, so the last table long
  // is incomplete.
  const Kd2WorldContext shorter = context(0x078817);
  EXPECT_EQ(kd2_actor_decode(&shorter, 5, &actor), 0);
  // 92 is the highest type that decodes, and 0 marks a record with no object.
  object(5, 93);
  EXPECT_EQ(decode(5), 0);
  object(5, 92);
  EXPECT_EQ(decode(5), 1);
  object(5, 0);
  EXPECT_EQ(decode(5), 0);
  // The camera pointer outside work RAM.
  object(5);
  // This pointer is two bytes below work RAM, which starts at 0xFF0000. The next one, 0xFFFFFF, is
  // inside it, but the second byte of the cell pair would be past the end.
  r.put32(RAM_CAMERA, 0xFEFFFE);
  EXPECT_EQ(decode(5), 0);
  r.put32(RAM_CAMERA, 0xFFFFFF);
  EXPECT_EQ(decode(5), 0);
}

// Cell differences are signed 8-bit; the in-cell sums wrap as bytes; the
// four x words and three y words add.
TEST_F(Kd2Objects, ProjectTable) {
  // In the second row the object is 3 cells right and 2 down: x = 3 * 32 + 8 = 104, and y = 64 +
  // (-3 + 20) + 4 = 85, with fine y and height added first. Depth is 14 * 32 - 3 = 445 and leaves
  // the height out. In the fourth row 120 + 10 = 130 wraps to -126 as a signed byte; in the fifth
  // 100 + 30 does the same for y, while the depth keeps the full 100.
  struct Case {
    uint8_t cell_x, cell_y, fine_x;
    int8_t fine_y;
    uint8_t height;
    int32_t x_adjust, y_adjust;
    int16_t x_words[4], y_words[3];
    int32_t x, y, depth;
  } cases[] = {
      {10, 12, 8, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0}, 8, 4, 384},
      {13, 14, 8, -3, 20, 0, 0, {0, 0, 0, 0}, {0, 0, 0}, 104, 64 + 17 + 4, 448 - 3},
      {7, 9, 8, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0}, -96 + 8, -96 + 4, 288},
      {10, 12, 120, 0, 0, 10, 0, {0, 0, 0, 0}, {0, 0, 0}, -126, 4, 384},
      {10, 12, 0, 100, 30, 0, 0, {0, 0, 0, 0}, {0, 0, 0}, 0, -126 + 4, 484},
      {10, 12, 8, 0, 0, 0, 0, {1, 2, 3, -40}, {5, -6, 7}, 8 - 34, 4 + 6, 384},
  };
  for (const Case& c : cases) {
    uint8_t* rec = object(3);
    rec[REC_CELL_X] = c.cell_x;
    rec[REC_CELL_Y] = c.cell_y;
    rec[REC_FINE_X] = c.fine_x;
    rec[REC_FINE_Y] = uint8_t(c.fine_y);
    rec[REC_HEIGHT] = c.height;
    // The words are added as signed 16-bit values: 1 + 2 + 3 - 40 = -34 for x and 5 - 6 + 7 = 6
    // for y in the last row.
    const uint32_t xw[4] = {0x2C00, 0x2C04, 0x2BFC, 0x2A60}, yw[3] = {0x2C02, 0x2C06, 0x2BFE};
    for (int i = 0; i < 4; ++i) r.put16(xw[i], uint16_t(c.x_words[i]));
    for (int i = 0; i < 3; ++i) r.put16(yw[i], uint16_t(c.y_words[i]));
    Kd2Actor a = {};
    // Calls the projection directly, so the adjustments come from the table and neither a script
    // nor the cache takes part.
    ASSERT_EQ(project(ram.data(), rec, c.x_adjust, c.y_adjust, &a), 1);
    EXPECT_EQ(a.x, c.x) << int(c.cell_x) << "," << int(c.fine_x);
    EXPECT_EQ(a.y, c.y) << int(c.cell_y) << "," << int(c.fine_y);
    EXPECT_EQ(a.depth, c.depth);
  }
}

// ---- Streams ----------------------------------------------------------------------------------

std::vector<uint8_t> header(std::vector<uint8_t> body) {
  // Puts the three header bytes that the decoder expects before a body written by hand.
  body.insert(body.begin(), {0x02, 0x00, 0x00});
  return body;
}

// Writes n bytes counting up from first, wrapping at 256, in blocks of at most 128, each led by
// its length less one. 512 bytes make four blocks of 129 bytes, or 516 in all.
std::vector<uint8_t> literals(uint32_t n, uint8_t first) {
  std::vector<uint8_t> out;
  uint32_t value = first;
  while (n) {
    const uint32_t k = n < 128 ? n : 128;
    out.push_back(uint8_t(k - 1));
    for (uint32_t i = 0; i < k; ++i) out.push_back(uint8_t(value++));
    n -= k;
  }
  return out;
}

TEST_F(Kd2Objects, StreamTable) {
  auto cat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<uint8_t> ramp(KD2_PART_BYTES);
  for (uint32_t i = 0; i < KD2_PART_BYTES; ++i) ramp[i] = uint8_t(i);
  // The expected picture for the overlapping copy. Two literals are followed by three copies of
  // 128 and one of 126, and 2 + 384 + 126 = 512. A distance byte of 1 means two bytes back, so
  // each copy reads bytes that it has just written itself.
  std::vector<uint8_t> ab(KD2_PART_BYTES);
  for (uint32_t i = 0; i < KD2_PART_BYTES; ++i) ab[i] = i % 2 ? 0x34 : 0x12;
  // Copies with d = 1 over "12 34": the two-byte pattern repeats.
  const std::vector<uint8_t> ab_stream =
      header(cat({0x01, 0x12, 0x34}, {0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0xFD, 0x01}));
  const std::vector<uint8_t> random = random_pixels(7);
  // The failing rows miss a limit by one byte. 80 02 copies from three bytes back when only two
  // exist; 511 bytes plus a copy of 2, and 510 plus 3 literals, both reach 513. The last two rows
  // damage one header byte each in a body that is otherwise good.
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    int ok;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {"literals", header(literals(512, 0)), 1, ramp},
      {"an overlapping copy", ab_stream, 1, ab},
      {"the encoder's runs and literals", kd2_encode_stream(random.data()), 1, random},
      {"a copy reaching before the output", header(cat({0x01, 0x12, 0x34}, {0x80, 0x02})), 0, {}},
      {"a run past 512", header(cat(literals(511, 0), {0x81, 0x00})), 0, {}},
      {"literals past 512", header(cat(literals(510, 0), {0x02, 1, 2, 3})), 0, {}},
      {"a missing $02 $00", [&] { auto s = header(literals(512, 0)); s[1] = 0x01; return s; }(), 0, {}},
      {"$01 $00 is not a header", [&] { auto s = header(literals(512, 0)); s[0] = 0x01; return s; }(), 0, {}},
  };
  object(4);
  for (const Case& c : cases) {
    // Each case points code 0x0120 at its own newly appended stream; bit 8 is set, so the entry is
    // in the high table.
    rom.code_stream(0x0120, rom.raw_stream(c.stream));
    Kd2ActorPart part = {};
    const Kd2WorldContext ctx = context();
    // Record 4 has its flags cleared, so no overlay is applied and the pixels have to equal the
    // stream's output exactly.
    ASSERT_EQ(pattern(&ctx, r.record(4), 0x0120, &part), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(0, memcmp(part.pixels, c.pixels.data(), KD2_PART_BYTES)) << c.name;
    }
  }
}

TEST_F(Kd2Objects, StreamsAndTablesPastTheImageEnd) {
  object(4);
  const uint32_t size = uint32_t(rom.rom.size());
  Kd2ActorPart part = {};
  auto run = [&](uint32_t code) {
    const Kd2WorldContext ctx = context();
    return pattern(&ctx, r.record(4), code, &part);
  };
  // A stream cut by the image's end (its last literal run passes it).
  const std::vector<uint8_t> s = header(literals(512, 0));
  // Only the first 100 of the stream's 519 bytes are placed: the header, one length byte and 96 of
  // the 128 literals it promises. The decoder has to stop at the image's end and not read on.
  memcpy(rom.rom.data() + size - 100, s.data(), 100);
  rom.code_stream(0x0121, size - 100);
  EXPECT_EQ(run(0x0121), 0);
  // A stream long at or past the end.
  rom.code_stream(0x0122, size);
  EXPECT_EQ(run(0x0122), 0);
  // So close to the top of the 32-bit range that adding even a small offset wraps to a low
  // address, which a bounds check must not accept.
  rom.code_stream(0x0123, 0xFFFFFFFE);
  EXPECT_EQ(run(0x0123), 0);
  // Codes without a bad entry still decode, which shows that the refusals above belong to the
  // entry and not to the image.
  EXPECT_EQ(run(0x0124), 1);  // the default stream
  // Table longs past the end: the high table, the per-type table chain.
  rom.put32(ROM_STREAMS_HIGH, size - 2);
  EXPECT_EQ(run(0x0124), 0);
  // Bit 8 is clear here, so the code goes through the per-type tables and the broken high table
  // does not matter. This pass also proves the chain whole before the next lines break it, the
  // inner table first and then the first long.
  EXPECT_EQ(run(0x0024), 1);
  rom.put32(Kd2ObjectRom::TYPE_STREAM_TABLES, 0x7FFFFFFF);
  EXPECT_EQ(run(0x0024), 0);
  rom.put32(ROM_STREAMS_TYPES, size - 3);
  EXPECT_EQ(run(0x0024), 0);
  // Script tables past the end.
  rom.put32(ROM_SCRIPTS_LOW, size);
  EXPECT_EQ(decode(4), 0);
  // State 4 leaves the shared script table, already broken above, for the type's table, so this
  // refusal tests the other path.
  object(4, 7, 4);
  rom.put32(ROM_SCRIPTS_TYPES, 0xFFFFFFFC);
  EXPECT_EQ(decode(4), 0);
}

// The overlay: bit 6 clear clears the fourth tile's first byte, masks its
// others and overlays the third tile; set clears the fourth tile's last 16
// bytes and overlays the 32 bytes before them.
TEST_F(Kd2Objects, Overlays) {
  const std::vector<uint8_t> base = random_pixels(11);
  rom.code_stream(0x0130, rom.stream(base.data()));
  for (uint32_t k = 0; k < 2; ++k)
    for (uint32_t set = 0; set < 2; ++set) {
      // Each value of k and each setting of bit 6 has its own 128 bytes of data, 32 for each
      // column of the picture, with the masks 512 bytes further on.
      const uint32_t table = (set ? RAM_OVERLAY_SET : RAM_OVERLAY_CLEAR) + 128 * k;
      for (uint32_t i = 0; i < 128; ++i) {
        // The base value changes with k and with the flag setting, so reading from the wrong table
        // gives wrong pixels.
        ram[table + i] = uint8_t(0x10 * (k + 1) + set + i);           // data
        // 0xFF keeps the whole byte below the overlay and 0x0F only its right pixel, so both kinds
        // of mask are used.
        ram[table + 512 + i] = uint8_t(i % 3 == 0 ? 0xFF : 0x0F);     // masks
      }
    }
  constexpr uint8_t kKeep[8] = {0x00, 0x0F, 0x00, 0x0F, 0x0F, 0x00, 0x0F, 0x00};
  // An overlay needs bit 6 or bit 7 set, so 0x3F has to leave the picture as it was. 0x80 is the
  // one value here that takes the branch with bit 6 clear.
  for (uint8_t flags : {0x40, 0x80, 0xC0, 0xE0, 0x3F}) {
    for (uint8_t k : {0, 1, 2}) {
      ram[RAM_OVERLAY_K] = k;
      object(4)[REC_FLAGS] = flags;
      Kd2ActorPart part = {};
      const Kd2WorldContext ctx = context();
      const int ok = pattern(&ctx, r.record(4), 0x0130, &part);
      // k = 2 has no table and is refused, but only when an overlay is due: with flags 0x3F the
      // same k decodes.
      if (flags >= 0x40 && k > 1) {
        EXPECT_EQ(ok, 0) << int(flags) << "/" << int(k);
        continue;
      }
      ASSERT_EQ(ok, 1);
      const bool set = flags & 0x40;
      const uint32_t table = (set ? RAM_OVERLAY_SET : RAM_OVERLAY_CLEAR) + 128 * k;
      int differing = 0;
      for (uint32_t i = 0; i < KD2_PART_BYTES; ++i) {
        // A column of the picture is four tiles of 32 bytes, so the third tile covers bytes 64 to
        // 95 of its 128 and the fourth 96 to 127.
        const uint32_t column = i / 128, in_column = i % 128, j = i % 32;
        uint8_t want = base[i];
        if (flags >= 0x40) {
          // Applies the mask to the byte below and then sets the data bits. For byte 213 with bit
          // 6 set, column is 1 and in_column 85, so q is 5 and the lookup is at table offset 37.
          auto over = [&](uint32_t q) {
            return uint8_t((want & ram[table + 512 + 32 * column + q]) | ram[table + 32 * column + q]);
          };
          if (!set && in_column >= 96) want = j == 0 ? 0 : uint8_t(want & kKeep[j & 7]);
          if (!set && in_column >= 64 && in_column < 96) want = over(j);
          if (set && in_column >= 112) want = 0;
          if (set && in_column >= 80 && in_column < 112) want = over(in_column - 80);
        }
        // Counts the differences, so a wrong rule gives one message for each flag and k pair and
        // not one for each byte.
        differing += part.pixels[i] != want;
      }
      EXPECT_EQ(differing, 0) << "flags " << int(flags) << " k " << int(k);
    }
  }
}

TEST_F(Kd2Objects, PaletteRules) {
  // The upper bits are set to show that only the low two are used.
  rom.put8(ROM_DEFAULT_PALETTE + 40, 0xFE);  // low two bits: 2
  rom.put8(ROM_DEFAULT_PALETTE + 3, 0x03);
  // The rows also fix the order of the rules. State 1 gives 0 even with the override bit set, so
  // the state is looked at before the override. Type 3 in state 9 has the override bit too and
  // still gets its default 3, so types below 5 do not take it. Elsewhere the override gives value
  // + 1 for values 0 to 2.
  struct Case {
    const char* name;
    uint8_t type, state, flags, switches, value;
    uint32_t palette;
  } cases[] = {
      {"state 1", 40, 1, 0x20, 0, 0, 0},
      {"state 0", 40, 0, 0, 0, 0, 1},
      {"state 2", 3, 2, 0, 0, 0, 1},
      {"state 3", 29, 3, 0, 0, 0, 1},
      {"type below 5 in state 8", 3, 8, 0, 0, 0, 1},
      {"type below 5, other state: default", 3, 9, 0x20, 0, 0, 3},
      {"type 29 state 10", 29, 10, 0, 0, 0, 3},
      {"type 29 state 11", 29, 11, 0x20, 0, 2, 3},
      {"type 30 state 10", 30, 10, 0, 0, 0, 0},
      {"type 29 state 12: default", 29, 12, 0, 0, 0, 2},
      {"override: value + 1", 40, 5, 0x20, 0, 2, 3},
      {"override value 0", 40, 5, 0x20, 0, 0, 1},
      {"override value 3: default", 40, 5, 0x20, 0, 3, 2},
      {"override switched off", 40, 5, 0x20, 0x20, 1, 2},
      {"no override bit", 40, 5, 0x00, 0, 1, 2},
  };
  for (const Case& c : cases) {
    uint8_t* rec = object(4, c.type, c.state);
    rec[REC_FLAGS] = c.flags;
    ram[RAM_SWITCHES] = c.switches;
    ram[RAM_PALETTE] = c.value;
    Kd2ActorPart part = {};
    const Kd2WorldContext ctx = context();
    ASSERT_EQ(pattern(&ctx, rec, 0x9900 | 0x100, &part), 1) << c.name;
    // The palette replaces bits 13 and 14, while priority and both flips come from the code:
    // palette 3 gives 0x9800 | 0x6000 = 0xF800.
    EXPECT_EQ(part.attribute, uint16_t(0x9800 | c.palette << 13)) << c.name;
    EXPECT_EQ(part.code, 0x9900 | 0x100) << c.name;
  }
}

TEST(Kd2ActorPixel, FlipsAndRefusals) {
  Kd2ActorPart part = {};
  part.pixels[0] = 0xAB;                        // (0,0) A, (1,0) B
  // Index 480 + 28 + 3 = 511 is the last byte of the picture, so the two marked bytes are at
  // opposite corners and each flip can be told from the others.
  part.pixels[32 * 15 + 4 * 7 + 3] = 0xCD;      // (30,31) C, (31,31) D
  // The result holds the palette above the colour: attribute 0x2000 is palette 1, so colour B
  // reads as 0x1B. With both flips (0x1800), (0, 0) reads the pixel at (31, 31), which is D.
  struct Case {
    uint16_t attribute;
    int32_t x, y;
    int ok;
    uint8_t out;
  } cases[] = {
      {0x0000, 0, 0, 1, 0x0A},  {0x2000, 1, 0, 1, 0x1B},  {0x6000, 31, 31, 1, 0x3D},
      {0x0800, 31, 0, 1, 0x0A}, {0x1000, 0, 31, 1, 0x0A}, {0x1800, 0, 0, 1, 0x0D},
      {0x0000, 32, 0, 0, 0},    {0x0000, 0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    part.attribute = c.attribute;
    uint8_t out = 0;
    ASSERT_EQ(kd2_actor_pixel(&part, c.x, c.y, &out), c.ok) << c.x << "," << c.y;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << std::hex << c.attribute << " " << c.x << "," << c.y;
    }
  }
  uint8_t out;
  EXPECT_EQ(kd2_actor_pixel(nullptr, 0, 0, &out), 0);
  EXPECT_EQ(kd2_actor_pixel(&part, 0, 0, nullptr), 0);
}

// ---- Lists --------------------------------------------------------------------------------------

TEST_F(Kd2Objects, DrawListRanksAndOrder) {
  rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 0, 0, rom.script({0x01, 0x01, 1}));
  object(10);
  object(20);
  uint8_t* near = object(30);
  // One cell row further down gives depth 416 against 384 for ids 10 and 20, and the fine y of -1
  // below gives 383. These two therefore stay first and last whatever the list says, and the rank
  // only decides between 10 and 20.
  near[REC_CELL_Y] = 13;  // nearer than the others
  uint8_t* far = object(40);
  far[REC_FINE_Y] = uint8_t(-1);
  static Kd2ActorSet set;
  const Kd2WorldContext c = context();
  struct Case {
    std::vector<Kd2ObjectRam::Node> nodes;
    std::vector<uint32_t> order;
  } cases[] = {
      {{{20, 0, 0}, {10, 0, 0}}, {30, 20, 10, 40}},
      {{{10, 0, 0}, {20, 0, 0}}, {30, 10, 20, 40}},
      {{{0xFF, 1, 0}, {40, 0, 0}}, {30, 10, 20, 40}},  // not listed: rank 72 + id
      {{}, {30, 10, 20, 40}},
  };
  for (const Case& k : cases) {
    r.draw_list(k.nodes);
    ASSERT_EQ(kd2_actors_collect(&c, &set), 1);
    ASSERT_EQ(set.count, k.order.size());
    for (size_t i = 0; i < k.order.size(); ++i) EXPECT_EQ(set.actors[i].id, k.order[i]) << i;
  }
  // The last case left the list empty, so even an id without an object has the rank of an unlisted
  // one: 72 + 5 = 77. Listed nodes rank lower and so come first at equal depth.
  EXPECT_EQ(set.rank[5], 72u + 5);
  r.draw_list({{20, 0, 0}, {10, 0, 0}});
  ASSERT_EQ(kd2_actors_collect(&c, &set), 1);
  EXPECT_EQ(set.rank[20], 0u);
  EXPECT_EQ(set.rank[10], 1u);
}

TEST_F(Kd2Objects, MalformedDrawLists) {
  rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 0, 0, rom.script({0x01, 0x01, 1}));
  object(10);
  static Kd2ActorSet set;
  const Kd2WorldContext c = context();
  r.draw_list({{10, 0, 0}, {11, 0, 0}, {12, 0, 0}});
  ASSERT_EQ(kd2_actors_collect(&c, &set), 1);
  // Ids 11 and 12 are listed but have no active record, so they add no actor and do not make the
  // list malformed.
  ASSERT_EQ(set.count, 1u);
  // The nodes are at offsets 4, 12 and 20, so a valid link is 4 + 8 * k with k below 72. $240 is
  // 576, four past the last node at 572; $FFFC fits the grid but is far beyond that.
  struct Case {
    const char* name;
    uint32_t at, link;  // a link word changed
  } cases[] = {
      {"links back to the first node", RAM_DRAW_LIST + 4 + 16, 4},
      {"links to itself", RAM_DRAW_LIST + 4 + 8, 12},
      {"a link off the grid", RAM_DRAW_LIST + 4, 6},
      {"a link of 3", RAM_DRAW_LIST, 3},
      {"a link of $240", RAM_DRAW_LIST + 4, 0x240},
      {"a link of $FFFC", RAM_DRAW_LIST + 4, 0xFFFC},
  };
  for (const Case& k : cases) {
    // Builds the list anew for each case, so only one link is wrong at a time.
    r.draw_list({{10, 0, 0}, {11, 0, 0}, {12, 0, 0}});
    r.put16(k.at, k.link);
    // A bad link discards the whole collection, even the actor whose node comes before the damage.
    EXPECT_EQ(kd2_actors_collect(&c, &set), 0) << k.name;
    EXPECT_EQ(set.count, 0u) << k.name;
  }
  // 72 nodes is the most the list can hold; the last link 572 is valid.
  std::vector<Kd2ObjectRam::Node> full(72, {0, 0, 0});
  r.draw_list(full);
  EXPECT_EQ(kd2_actors_collect(&c, &set), 1);
}

// The cached node is used when id, type, state, selector and record address
// all match; its code and adjustments win over the script's.
TEST_F(Kd2Objects, CacheNodeMatch) {
  // This script belongs to selector 0 and the one below to selector 4, the value the record holds.
  // Both name 0x0101, so the cached 0x0141 is easy to tell from a script's frame.
  rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 0, 2, rom.script({0x01, 0x01, 1}));
  uint8_t* rec = object(12, 7, 2);
  rec[REC_SELECTOR] = 4;
  rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 4, 2, rom.script({0x01, 0x01, 1}));
  struct Case {
    const char* name;
    uint32_t offset, value;  // a node byte changed (offset 26: the record long)
    int ok;
  } cases[] = {
      {"all match", 0, 0, 1},
      {"id", 10, 13, 0},
      {"the byte after the id", 11, 1, 0},
      {"type", 20, 8, 0},
      {"state", 24, 3, 0},
      {"selector", 25, 5, 0},
      {"record address", 26, 0, 0},
  };
  const Kd2WorldContext c = context();
  for (const Case& k : cases) {
    // cache() copies type, state and selector from the record, so the node matches until the next
    // lines change one field. Id 12 is the second node, so the walk also has to get past one that
    // does not match.
    r.cache({{5, 0x0140, 0x10, 0, 0, 0, 0, 0}, {12, 0x0141, 0x20, 0x0142, 0x30, 3, 6, -2}});
    const uint32_t node = RAM_CACHE_NODES + 32;
    // The record address is a long, so it is replaced as a whole, here with the address of record
    // 11.
    if (k.offset == 26) r.put32(node + 26, 0xFF0000 + RAM_RECORDS + RECORD_BYTES * 11);
    else if (k.offset) ram[node + k.offset] = uint8_t(k.value);
    ASSERT_EQ(kd2_actor_decode_cached(&c, 12, &actor), k.ok) << k.name;
    if (!k.ok) continue;
    EXPECT_EQ(actor.parts[0].code, 0x0141);
    ASSERT_EQ(actor.part_count, 2u);
    EXPECT_EQ(actor.parts[1].code, 0x0142);
    // Layout 3 puts the second part 32 pixels below the first, as it does in the scripts.
    EXPECT_EQ(actor.parts[1].dy, 32);
    EXPECT_EQ(actor.x, 8 + 6);
    EXPECT_EQ(actor.y, 4 - 2);
  }
  // No code, or a layout above 4.
  r.cache({{12, 0xFFFF, 0x20, 0, 0, 0, 0, 0}});
  // A code of 0xFFFF means that the node holds no frame, even though everything else in it
  // matches.
  EXPECT_EQ(kd2_actor_decode_cached(&c, 12, &actor), 0);
  r.cache({{12, 0x0141, 0x20, 0, 0, 5, 0, 0}});
  EXPECT_EQ(kd2_actor_decode_cached(&c, 12, &actor), 0);
  r.cache({{12, 0x0141, 0x20, 0, 0, 0, 0, 0}});
  ASSERT_EQ(kd2_actor_decode_cached(&c, 12, &actor), 1);
  EXPECT_EQ(actor.part_count, 1u);
  // The collection takes the cached frame first.
  static Kd2ActorSet set;
  // An empty list is still well formed. The cache node written last is still in RAM, so the actor
  // shows code 0x0141 and not the script's 0x0101.
  r.draw_list({});
  ASSERT_EQ(kd2_actors_collect(&c, &set), 1);
  ASSERT_EQ(set.count, 1u);
  EXPECT_EQ(set.actors[0].parts[0].code, 0x0141);
}

TEST_F(Kd2Objects, NativeSatBodies) {
  object(12);
  object(13);
  const Kd2WorldContext c = context();
  // A body's tile is its node's base plus 0x37E: base 0x10 gives 0x38E and the second base 0x20
  // gives 0x39E. The second node has a negative first base and a second base without a layout, and
  // the third belongs to the unused id 0xFF, so none of their tiles may count.
  r.cache({{12, 0x0141, 0x10, 0x0142, 0x20, 3, 0, 0}, {13, 0x0141, 0x8040, 0, 0x50, 0, 0, 0},
           {0xFF, 0x0141, 0x60, 0, 0, 0, 0, 0}});
  struct Case {
    uint16_t attribute;
    int yes;
  } cases[] = {{0x038E, 1}, {0xE38E, 1}, {0x039E, 1}, {0x038F, 0},
               {uint16_t(0x8040 + 0x37E), 0},  // a negative base
               {0x03CE, 0},                    // a second base without a layout
               {0x03DE, 0}};                   // an unused node
  // 0xE38E has priority and palette bits added to tile 0x38E and must give the same answer, since
  // only the tile number is compared.
  for (const Case& k : cases) EXPECT_EQ(kd2_actor_native_sat_body(&c, k.attribute), k.yes) << std::hex << k.attribute;
  // A looping list ends the walk with 0 before it reaches the node.
  r.cache({{13, 0x0141, 0x40, 0, 0, 0, 0, 0}, {12, 0x0141, 0x10, 0, 0, 0, 0, 0}});
  // The first node now links to itself. Its own tile 0x3BE is still found, because a node is
  // tested before its link is followed, but the second node is out of reach.
  r.put16(RAM_CACHE_NODES, 0);
  EXPECT_EQ(kd2_actor_native_sat_body(&c, 0x038E), 0);
  EXPECT_EQ(kd2_actor_native_sat_body(&c, 0x03BE), 1);
  // Nodes are 32 bytes apart, so a head of 16 falls between two of them and the walk finds
  // nothing.
  r.put16(RAM_CACHE_HEAD, 16);  // off the grid
  EXPECT_EQ(kd2_actor_native_sat_body(&c, 0x03BE), 0);
}

TEST_F(Kd2Objects, VisibleActors) {
  rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 0, 0, rom.script({0x01, 0x01, 1}));
  object(1);
  // Its x is 20 * 32 + 8 = 648, past the right edge. Object 3 at -56 is kept, so the test on the
  // left allows a margin wider than one 32-pixel part.
  object(2)[REC_CELL_X] = 30;  // 640 pixels right
  object(3)[REC_CELL_X] = 8;   // -56: touches
  static Kd2Actor list[4];
  const Kd2WorldContext c = context();
  ASSERT_EQ(kd2_actors_visible(&c, 320, 224, list, 4), 2u);
  EXPECT_EQ(list[0].id, 1u);
  EXPECT_EQ(list[1].id, 3u);
  // The capacity limits the count returned as well, so a caller cannot learn from it that actors
  // were left out.
  EXPECT_EQ(kd2_actors_visible(&c, 320, 224, list, 1), 1u);
}

// ---- Markers and effects ---------------------------------------------------------------------

TEST(Kd2Markers, TableOrderAndSwitch) {
  Kd2Marker list[KD2_MARKER_MAX];
  // Each set bit of the second argument gives one marker, in bit order, at a fixed offset from the
  // point: the first is at (100 + 12, 50 - 4).
  ASSERT_EQ(kd2_world_markers(0, 0x3F, 100, 50, list), 6u);
  const int32_t want[6][3] = {{112, 46, 0x6EE}, {112, 46, 0x6EE}, {108, 54, 0x6EF},
                              {116, 54, 0x6F0}, {104, 46, 0x6EC}, {120, 46, 0x6ED}};
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(list[i].x, want[i][0]) << i;
    EXPECT_EQ(list[i].y, want[i][1]) << i;
    EXPECT_EQ(list[i].attribute, want[i][2]) << i;
    EXPECT_EQ(list[i].index, i);
  }
  // Bit 0 of the first argument turns the markers off; the other seven bits, all set in the next
  // call, have no effect. That call returns nothing because 0xC0 has none of the six marker bits.
  EXPECT_EQ(kd2_world_markers(0x01, 0x3F, 100, 50, list), 0u);
  EXPECT_EQ(kd2_world_markers(0xFE, 0xC0, 100, 50, list), 0u);
  // 0x28 has bits 3 and 5 set. The index keeps the bit number, so the entries are packed but can
  // still be told apart.
  ASSERT_EQ(kd2_world_markers(0xFE, 0x28, 0, 0, list), 2u);
  EXPECT_EQ(list[0].index, 3);
  EXPECT_EQ(list[1].index, 5);
  EXPECT_EQ(kd2_world_markers(0, 0x3F, 0, 0, nullptr), 0u);
  // Both ends of the tile range are tested with the value just outside them. The second check adds
  // 0xF800, since priority, palette and flips must not matter.
  for (uint32_t t : {0x6EBu, 0x6ECu, 0x6F0u, 0x6F1u}) {
    const int in = t >= 0x6EC && t <= 0x6F0;
    EXPECT_EQ(kd2_world_is_marker_pattern(t), in) << t;
    EXPECT_EQ(kd2_effects_is_marker(uint16_t(0xF800 | t)), in) << t;
  }
}

class Kd2Effects : public Kd2Objects {
 protected:
  // Stores one 8-byte sprite entry in big-endian order, y first and x last. The coordinates are
  // raw, with the hardware's bias of 128 still in them, so x = 228 means column 100.
  void sat(uint32_t table, uint32_t index, uint32_t x, uint32_t y, uint8_t size, uint8_t link, uint16_t attr) {
    const uint32_t e = table + 8 * index;
    vram[e] = uint8_t(y >> 8);
    vram[e + 1] = uint8_t(y);
    vram[e + 2] = size;
    vram[e + 3] = link;
    vram[e + 4] = uint8_t(attr >> 8);
    vram[e + 5] = uint8_t(attr);
    vram[e + 6] = uint8_t(x >> 8);
    vram[e + 7] = uint8_t(x);
  }
  uint32_t collect(uint32_t table, uint32_t capacity = KD2_EFFECT_MAX) {
    const Kd2WorldContext c = context();
    return kd2_effects_collect(&c, table, effects, capacity);
  }
  Kd2Effect effects[KD2_EFFECT_MAX] = {};
};

TEST_F(Kd2Effects, CandidatesInListOrder) {
  // The attribute is 0xC1F5 plus 16 times this byte: 0x10 gives 0xC2F5 and 0x20 gives 0xC3F5.
  ram[RAM_EFFECT_ATTRS + 8 * 1] = 0x10;  // kind 1: $C2F5
  ram[RAM_EFFECT_ATTRS + 8 * 2] = 0x20;  // kind 2: $C3F5
  r.draw_list({{0xFF, 1, 50}, {7, 0, 0}, {0xFF, 2, -3}, {0xFF, 1, 90}});
  const uint32_t table = 0xA800;
  // Sprites are taken in link order, and each uses up the first unused list node with its
  // attribute. Entry 0 takes the node at position 0 and entry 1 the one at position 3, so depth 90
  // goes to the second sprite. Position counts the actor's node too.
  sat(table, 0, 228, 200, 0x0F, 1, 0xC2F5);
  sat(table, 1, 300, 210, 0x0F, 2, 0xC2F5);  // the same attribute: the next candidate
  sat(table, 2, 140, 150, 0x0E, 3, 0xC3F5);  // not size 15
  // Shows the masks: x keeps 9 bits, 511 - 128 = 383, and y keeps 10, 1023 - 128 = 895.
  sat(table, 3, 0x3FF, 0x7FF, 0x0F, 4, 0xC3F5);
  sat(table, 4, 10, 10, 0x0F, 0, 0xC2F5);    // no candidate left
  ASSERT_EQ(collect(table), 3u);
  struct Want {
    uint16_t attribute;
    int32_t x, y, depth, order, link;
  } want[3] = {{0xC2F5, 100, 72, 50, 0, 0}, {0xC2F5, 172, 82, 90, 3, 1}, {0xC3F5, 383, 895, -3, 2, 3}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(effects[i].attribute, want[i].attribute) << i;
    EXPECT_EQ(effects[i].size, 15) << i;
    EXPECT_EQ(effects[i].x, want[i].x) << i;
    EXPECT_EQ(effects[i].y, want[i].y) << i;
    EXPECT_EQ(effects[i].depth, want[i].depth) << i;
    EXPECT_EQ(effects[i].order, want[i].order) << i;
    EXPECT_EQ(effects[i].link, want[i].link) << i;
    EXPECT_EQ(effects[i].valid, 1) << i;
  }
  // Sorting puts the greatest depth, which is the nearest effect, first.
  effects_sort(effects, 3);
  EXPECT_EQ(effects[0].depth, 90);
  EXPECT_EQ(effects[1].depth, 50);
  EXPECT_EQ(effects[2].depth, -3);
  EXPECT_EQ(collect(table, 2), 2u);
  // Off: bit 3 of the switches, a table past VRAM, a malformed list.
  ram[RAM_SWITCHES] = 0x08;
  EXPECT_EQ(collect(table), 0u);
  // All the switch bits but bit 3 are set, which shows that no other bit turns the effects off.
  ram[RAM_SWITCHES] = 0xF7;
  EXPECT_EQ(collect(table), 3u);
  EXPECT_EQ(collect(0x10000), 0u);
  // 80 entries of 8 bytes from 0xFD80 end exactly at 0x10000, the end of VRAM.
  EXPECT_EQ(collect(0xFD80), 0u);  // an empty table there: allowed, nothing found
  // A table at $FE00: entry 70 wraps to $0030.
  sat(0xFE00, 0, 228, 200, 0x0F, 70, 0xC2F5);
  // sat() does not wrap addresses, so the entry is written where it lands: 0xFE00 + 8 * 70 =
  // 0x10030, which is 0x0030 in 64 KiB of VRAM.
  sat(0x0030, 0, 300, 210, 0x0F, 0, 0xC2F5);
  ASSERT_EQ(collect(0xFE00), 2u);
  EXPECT_EQ(effects[1].link, 70);
  // The first node links to itself, and a malformed list yields no effects at all.
  r.put16(RAM_DRAW_LIST + 4, 4);
  EXPECT_EQ(collect(table), 0u);
}

TEST_F(Kd2Effects, EqualDepthsByOrderAndSpriteLoops) {
  ram[RAM_EFFECT_ATTRS + 8 * 1] = 0x10;
  r.draw_list({{0xFF, 1, 5}, {0xFF, 1, 5}, {0xFF, 1, 5}});
  sat(0x8000, 0, 128, 128, 0x0F, 5, 0xC2F5);
  sat(0x8000, 5, 129, 128, 0x0F, 9, 0xC2F5);
  sat(0x8000, 9, 130, 128, 0x0F, 5, 0xC2F5);  // loops back to 5: the walk stops
  ASSERT_EQ(collect(0x8000), 3u);
  // Swaps the two outer orders by hand, so the sort has to move entries of equal depth and cannot
  // pass by leaving them in place.
  effects[0].order = 2;
  effects[2].order = 0;
  effects_sort(effects, 3);
  EXPECT_EQ(effects[0].order, 0);
  EXPECT_EQ(effects[1].order, 1);
  EXPECT_EQ(effects[2].order, 2);
  // The table has 80 entries, so 79 is the last valid link. Entry 5 itself is still taken before
  // the walk ends.
  sat(0x8000, 5, 129, 128, 0x0F, 80, 0xC2F5);  // a link past 79 ends the walk
  EXPECT_EQ(collect(0x8000), 2u);
}

// ---- The differential against the renderer ------------------------------------------------------

class Kd2ObjectsOnBattle : public testing::Test {
 protected:
  Kd2ObjectsOnBattle() : battle(Kd2BattleSpec{}) {}

  // Passes the whole VDP structure as VRAM, which relies on the vram array being its first member.
  Kd2WorldContext context() {
    return {rom.rom.data(), uint32_t(rom.rom.size()), battle.ram.data(), uint32_t(battle.ram.size()),
            reinterpret_cast<const uint8_t*>(battle.vdp.vdp), uint32_t(sizeof(GenesisVdp))};
  }
  uint8_t* vram() { return battle.vdp.vdp->vram; }
  // Takes picture coordinates and adds the hardware's 128 itself, unlike the raw helper of the
  // effect tests.
  void sat(uint32_t index, int32_t x, int32_t y, uint8_t size, uint8_t link, uint16_t attr) {
    const uint32_t e = RenderFixture::kSprites + 8 * index;
    battle.vdp.word(e, uint16_t(y + 128));
    battle.vdp.word(e + 2, uint16_t(size << 8 | link));
    battle.vdp.word(e + 4, attr);
    battle.vdp.word(e + 6, uint16_t(x + 128));
  }
  // An object of the battle at cells (dx, dy) from the camera.
  uint8_t* object(uint32_t id, int dx, int dy) {
    Kd2ObjectRam r(battle.ram);
    uint8_t* rec = r.record(id);
    memset(rec, 0, RECORD_BYTES);
    rec[REC_TYPE] = 7;
    // Cells count from the battle's camera, so the object stays at the same place in the picture
    // if the default cell changes.
    rec[REC_CELL_X] = uint8_t(battle.spec.cell_x + dx);
    rec[REC_CELL_Y] = uint8_t(battle.spec.cell_y + dy);
    rec[REC_FINE_X] = 5;
    rec[REC_FINE_Y] = 3;
    rec[REC_HEIGHT] = 2;
    return rec;
  }
  // Uploads a part at tile base + $37E as the game does.
  uint16_t upload(const Kd2ActorPart& part, uint32_t base) {
    // A part fills 16 tiles, so bases have to be at least 0x10 apart. The attribute returned keeps
    // the part's priority, palette and flips and takes the tile number of the upload.
    const uint32_t tile = base + BODY_TILE_BIAS;
    memcpy(vram() + 32 * tile, part.pixels, KD2_PART_BYTES);
    return uint16_t((part.attribute & 0xF800) | tile);
  }
  // Every row of the picture: the host's layers against the capture's
  // sprite colour, opacity and priority; the count of differing columns
  // (opaque host pixels in *drawn).
  int compare(const std::function<void(int y, uint8_t*, uint8_t*, uint8_t*)>& host, int* drawn) {
    int differing = 0;
    *drawn = 0;
    for (int y = 0; y < 224; ++y) {
      // The layers start cleared on each row, so a column the host does not touch counts as
      // transparent.
      uint8_t spr[320] = {}, opq[320] = {}, pri[320] = {};
      host(y, spr, opq, pri);
      const GvdpCapturedRow row = battle.capture(y);
      for (int x = 0; x < 320; ++x) {
        // The captured row includes a left border, so picture column x is at left_bar + x.
        const uint32_t p = row.left_bar + uint32_t(x);
        *drawn += opq[x];
        // Opacity has to agree everywhere, but colour and priority only where the host drew
        // something, since a transparent column has no colour to compare.
        const bool same = opq[x] == row.sprite_opaque[p] &&
                          (!opq[x] || (spr[x] == row.sprite_color[p] && pri[x] == row.sprite_priority[p]));
        // Prints the first five differences only; the count returned still includes all of them.
        if (!same && differing < 5)
          ADD_FAILURE() << "y=" << y << " x=" << x << " host " << int(opq[x]) << "/" << int(spr[x]) << "/"
                        << int(pri[x]) << " native " << int(row.sprite_opaque[p]) << "/" << int(row.sprite_color[p])
                        << "/" << int(row.sprite_priority[p]);
        differing += !same;
      }
    }
    return differing;
  }
  // The parts of an actor into the layers, last to first (the first on top).
  static void actor_row(const Kd2Actor& a, int y, int32_t shift, int32_t width, uint8_t* spr, uint8_t* opq,
                        uint8_t* pri) {
    // Goes backwards because a later write replaces an earlier one.
    for (uint32_t i = a.part_count; i-- > 0;) {
      const Kd2ActorPart& part = a.parts[i];
      const int32_t py = y - (a.y + part.dy);
      for (int32_t px = 0; px < 32; ++px) {
        const int32_t x = shift + a.x + part.dx + px;
        uint8_t v;
        // The order of the tests matters: v is set only when kd2_actor_pixel succeeds, and that
        // call also rejects rows outside the part, so py needs no check of its own. The low four
        // bits are the colour, and colour 0 is transparent whatever the palette.
        if (x < 0 || x >= width || !kd2_actor_pixel(&part, px, py, &v) || !(v & 15)) continue;
        spr[x] = v;
        opq[x] = 1;
        pri[x] = uint8_t(part.attribute >> 15);
      }
    }
  }

  Kd2ObjectRom rom;
  Kd2Battle battle;
};

TEST_F(Kd2ObjectsOnBattle, ActorPartsMatchTheRenderer) {
  const std::vector<uint8_t> one = random_pixels(21), two = random_pixels(22), three = random_pixels(23);
  // The stream is found by bit 8 and the low byte alone, so the script's 0x8105 below uses this
  // entry although its priority bit is set.
  rom.code_stream(0x0105, rom.stream(one.data()));
  rom.code_stream(0x0906, rom.stream(two.data()));
  rom.code_stream(0x0907, rom.stream(three.data()));
  const uint32_t single = rom.script({0x81, 0x05, 0x10});  // priority set
  const uint32_t pair = rom.script({0xFB, 0x02, 0x09, 0x06, 0x09, 0x07, 0x10});  // flipped, side by side
  rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 0, 0, single);
  rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 2, 0, pair);
  Kd2ObjectRam r(battle.ram);
  // Nonzero scroll words move both actors off their plain cell positions.
  r.put16(0x2C00, 7);
  r.put16(0x2C02, uint16_t(-3));
  object(7, 2, 1);
  object(9, 3, 3)[REC_SELECTOR] = 2;
  const Kd2WorldContext c = context();
  static Kd2Actor a7, a9;
  ASSERT_EQ(kd2_actor_decode(&c, 7, &a7), 1);
  ASSERT_EQ(kd2_actor_decode(&c, 9, &a9), 1);
  ASSERT_EQ(a9.part_count, 2u);
  ASSERT_TRUE(a9.parts[0].attribute & 0x0800);
  // The bodies as the game keeps them: uploaded, listed as 4 x 4 sprites and
  // named by the sprite cache.
  sat(0, a7.x, a7.y, 0x0F, 1, upload(a7.parts[0], 0x10));
  // The sprites are placed where the decode put the actors, so this test is about pixels, flips,
  // palette and priority; the projection has its own table above.
  sat(1, a9.x + a9.parts[0].dx, a9.y + a9.parts[0].dy, 0x0F, 2, upload(a9.parts[0], 0x20));
  sat(2, a9.x + a9.parts[1].dx, a9.y + a9.parts[1].dy, 0x0F, 0, upload(a9.parts[1], 0x30));
  // The bases are the ones given to upload(), which is how the attributes read back below are
  // recognised as bodies of these two actors.
  r.cache({{7, 0x0105, 0x10, 0, 0, 0, 0, 0}, {9, 0x0906, 0x20, 0x0907, 0x30, 2, 0, 0}});
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t e = RenderFixture::kSprites + 8 * i + 4;
    const uint16_t attr = uint16_t(vram()[e] << 8 | vram()[e + 1]);
    EXPECT_EQ(kd2_actor_native_sat_body(&c, attr), 1) << i;
  }
  int drawn = 0;
  EXPECT_EQ(compare(
                [&](int y, uint8_t* spr, uint8_t* opq, uint8_t* pri) {
                  // Actor 9 is drawn first and actor 7 over it, because actor 7 is sprite 0 and
                  // the hardware shows earlier sprites in front.
                  actor_row(a9, y, 0, 320, spr, opq, pri);
                  actor_row(a7, y, 0, 320, spr, opq, pri);
                },
                &drawn),
            0);
  // Guards against two empty pictures comparing equal. Each part has 1,024 pixels, about two
  // thirds of them opaque, so three parts pass 1,500 with room to spare.
  EXPECT_GT(drawn, 3 * 500);
}

TEST_F(Kd2ObjectsOnBattle, EffectsAndMarkersMatchTheRenderer) {
  Kd2ObjectRam r(battle.ram);
  battle.ram[RAM_EFFECT_ATTRS + 8 * 3] = 0x10;  // $C2F5: priority, palette 2, tile $2F5
  battle.ram[RAM_EFFECT_ATTRS + 8 * 4] = 0x80;  // $C9F5: horizontally flipped, tile $1F5
  r.draw_list({{0xFF, 3, 40}, {0xFF, 4, 20}});
  sat(0, 60, 30, 0x0F, 1, 0xC2F5);
  sat(1, 200, 100, 0x0F, 2, 0xC9F5);
  // Markers of an object at (150, 150): their tiles random, each an 8 x 8 sprite.
  std::mt19937 rng(5);
  for (uint32_t t = 0x6EC; t <= 0x6F0; ++t)
    for (uint32_t i = 0; i < 32; ++i) vram()[32 * t + i] = uint8_t(rng() % 3 ? rng() : 0);
  Kd2Marker markers[KD2_MARKER_MAX];
  ASSERT_EQ(kd2_world_markers(0, 0x3F, 150, 150, markers), 6u);
  // Changed before the sprite table is written, so the renderer and the host draw the same
  // attribute.
  markers[4].attribute |= 0xB800;  // with priority, palette 1 and both flips
  for (uint32_t i = 0; i < 6; ++i)
    sat(2 + i, markers[i].x, markers[i].y, 0x00, uint8_t(i < 5 ? 3 + i : 0), markers[i].attribute);
  const Kd2WorldContext c = context();
  Kd2Effect effects[KD2_EFFECT_MAX];
  // The marker sprites are in the same table but have size 0, so the collection takes the two
  // effects only.
  const uint32_t n = kd2_effects_collect(&c, RenderFixture::kSprites, effects, KD2_EFFECT_MAX);
  ASSERT_EQ(n, 2u);
  effects_sort(effects, n);
  int drawn = 0;
  EXPECT_EQ(compare(
                [&](int y, uint8_t* spr, uint8_t* opq, uint8_t* pri) {
                  // The effects come first in the sprite table and so lie in front. The host
                  // therefore draws the markers first and then the effects from last to first,
                  // with the nearest on top.
                  markers_row(vram(), markers, 6, y, 320, 0, spr, opq, pri);
                  for (uint32_t i = n; i-- > 0;) effect_row(vram(), &effects[i], y, 320, 0, spr, opq, pri);
                },
                &drawn),
            0);
  EXPECT_GT(drawn, 2 * 500 + 100);
}

// The fixture's native frame beside the host-drawn actor, marker and effect
// layer over a 398-wide canvas (at the visor frame's world shift), as PNG;
// probes: the canvas shows the captured sprite colour wherever a sprite is
// opaque in the picture.
TEST_F(Kd2ObjectsOnBattle, ArtefactHostLayerBesideTheNativeFrame) {
  const std::vector<uint8_t> one = random_pixels(31);
  rom.code_stream(0x0105, rom.stream(one.data()));
  rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 0, 0, rom.script({0x01, 0x05, 0x10}));
  Kd2ObjectRam r(battle.ram);
  object(7, 2, 1);
  battle.ram[RAM_EFFECT_ATTRS + 8 * 3] = 0x10;
  r.draw_list({{7, 0, 0}, {0xFF, 3, 40}});
  const Kd2WorldContext c = context();
  static Kd2ActorSet set;
  ASSERT_EQ(kd2_actors_collect(&c, &set), 1);
  ASSERT_EQ(set.count, 1u);
  const Kd2Actor& a = set.actors[0];
  // The markers first in the sprite table (in front of the body, as the host
  // draws them), then the body, then the effect.
  for (uint32_t t = 0x6EC; t <= 0x6F0; ++t)
    for (uint32_t i = 0; i < 32; ++i) vram()[32 * t + i] = uint8_t(0x11 * (1 + (t + i) % 15));
  Kd2Marker markers[KD2_MARKER_MAX];
  // 0x3C selects bits 2 to 5, the four markers with different tiles.
  const uint32_t m = kd2_world_markers(0, 0x3C, a.x, a.y, markers);
  ASSERT_EQ(m, 4u);
  for (uint32_t i = 0; i < m; ++i) sat(i, markers[i].x, markers[i].y, 0x00, uint8_t(i + 1), markers[i].attribute);
  // Sprite links run on from the markers: they take entries 0 to 3, the body 4 and the effect 5,
  // whose link 0 ends the list.
  sat(m, a.x, a.y, 0x0F, uint8_t(m + 1), upload(a.parts[0], 0x10));
  sat(m + 1, 40, 120, 0x0F, 0, 0xC2F5);
  Kd2Effect effects[KD2_EFFECT_MAX];
  const uint32_t n = kd2_effects_collect(&c, RenderFixture::kSprites, effects, KD2_EFFECT_MAX);
  ASSERT_EQ(n, 1u);

  const int width = 398;
  Kd2VisorFrame frame = {};
  ASSERT_EQ(kd2_visor_layout(width, 0, &frame), 1);
  // The wide canvas shows the world moved right by this amount, so picture column x appears at x +
  // shift.
  const int shift = frame.world_shift;
  const GenesisVdp* v = battle.vdp.vdp;
  auto colour = [v](uint32_t index) {
    return genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(v->cram[index & 0x3F])];
  };
  const int w = 320 + 8 + width;
  // One image holds the 320-wide native frame, an 8-column gap that stays black, and the host
  // canvas from column 328.
  std::vector<uint32_t> px(size_t(w) * 224, 0xFF000000u);
  int probes = 0, differing = 0;
  for (int y = 0; y < 224; ++y) {
    const std::vector<uint8_t> native = battle.vdp.render(y);
    for (int x = 0; x < 320; ++x) px[size_t(y) * w + x] = colour(native[size_t(x)]);
    uint8_t spr[398] = {}, opq[398] = {}, pri[398] = {};
    // Drawn from back to front, the reverse of the order in the sprite table.
    effect_row(vram(), &effects[0], y, width, shift, spr, opq, pri);
    actor_row(a, y, shift, width, spr, opq, pri);
    markers_row(vram(), markers, m, y, width, shift, spr, opq, pri);
    for (int x = 0; x < width; ++x) px[size_t(y) * w + 328 + x] = colour(opq[x] ? spr[x] : v->regs[7]);
    const GvdpCapturedRow row = battle.capture(y);
    for (int x = 0; x < 320; x += 3) {
      const uint32_t p = row.left_bar + uint32_t(x);
      // Only sprites are compared, as the host canvas has no background planes and shows the
      // backdrop colour elsewhere.
      if (!row.sprite_opaque[p]) continue;
      ++probes;
      differing += px[size_t(y) * w + 328 + x + shift] != colour(row.sprite_color[p]);
    }
  }
  const std::string path = std::string(VASK_KD2_TEST_DIR) + "/kd2_objects_398.png";
  // Written before the checks below, so the picture is there to look at even when they fail.
  ASSERT_EQ(png_write_argb(path.c_str(), px.data(), w, 224, w), 0);
  EXPECT_GT(probes, 200);
  EXPECT_EQ(differing, 0);
}

// The producer's line-0 capture: the actors and effects of the frame from
// the image in memory, and a malformed draw list that keeps the frame from
// being composed (reason $02).
TEST_F(Kd2ObjectsOnBattle, CaptureCollectsActorsAndEffects) {
  const std::vector<uint8_t> one = random_pixels(41);
  rom.code_stream(0x0105, rom.stream(one.data()));
  rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 0, 0, rom.script({0x01, 0x05, 0x10}));
  Kd2ObjectRam r(battle.ram);
  // Both objects are in the same cell row and have the same depth, so only the list order decides
  // which is on top.
  object(7, 2, 1);
  object(8, 1, 1);
  battle.ram[RAM_EFFECT_ATTRS + 8 * 3] = 0x10;
  sat(0, 40, 120, 0x0F, 0, 0xC2F5);
  // capture() is given no ROM pointer, so the synthetic image has to be in the global one first.
  memcpy(g_rom, rom.rom.data(), rom.rom.size());
  kd2_video_reset();
  kd2v::s.world_scene = 1;
  kd2v::s.hud_on_left = 0;
  kd2v::s.prev_camera_long = 0;
  kd2v::s.camera = {};
  struct Case {
    const char* name;
    std::vector<Kd2ObjectRam::Node> nodes;
    bool loop;
    int ready;
    uint32_t actors, effects, top;
  } cases[] = {
      {"8 listed first: on top at equal depth", {{8, 0, 0}, {0xFF, 3, 40}, {7, 0, 0}}, false, 1, 2, 1, 8},
      {"7 listed first", {{7, 0, 0}, {8, 0, 0}, {0xFF, 3, 40}}, false, 1, 2, 1, 7},
      {"a draw list linking back", {{7, 0, 0}, {8, 0, 0}, {0xFF, 3, 40}}, true, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    r.draw_list(c.nodes);
    // Links the third node back to the first, the same damage the malformed list test uses.
    if (c.loop) r.put16(RAM_DRAW_LIST + 4 + 16, 4);
    // Has to come after the list is written, because capture() receives only the VDP and not this
    // RAM image.
    battle.install_ram();
    // Cleared for each case, so a reason found afterwards comes from this capture.
    kd2v::s.frame_reasons = 0;
    kd2v::capture(battle.vdp.vdp);
    EXPECT_EQ(kd2v::s.ready, c.ready) << c.name;
    // The objects reason has to appear exactly when the frame is not ready, so a good list must
    // not set it either.
    EXPECT_EQ((kd2v::s.frame_reasons & kd2v::REASON_OBJECTS) != 0, !c.ready) << c.name;
    ASSERT_EQ(kd2v::s.actor_count, c.actors) << c.name;
    ASSERT_EQ(kd2v::s.effect_count, c.effects) << c.name;
    if (c.actors) {
      EXPECT_EQ(kd2v::actors.actors[0].id, c.top) << c.name;
    }
    if (c.effects) {
      EXPECT_EQ(kd2v::effects[0].attribute, 0xC2F5) << c.name;
      EXPECT_EQ(kd2v::effects[0].depth, 40) << c.name;
    }
  }
  // The producer's state is global, so it is reset again for the tests that follow in the same
  // process.
  kd2_video_reset();
}

}  // namespace
