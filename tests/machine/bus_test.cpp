// The 68000 memory map: one table of accesses with their results and side
// effects, run in order on a fresh machine; then SRAM geometry from synthetic
// headers, the six-button protocol and the YM2612 timers over time.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/machine/genesis_bus.h"
#include "runtime/sound/audio_event.h"
#include "tests/machine/fake_guest.h"
#include "runtime/cpu/glue.h"
#include "runtime/machine/vdp.h"
#include "runtime/state/chip_trace.h"

namespace {

GenesisVdp s_vdp;
GenesisBus s_bus;

// The machine wires DMA reads to the bus the same way.
uint16_t dma_read(void*, uint32_t address) { return uint16_t(gbus_read16(&s_bus, address)); }

GenesisBus* fresh_bus() {
  gvdp_init(&s_vdp);
  gbus_init(&s_bus, &s_vdp);
  s_vdp.dma_read = dma_read;
  return &s_bus;
}

enum Op : char {
  W = 'w',   // write value
  R = 'r',   // read, expect
  P = 'p',   // peek, expect
  Q = 'q',   // expect the next queued chip write: value = port << 8 | byte, expect = stamp
  N = 'n',   // expect no queued chip write
  S = 's',   // expect the stall charged so far (expect)
  F = 'f',   // expect bus field: value selects it (below), expect its value
};

enum Field : uint32_t { F_BUSREQ, F_RESET_RELEASED, F_RESET_PENDING, F_Z80RAM10, F_PCZ, F_SRAM_EN };

struct Access {
  const char* what;
  Op op;
  int size;        // 8 or 16
  uint32_t addr;
  uint32_t value;
  uint32_t time;   // master cycles into the frame of the 68000 access
  uint32_t expect;
};

uint32_t field(const GenesisBus* b, uint32_t f) {
  switch (f) {
    case F_BUSREQ: return b->busreq;
    case F_RESET_RELEASED: return b->reset_released;
    case F_RESET_PENDING: return b->reset_pending;
    case F_Z80RAM10: return b->z80_ram[0x10];
    case F_PCZ: return g_snd_pcz;
    case F_SRAM_EN: return b->sram_enabled;
  }
  return 0xDEAD;
}

class BusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_guest_reset();
    audio_event_queue_reset();
    bus = fresh_bus();
    for (uint32_t i = 0; i < 0x400000; ++i) g_rom[i] = uint8_t(i * 7 + (i >> 8));
  }
  void run(const Access* rows, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const Access& a = rows[i];
      SCOPED_TRACE(testing::Message() << "row " << i << ": " << a.what);
      fake_guest_set_time(a.time);
      switch (a.op) {
        case W:
          if (a.size == 8) gbus_write8(bus, a.addr, uint8_t(a.value));
          else gbus_write16(bus, a.addr, uint16_t(a.value));
          break;
        case R:
          EXPECT_EQ(a.size == 8 ? gbus_read8(bus, a.addr) : gbus_read16(bus, a.addr), a.expect);
          break;
        case P:
          EXPECT_EQ(a.size == 8 ? gbus_peek8(bus, a.addr) : gbus_peek16(bus, a.addr), a.expect);
          break;
        case Q: {
          AudioEvent e{};
          ASSERT_EQ(audio_event_pop(&e), 1);
          EXPECT_EQ(uint32_t(e.port) << 8 | e.value, a.value);
          EXPECT_EQ(e.stamp, a.expect);
          break;
        }
        case N: EXPECT_EQ(audio_event_queue_count(), 0u); break;
        case S: EXPECT_EQ(g_fake.stall_total, a.expect); break;
        case F: EXPECT_EQ(field(bus, a.value), a.expect); break;
      }
    }
  }
  GenesisBus* bus = nullptr;
};

uint32_t rom_word(uint32_t a) { return uint32_t(uint8_t(a * 7 + (a >> 8))) << 8 | uint8_t((a + 1) * 7 + ((a + 1) >> 8)); }

TEST_F(BusTest, AccessTable) {
  const Access rows[] = {
      // Work RAM: 64 KiB at $FF0000, any 24-bit alias of the top 64 KiB, wraps at the top.
      {"ram word", W, 16, 0xFF1234, 0xABCD, 0, 0},
      {"ram word back", R, 16, 0xFF1234, 0, 0, 0xABCD},
      {"ram via 32-bit alias", R, 16, 0x7AFF1234, 0, 0, 0xABCD},
      {"ram low byte", R, 8, 0xFF1235, 0, 0, 0xCD},
      {"ram byte write", W, 8, 0xFFFFFF, 0x5A, 0, 0},
      {"ram byte write 0", W, 8, 0xFF0000, 0x11, 0, 0},
      {"ram word at top wraps", R, 16, 0xFFFFFF, 0, 0, 0x5A11},
      {"$E00000 is not RAM", R, 16, 0xE01234, 0, 0, 0xFFFFFFFF},
      // Cartridge ROM, 24-bit mirror, writes ignored, last byte.
      {"rom word", R, 16, 0x000100, 0, 0, rom_word(0x100)},
      {"rom mirror", R, 16, 0x01000100, 0, 0, rom_word(0x100)},
      {"rom write ignored", W, 16, 0x000100, 0x0000, 0, 0},
      {"rom unchanged", R, 16, 0x000100, 0, 0, rom_word(0x100)},
      {"rom odd byte", R, 8, 0x000101, 0, 0, rom_word(0x100) & 0xFF},
      {"rom word at $3FFFFF stays inside", R, 16, 0x3FFFFF, 0, 0, uint32_t(uint8_t(0x3FFFFF * 7 + 0x3FFF)) << 8 | 0xFF},
      // Unmapped.
      {"second ROM window", R, 16, 0x400000, 0, 0, 0xFFFFFFFF},
      {"expansion window", R, 16, 0x800000, 0, 0, 0xFFFFFFFF},
      {"VDP not mirrored", R, 16, 0xC00020, 0, 0, 0xFFFFFFFF},
      {"Z80 area above $6000", R, 16, 0xA06000, 0, 0, 0xFFFFFFFF},
      {"unmapped byte", R, 8, 0xA12001, 0, 0, 0xFF},
      {"I/O past $1F", R, 16, 0xA10020, 0, 0, 0xFFFFFFFF},
      // Z80 bus request: granted at once.
      {"bus free", R, 16, 0xA11100, 0, 0, 0x0100},
      {"request bus", W, 16, 0xA11100, 0x0100, 0, 0},
      {"bus granted", R, 16, 0xA11100, 0, 0, 0},
      {"granted, byte", R, 8, 0xA11100, 0, 0, 0},
      {"release by byte write", W, 8, 0xA11100, 0x00, 0, 0},
      {"bus free again", R, 8, 0xA11100, 0, 0, 0x01},
      {"odd byte request", W, 8, 0xA11101, 0x01, 0, 0},
      {"requested", F, 0, 0, F_BUSREQ, 0, 1},
      {"release", W, 16, 0xA11100, 0x0000, 0, 0},
      // Z80 reset: held at power-on; release, assert -> pending.
      {"reset held", R, 16, 0xA11200, 0, 0, 0},
      {"release reset", W, 16, 0xA11200, 0x0100, 0, 0},
      {"released", R, 16, 0xA11200, 0, 0, 0x0100},
      {"nothing pending", F, 0, 0, F_RESET_PENDING, 0, 0},
      {"assert reset", W, 16, 0xA11200, 0x0000, 0, 0},
      {"pending after 1 -> 0", F, 0, 0, F_RESET_PENDING, 0, 1},
      {"held", F, 0, 0, F_RESET_RELEASED, 0, 0},
      // Z80 RAM from the 68000.
      {"word write keeps high byte only", W, 16, 0xA00010, 0x1234, 0, 0},
      {"Z80 RAM[0x10]", F, 0, 0, F_Z80RAM10, 0, 0x12},
      {"byte read", R, 8, 0xA00010, 0, 0, 0x12},
      {"byte write", W, 8, 0xA00011, 0x77, 0, 0},
      {"word read", R, 16, 0xA00010, 0, 0, 0x1277},
      {"Z80 RAM via byte at $A01FFF", W, 8, 0xA01FFF, 0x99, 0, 0},
      {"word wraps inside 8 KiB", R, 16, 0xA01FFF, 0, 0, 0x9900},
      {"$A02000 is YM status", R, 16, 0xA02010, 0, 0, 0x0000},
      {"bank register not reachable", W, 8, 0xA06000, 0x01, 0, 0},
      {"no chip write", N, 0, 0, 0, 0, 0},
      // Sound chips: queued with the 68000 stamp, pcz $FFFF.
      {"YM address port", W, 8, 0xA04000, 0x22, 700, 0},
      {"queued p0", Q, 0, 0, 0x0022, 0, 700},
      {"pcz", F, 0, 0, F_PCZ, 0, 0xFFFF},
      {"YM part II data by word", W, 16, 0xA04003, 0x00C7, 1400, 0},
      {"queued p3 low byte", Q, 0, 0, 0x03C7, 0, 1400},
      {"PSG byte", W, 8, 0xC00011, 0x9F, 2100, 0},
      {"queued PSG", Q, 0, 0, 0x049F, 0, 2100},
      {"PSG word", W, 16, 0xC00016, 0x1290, 2800, 0},
      {"queued PSG low byte", Q, 0, 0, 0x0490, 0, 2800},
      {"PSG byte at even address via word path", W, 8, 0xC00010, 0x85, 3500, 0},
      {"queued", Q, 0, 0, 0x0485, 0, 3500},
      {"nothing else", N, 0, 0, 0, 0, 0},
      // I/O: version, pads (nothing pressed), port 3, control registers.
      {"version", R, 8, 0xA10001, 0, 0, 0x80},
      {"version, even byte", R, 8, 0xA10000, 0, 0, 0x00},
      {"pad 1, TH low", R, 8, 0xA10003, 0, 0, 0x33},
      {"pad 1 high byte", R, 8, 0xA10002, 0, 0, 0x00},
      {"TH high", W, 8, 0xA10003, 0x40, 0, 0},
      {"pad 1, TH high", R, 16, 0xA10002, 0, 0, 0x007F},
      {"port 3 unconnected", R, 8, 0xA10007, 0, 0, 0xFF},
      {"control 1", W, 8, 0xA10009, 0x40, 0, 0},
      {"control 1 back", R, 8, 0xA10009, 0, 0, 0x40},
      {"control 3 by even byte", W, 8, 0xA1000C, 0x7F, 0, 0},
      {"control 3 back", R, 8, 0xA1000D, 0, 0, 0x7F},
      {"registers above 12 read 0", R, 8, 0xA1000F, 0, 0, 0x00},
      {"pad 1 by peek", P, 8, 0xA10003, 0, 0, 0x7F},
      // SRAM enable register (no SRAM mapped: nothing else changes).
      {"enable by odd byte", W, 8, 0xA130F1, 0x01, 0, 0},
      {"enabled", F, 0, 0, F_SRAM_EN, 0, 1},
      {"disable by word", W, 16, 0xA130F0, 0x0000, 0, 0},
      {"disabled", F, 0, 0, F_SRAM_EN, 0, 0},
  };
  run(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(BusTest, PadButtonsThreeButton) {
  // Every button alone, both TH phases (pressed reads 0).
  struct Case { uint16_t bits; uint8_t th1; uint8_t th0; };
  const Case cases[] = {
      {0x000, 0x7F, 0x33}, {0x001, 0x7E, 0x32}, {0x002, 0x7D, 0x31}, {0x004, 0x7B, 0x33},
      {0x008, 0x77, 0x33}, {0x010, 0x6F, 0x33}, {0x020, 0x5F, 0x33}, {0x040, 0x7F, 0x23},
      {0x080, 0x7F, 0x13}, {0xF00, 0x7F, 0x33}, {0xFFF, 0x40, 0x00},
  };
  for (const Case& c : cases) {
    gbus_set_pad(bus, 1, c.bits);
    gbus_write8(bus, 0xA10005, 0x40);
    EXPECT_EQ(gbus_read8(bus, 0xA10005), c.th1) << std::hex << c.bits;
    gbus_write8(bus, 0xA10005, 0x00);
    EXPECT_EQ(gbus_read8(bus, 0xA10005), c.th0) << std::hex << c.bits;
  }
  // Port 1 is independent; other indices are ignored.
  EXPECT_EQ(gbus_read8(bus, 0xA10003), 0x33);
  gbus_set_pad(bus, 2, 0xFFF);
  gbus_set_pad(nullptr, 0, 0xFFF);
  EXPECT_EQ(gbus_read8(bus, 0xA10003), 0x33);
}

TEST_F(BusTest, SixButtonSequenceAndTimeout) {
  gbus_set_pad_type(bus, 0, 7);   // non-zero: six-button
  EXPECT_EQ(bus->pad_type[0], 1);
  gbus_set_pad(bus, 0, 0x100 | 0x800 | 0x001);  // X, Mode, Up pressed
  struct Step { uint8_t write; uint32_t time; uint8_t expect; };
  const Step steps[] = {
      {0x40, 0, 0x7E},      // TH high, count 0: three-button (Up pressed)
      {0x00, 100, 0x32},    // edge 1
      {0x40, 200, 0x7E},
      {0x00, 300, 0x32},    // edge 2
      {0x40, 400, 0x7E},
      {0x00, 500, 0x30},    // edge 3: TH low reads bits 3-0 zero
      {0x40, 600, 0x73},    // X, Y, Z, Mode phase: Mode and X pressed
      {0x00, 700, 0x3F},    // edge 4: low nibble set
      {0x40, 800, 0x7E},    // rising edge above 3: count restarts
      {0x00, 900, 0x32},    // edge 1 again
      {0x40, 1000, 0x7E},
      {0x00, 1000 + 80540, 0x32},  // too late: restarted, this is edge 1
  };
  for (const Step& s : steps) {
    fake_guest_set_time(s.time);
    gbus_write8(bus, 0xA10003, s.write);
    EXPECT_EQ(gbus_read8(bus, 0xA10003), s.expect) << "write " << int(s.write) << " at " << s.time;
  }
  EXPECT_EQ(bus->th_count[0], 1);
  // A read long after the last edge restarts the count; a peek does not.
  fake_guest_set_time(0);
  g_snd_frame += 1;  // time moves on by a frame
  EXPECT_EQ(gbus_peek8(bus, 0xA10003), 0x32);
  EXPECT_EQ(bus->th_count[0], 1);
  EXPECT_EQ(gbus_read8(bus, 0xA10003), 0x32);
  EXPECT_EQ(bus->th_count[0], 0);
  EXPECT_EQ(bus->th_armed[0], 0);
  // Changing the type restarts; setting the same type keeps the state.
  bus->th_count[0] = 3;
  gbus_set_pad_type(bus, 0, 1);
  EXPECT_EQ(bus->th_count[0], 3);
  gbus_set_pad_type(bus, 0, 0);
  EXPECT_EQ(bus->th_count[0], 0);
  EXPECT_EQ(bus->last_th[0], 0x00);
}

TEST_F(BusTest, YmTimers) {
  auto ym = [&](uint8_t reg, uint8_t v, uint32_t t) {
    fake_guest_set_time(t);
    gbus_write8(bus, 0xA04000, reg);
    gbus_write8(bus, 0xA04001, v);
  };
  auto status = [&](uint32_t t) {
    fake_guest_set_time(t);
    return gbus_read8(bus, 0xA04000);
  };
  ym(0x24, 0xFF, 0);
  ym(0x25, 0x03, 0);   // TA = 1023: period 1008
  EXPECT_EQ(bus->ym_ta, 1023);
  EXPECT_EQ(bus->ym_ta_period, 1008u);
  ym(0x27, 0x05, 1000);  // load A, flag A enabled
  EXPECT_EQ(status(2007), 0);
  EXPECT_EQ(status(2008), 1);
  EXPECT_EQ(gbus_read16(bus, 0xA04000), 0x0101u) << "status in both bytes";
  EXPECT_EQ(gbus_peek16(bus, 0xA05FFE), 0x0101u);
  ym(0x27, 0x15, 2100);  // reset flag A, keep running
  EXPECT_EQ(status(3015), 0);
  EXPECT_EQ(status(3016), 1);
  ym(0x27, 0x11, 3100);  // running, flag not enabled
  EXPECT_EQ(status(9000), 0);
  EXPECT_EQ(bus->ym_ta_next, 9064u) << "next overflow after t, in whole periods";
  // Timer B: TB = 255, period 16128; a peek does not update the timers.
  ym(0x26, 0xFF, 0);
  ym(0x27, 0x0A, 10000);  // load B, flag B
  fake_guest_set_time(10000 + 16128);
  EXPECT_EQ(gbus_peek8(bus, 0xA04000), 0);
  EXPECT_EQ(status(10000 + 16127), 0);
  EXPECT_EQ(status(10000 + 16128), 2);
  // Writing $26 recomputes the period but keeps the next overflow time.
  uint64_t next = bus->ym_tb_next;
  ym(0x26, 0x00, 30000);
  EXPECT_EQ(bus->ym_tb_next, next);
  EXPECT_EQ(bus->ym_tb_period, 256u * 16128u);
  // Part II data port has no timers.
  fake_guest_set_time(30000);
  gbus_write8(bus, 0xA04002, 0x27);
  gbus_write8(bus, 0xA04003, 0x00);
  EXPECT_EQ(bus->ym_tb_running, 1);
  EXPECT_EQ(bus->ym_addr[1], 0x27);
}

TEST_F(BusTest, SramGeometryFromHeaders) {
  struct Case {
    const char* what;
    bool tag;
    uint32_t start, end, rom_size;
    uint8_t present;
    uint32_t map_start, size;
    uint8_t beyond;
  };
  const Case cases[] = {
      {"odd start rounded down", true, 0x200001, 0x203FFF, 0x200000, 1, 0x200000, 16384, 1},
      {"inside ROM", true, 0x200001, 0x2003FF, 0x300000, 1, 0x200000, 1024, 0},
      {"too large", true, 0x200000, 0x204000, 0x200000, 0, 0, 0, 0},
      {"end before start", true, 0x200000, 0x1FFFFF, 0x200000, 0, 0, 0, 0},
      {"no tag", false, 0x200001, 0x203FFF, 0x200000, 0, 0, 0, 0},
      {"end at 2^32 - 1 does not wrap", true, 0x000000, 0xFFFFFFFF, 0x200000, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_bus();
    std::memset(g_rom + 0x1B0, 0, 16);
    if (c.tag) std::memcpy(g_rom + 0x1B0, "RA\xF8\x20", 4);
    for (int k = 0; k < 4; ++k) {
      g_rom[0x1B4 + k] = uint8_t(c.start >> (24 - 8 * k));
      g_rom[0x1B8 + k] = uint8_t(c.end >> (24 - 8 * k));
    }
    gbus_sram_setup(bus, c.rom_size);
    EXPECT_EQ(bus->sram_present, c.present);
    EXPECT_EQ(gbus_sram_size(bus), c.size);
    if (c.present) {
      EXPECT_EQ(bus->sram_start, c.map_start);
      EXPECT_EQ(bus->sram_beyond_rom, c.beyond);
    }
  }
}

TEST_F(BusTest, SramWindowAndEnable) {
  // Inside ROM: hidden until enabled.
  gbus_sram_set_geometry(bus, 0x200000, 0x2003FF, 0x300000);
  ASSERT_EQ(gbus_sram_size(bus), 1024u);
  EXPECT_EQ(gbus_read16(bus, 0x200000), rom_word(0x200000));
  gbus_write8(bus, 0x200001, 0x55);  // dropped (ROM)
  gbus_write8(bus, 0xA130F1, 1);
  EXPECT_EQ(gbus_read16(bus, 0x200000), 0x0000u);
  gbus_write16(bus, 0x200000, 0xBEEF);
  gbus_write8(bus, 0x200002, 0x42);
  EXPECT_EQ(gbus_read8(bus, 0x200001), 0xEF);
  EXPECT_EQ(gbus_read16(bus, 0x200002), 0x4200u);
  EXPECT_EQ(gbus_sram_buffer(bus)[0], 0xBE);
  // Word at the last byte wraps inside the window.
  gbus_write16(bus, 0x2003FF, 0x1122);
  EXPECT_EQ(gbus_sram_buffer(bus)[0x3FF], 0x11);
  EXPECT_EQ(gbus_sram_buffer(bus)[0], 0x22);
  EXPECT_EQ(gbus_sram_answers(bus, 0x2003FF), 1);
  gbus_write16(bus, 0xA130F0, 0);
  EXPECT_EQ(gbus_sram_answers(bus, 0x2003FF), 0);
  EXPECT_EQ(gbus_read16(bus, 0x200000), rom_word(0x200000));
  // The geometry is set only once; beyond ROM it needs no enable.
  fresh_bus();
  gbus_sram_set_geometry(bus, 0, 0x3FFF, 0x200000);
  EXPECT_EQ(gbus_sram_size(bus), 0u) << "start 0 means none";
  gbus_sram_set_geometry(bus, 0x200000, 0x20FFFF, 0x200000);
  EXPECT_EQ(gbus_sram_size(bus), 0u) << "more than 16 KiB";
  gbus_sram_set_geometry(bus, 0x200000, 0x203FFF, 0x200000);
  gbus_sram_set_geometry(bus, 0x300000, 0x3000FF, 0x200000);
  EXPECT_EQ(bus->sram_start, 0x200000u);
  gbus_write8(bus, 0x200010, 0x5A);
  EXPECT_EQ(gbus_read8(bus, 0x200010), 0x5A);
}

TEST_F(BusTest, SecondRomWindow) {
  static uint8_t ext[5] = {1, 2, 3, 4, 5};
  g_rom_ext = ext;
  g_rom_ext_size = 5;
  EXPECT_EQ(gbus_read16(bus, 0x400000), 0x0102u);
  EXPECT_EQ(gbus_read16(bus, 0x400004), 0x05FFu) << "a missing low byte reads $FF";
  EXPECT_EQ(gbus_read8(bus, 0x400003), 0x04);
  EXPECT_EQ(gbus_read16(bus, 0x400006), 0xFFFFFFFFu) << "beyond its size: unmapped";
  gbus_write16(bus, 0x400000, 0xFFFF);
  EXPECT_EQ(ext[0], 1) << "read only";
  g_rom_ext = nullptr;
  g_rom_ext_size = 0;
}

TEST_F(BusTest, ExpansionRamWindow) {
  static uint8_t mem[0x100];
  EXPECT_EQ(gbus_map_expansion_ram(0x7FFFFE, mem, 0x100), 0);
  EXPECT_EQ(gbus_map_expansion_ram(0x800001, mem, 0x100), 0);
  EXPECT_EQ(gbus_map_expansion_ram(0x9FFF00, mem, 0x102), 0);
  EXPECT_EQ(gbus_map_expansion_ram(0x800000, nullptr, 2), 0);
  ASSERT_EQ(gbus_map_expansion_ram(0x800000, mem, 0x100), 1);
  gbus_write16(bus, 0x800010, 0x1234);
  gbus_write8(bus, 0x8000FF, 0x77);
  EXPECT_EQ(gbus_read16(bus, 0x800010), 0x1234u);
  EXPECT_EQ(gbus_read8(bus, 0x8000FF), 0x77);
  EXPECT_EQ(gbus_read16(bus, 0x8000FF), 0xFFFFFFFFu) << "a word at the last byte is outside";
  EXPECT_EQ(mem[0xFF], 0x77);
  EXPECT_EQ(gbus_map_expansion_ram(0, nullptr, 0), 1);
  EXPECT_EQ(gbus_read16(bus, 0x800010), 0xFFFFFFFFu);
}

TEST_F(BusTest, VdpPortsAndDmaStall) {
  // H40, display and DMA on, 0x1000 words from ROM during active display.
  const uint16_t setup[] = {0x8C81, 0x8150, 0x8F02, 0x9300, 0x9410, 0x9500, 0x9600, 0x9700};
  for (uint16_t w : setup) gbus_write16(bus, 0xC00004, w);
  EXPECT_EQ(g_fake.stall_total, 0u);
  gbus_write16(bus, 0xC00004, 0x4000);
  gbus_write8(bus, 0xC00007, 0x80);  // byte write = word 0x8080: the second command word
  ASSERT_EQ(g_fake.stalls.size(), 1u);
  EXPECT_EQ(g_fake.stalls[0], 111047u);
  EXPECT_EQ(s_vdp.vram[0], g_rom[0]);
  EXPECT_EQ(s_vdp.vram[0x1FFF], g_rom[0x1FFF]);
  // Status reads toggle the hblank bit; peeks do not.
  uint32_t p = gbus_peek16(bus, 0xC00004);
  EXPECT_EQ(gbus_peek16(bus, 0xC00006), p);
  uint32_t s1 = gbus_read16(bus, 0xC00004), s2 = gbus_read16(bus, 0xC00004);
  EXPECT_EQ((s1 ^ s2) & 4, 4u);
  EXPECT_EQ(gbus_read16(bus, 0xC00008) & 0xFF, gbus_read16(bus, 0xC0000E) & 0xFF);
  // Data port through the bus: VRAM write and read back.
  gbus_write16(bus, 0xC00004, 0x4000);
  gbus_write16(bus, 0xC00004, 0x0000);
  gbus_write16(bus, 0xC00000, 0xCAFE);
  gbus_write16(bus, 0xC00004, 0x0000);
  gbus_write16(bus, 0xC00004, 0x0000);
  EXPECT_EQ(gbus_peek16(bus, 0xC00002), 0xCAFEu);
  EXPECT_EQ(gbus_read16(bus, 0xC00000), 0xCAFEu);
  EXPECT_EQ(g_fake.stalls.size(), 1u) << "no DMA, no stall charge";
}

}  // namespace
