// VDP ports, registers, DMA and line timing, driven through the port functions
// as the memory map and the frame loop drive them.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "runtime/machine/vdp.h"
#include "runtime/machine/vdp_internal.h"

// Fake of the HD raster recorder: the VDP only resets it.
static int s_hd_resets;
// Counts calls in a variable that outlives each test. gvdp_init also lands here, so the tests
// compare differences and not absolute counts.
void gvdp_hd_reset(void) { s_hd_resets++; }

namespace {

// A fresh VDP, the event ring's count remembered so each test sees its own events.
class VdpTest : public ::testing::Test {
 protected:
  // Table-driven tests call this again between cases, so it has to restore the VDP, the owed stall
  // and the event start point by itself.
  void SetUp() override {
    std::memset(&vdp, 0xA5, sizeof vdp);  // prove gvdp_init zeroes everything
    gvdp_init(&vdp);
    // The owed stall is not reached through the VDP pointer. Draining it here keeps a figure left
    // by an earlier test out of the next one.
    gvdp_consume_68k_stall();
    // Taken last, so whatever initialisation may log is left out of events().
    seq0 = g_gvdp_event_seq;
  }
  void ctrl(std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) gvdp_write_control(&vdp, w);
  }
  // Builds a register word: reg(15, 1) sends 0x8F01. No command may be half written at this point,
  // because a latched VDP takes this word as the second half of the command and leaves the
  // register alone.
  void reg(int n, uint8_t v) { gvdp_write_control(&vdp, (uint16_t)(0x8000 | (n << 8) | v)); }
  // Command for target code cd (6 bits) at address a, as the two port words.
  void command(uint8_t cd, uint16_t a) {
    // The first word carries the low two code bits and address bits 0-13, the second the rest.
    // Code 0x21 at 0x1234 becomes 0x5234, 0x0080. With the DMA bit 0x20 set, the second word also
    // starts a transfer or copy, or arms a fill, so the DMA registers must be loaded before this
    // call.
    ctrl({(uint16_t)(((cd & 3) << 14) | (a & 0x3FFF)),
          (uint16_t)(((cd & 0x3C) << 2) | (a >> 14))});
  }
  // Copies the events logged since seq0 out of the ring, oldest first. This works only while no
  // more than GVDP_EVENT_SLOTS events have been logged since then; beyond that the oldest slots
  // are overwritten and the sequence check fails.
  std::vector<GvdpEvent> events() const {
    std::vector<GvdpEvent> out;
    for (uint32_t s = seq0; s != g_gvdp_event_seq; s++) {
      EXPECT_EQ(g_gvdp_events[s % GVDP_EVENT_SLOTS].seq, s) << "the event logged at count n carries n";
      out.push_back(g_gvdp_events[s % GVDP_EVENT_SLOTS]);
    }
    return out;
  }
  uint16_t vram16(uint16_t a) const { return (uint16_t)(vdp.vram[a] << 8 | vdp.vram[a + 1]); }

  GenesisVdp vdp;
  uint32_t seq0 = 0;
};

// ---- port-word sequences ------------------------------------------------------

enum OpKind { C, D, R, S };  // control write, data write, data read (expect), status read
// One port access of a case. For S the word is ignored, since the status read is made only for its
// side effect.
struct Op {
  OpKind kind;
  uint16_t word;  // written word, or the expected read value for R
};
enum CheckKind { VRAM8, CRAM, VSRAM, REG, ADDR, CODE, LATCH };
// One expected value after the accesses have run. ADDR, CODE and LATCH are single fields, so index
// is unused for them and written as 0.
struct Check {
  CheckKind kind;
  uint32_t index;
  uint32_t value;
};
// The event fields a case spells out. In the table kind 1 goes with a register write, whose code
// is the register number, 2 with a completed command and 3 with a data write.
struct Ev {
  uint8_t kind, code;
  uint16_t addr, value, inc;
};
struct PortCase {
  const char* name;
  std::vector<Op> ops;
  std::vector<Check> checks;
  std::vector<Ev> events;  // compared when the case lists any
};

// Two rows need working out. A colour index is address bits 1-6, so command 0xC082 gives address
// 0x82 and colour 1. In the row where a first word keeps the upper bits, second word 0x0013 leaves
// address 0xC000 and code 5; the new first word 0x0010 replaces only the low 14 address bits and
// low two code bits, giving 0xC010 and code 4 with the latch set.
const PortCase kPortCases[] = {
    {"register write stores, logs and clears the code",
     {{C, 0x4000}, {C, 0x0000}, {C, 0x8F04}},
     {{REG, 15, 4}, {CODE, 0, 0}, {LATCH, 0, 0}, {ADDR, 0, 0}},
     {{2, 1, 0x0000, 0x0000, 2}, {1, 15, 0, 0x04, 0}}},
    {"registers 24-31 are logged but not stored",
     {{C, 0x9F55}, {C, 0x9855}},
     {{REG, 23, 0}, {REG, 0, 0}},
     {{1, 31, 0, 0x55, 0}, {1, 24, 0, 0x55, 0}}},
    {"two-word VRAM write, big-endian word, auto-increment 2",
     {{C, 0x4000}, {C, 0x0000}, {D, 0x1234}, {D, 0xABCD}},
     {{VRAM8, 0, 0x12}, {VRAM8, 1, 0x34}, {VRAM8, 2, 0xAB}, {VRAM8, 3, 0xCD}, {ADDR, 0, 4},
      {CODE, 0, 1}},
     {{2, 1, 0, 0, 2}, {3, 1, 0, 0x1234, 2}, {3, 1, 2, 0xABCD, 2}}},
    {"odd VRAM address lands byte-swapped in its pair",
     {{C, 0x4001}, {C, 0x0000}, {D, 0x1234}},
     {{VRAM8, 0, 0x34}, {VRAM8, 1, 0x12}, {ADDR, 0, 3}},
     {}},
    {"second word supplies address bits 14-15 and CD2-CD5",
     {{C, 0x7FFE}, {C, 0x0003}, {D, 0xBEEF}},
     {{ADDR, 0, 0x0000}, {VRAM8, 0xFFFE, 0xBE}, {VRAM8, 0xFFFF, 0xEF}, {CODE, 0, 1}},
     {{2, 1, 0xFFFE, 0x0003, 2}, {3, 1, 0xFFFE, 0xBEEF, 2}}},
    {"first word keeps address bits 14-15 and the upper code bits",
     {{C, 0x4000}, {C, 0x0013}, {C, 0x0010}},
     {{ADDR, 0, 0xC010}, {CODE, 0, 0x04}, {LATCH, 0, 1}},
     {}},
    {"CRAM write masks to 0EEE, index wraps at 64 colours",
     {{C, 0xC000}, {C, 0x0000}, {D, 0xFFFF}, {C, 0xC082}, {C, 0x0000}, {D, 0x0246}},
     {{CRAM, 0, 0x0EEE}, {CRAM, 1, 0x0246}, {VRAM8, 0, 0}, {CODE, 0, 3}},
     {}},
    {"VSRAM write keeps 11 bits, above address 79 dropped",
     {{C, 0x4000}, {C, 0x0010}, {D, 0xFFFF}, {C, 0x404E}, {C, 0x0010}, {D, 0x0123}, {D, 0x0456}},
     {{VSRAM, 0, 0x07FF}, {VSRAM, 39, 0x0123}, {ADDR, 0, 0x52}, {VRAM8, 0x50, 0}},
     {}},
    {"VRAM, CRAM and VSRAM reads, read above VSRAM gives 0",
     {{C, 0x4000}, {C, 0x0000}, {D, 0x1234}, {C, 0xC002}, {C, 0x0000}, {D, 0x0ACE},
      {C, 0x4002}, {C, 0x0010}, {D, 0x07FF},
      {C, 0x0001}, {C, 0x0000}, {R, 0x1234},
      {C, 0x0002}, {C, 0x0020}, {R, 0x0ACE},
      {C, 0x0002}, {C, 0x0010}, {R, 0x07FF},
      {C, 0x0050}, {C, 0x0010}, {R, 0x0000}},
     {{ADDR, 0, 0x52}, {CODE, 0, 4}},
     {}},
    {"register 15 sets the increment, re-read every access",
     {{C, 0x8F20}, {C, 0x4000}, {C, 0x0000}, {D, 0x1111}, {C, 0x8F01}, {D, 0x2222}},
     {{VRAM8, 0x00, 0x11}, {VRAM8, 0x20, 0x22}, {VRAM8, 0x21, 0x22}, {ADDR, 0, 0x21}},
     {}},
    {"latched command takes a register-form word as its second word",
     {{C, 0x4000}, {C, 0x8F04}},
     {{REG, 15, 2}, {LATCH, 0, 0}, {CODE, 0, 1}, {ADDR, 0, 0}},
     {{2, 1, 0, 0x8F04, 2}}},
    {"data write clears the latch",
     {{C, 0x4000}, {D, 0x5555}, {C, 0x8F04}},
     {{REG, 15, 4}, {LATCH, 0, 0}},
     {}},
    {"data read clears the latch",
     {{C, 0x0000}, {R, 0x0000}, {C, 0x8F04}},
     {{REG, 15, 4}, {LATCH, 0, 0}},
     {}},
    {"status read clears the latch",
     {{C, 0x4000}, {S, 0}, {C, 0x8F04}},
     {{REG, 15, 4}, {LATCH, 0, 0}},
     {}},
    {"read codes write VRAM",
     {{C, 0x0000}, {C, 0x0020}, {D, 0x1357}},
     {{VRAM8, 0, 0x13}, {VRAM8, 1, 0x57}, {CRAM, 0, 0}},
     {}},
    {"without setup a data write goes to VRAM 0 and advances by 2",
     {{D, 0x4321}},
     {{VRAM8, 0, 0x43}, {VRAM8, 1, 0x21}, {ADDR, 0, 2}, {REG, 15, 2}},
     {{3, 0, 0, 0x4321, 2}}},
};

TEST_F(VdpTest, PortWordSequences) {
  for (const PortCase& c : kPortCases) {
    SCOPED_TRACE(c.name);
    // Each row assumes zeroed memories, increment 2 and no latched command, so nothing may carry
    // over from the row before.
    SetUp();
    for (const Op& op : c.ops) {
      switch (op.kind) {
        case C: gvdp_write_control(&vdp, op.word); break;
        case D: gvdp_write_data(&vdp, op.word); break;
        case R: EXPECT_EQ(gvdp_read_data(&vdp), op.word); break;
        case S: gvdp_read_control(&vdp); break;
      }
    }
    // Checks run after the last access and look at the fields directly, because reading through
    // the ports would move the address and clear the latch.
    for (const Check& k : c.checks) {
      uint32_t got = 0;
      switch (k.kind) {
        case VRAM8: got = vdp.vram[k.index]; break;
        case CRAM: got = vdp.cram[k.index]; break;
        case VSRAM: got = vdp.vsram[k.index]; break;
        case REG: got = vdp.regs[k.index]; break;
        case ADDR: got = vdp.addr; break;
        case CODE: got = vdp.code; break;
        case LATCH: got = vdp.cmd_pending; break;
      }
      EXPECT_EQ(got, k.value) << "check kind " << k.kind << " index 0x" << std::hex << k.index;
    }
    // An empty list means the row makes no claim about events, not that none were logged.
    if (!c.events.empty()) {
      std::vector<GvdpEvent> ev = events();
      // Must be an ASSERT: the loop below indexes both lists with the same counter and would run
      // past the shorter one.
      ASSERT_EQ(ev.size(), c.events.size());
      for (size_t i = 0; i < ev.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ev[i].kind, c.events[i].kind);
        EXPECT_EQ(ev[i].code, c.events[i].code);
        EXPECT_EQ(ev[i].addr, c.events[i].addr);
        EXPECT_EQ(ev[i].value, c.events[i].value);
        EXPECT_EQ(ev[i].inc, c.events[i].inc);
        // Plain port traffic carries no reason, length or source; the DMA tests cover those
        // fields.
        EXPECT_EQ(ev[i].reason, 0);
        EXPECT_EQ(ev[i].len, 0);
        EXPECT_EQ(ev[i].src, 0u);
      }
    }
  }
}

struct CramCall {
  int index;
  uint16_t value;
  uint16_t addr_seen;
};
// Global because the callback is a plain function; its user pointer is already taken by the VDP.
std::vector<CramCall> g_cram_calls;
// Records the call and then changes the increment, which lets the test see both what the callback
// is given and when the port reads register 15.
void record_cram(void* user, int index, uint16_t value) {
  GenesisVdp* v = static_cast<GenesisVdp*>(user);
  // The address is captured to show that the callback runs before the port advances it.
  g_cram_calls.push_back({index, value, v->addr});
  v->regs[15] = 4;  // the port re-reads the increment after the callback
}

// 0xF0F1 masked with 0x0EEE is 0x00E0, and address 0x7E is colour 63. With the old increment of 2
// the second write would go to address 0x80, colour 0; landing on colour 1 proves that the
// callback's 4 was used.
TEST_F(VdpTest, CramWriteCallsTheChangeCallbackWithTheStoredValue) {
  g_cram_calls.clear();
  vdp.cram_changed = record_cram;
  // record_cram casts this pointer back to a GenesisVdp, so it must be the VDP under test.
  vdp.cram_changed_user = &vdp;
  command(GVDP_CODE_CRAM_WRITE, 0x007E);
  gvdp_write_data(&vdp, 0xF0F1);
  gvdp_write_data(&vdp, 0x0002);
  ASSERT_EQ(g_cram_calls.size(), 2u);
  EXPECT_EQ(g_cram_calls[0].index, 63);
  EXPECT_EQ(g_cram_calls[0].value, 0x00E0);
  EXPECT_EQ(g_cram_calls[0].addr_seen, 0x007E);
  EXPECT_EQ(g_cram_calls[1].index, 1);  // 0x7E + 4 = 0x82 wraps to colour 1
  EXPECT_EQ(vdp.addr, 0x0086);
}

TEST_F(VdpTest, PeekDataMatchesReadWithoutStateChange) {
  command(GVDP_CODE_VRAM_WRITE, 0x0010);
  gvdp_write_data(&vdp, 0xCAFE);
  command(GVDP_CODE_VRAM_READ, 0x0011);  // odd: the even-aligned pair
  // The peek has to come before the read, which moves the address on by 2.
  uint16_t peeked = gvdp_peek_data(&vdp);
  EXPECT_EQ(vdp.addr, 0x0011);
  EXPECT_EQ(gvdp_read_data(&vdp), peeked);
  EXPECT_EQ(peeked, 0xCAFE);
  EXPECT_EQ(vdp.addr, 0x0013);
}

// ---- status word and HV counter ------------------------------------------------

TEST_F(VdpTest, StatusReadsAlternateHblankAndTheHvCounter) {
  // Only the low byte, 0xA5, reaches the HV counter. The expected status lacks 0x08, so a line
  // number past the frame does not turn vertical blank on.
  gvdp_begin_scanline(&vdp, 0x1A5);  // line 421 & 0xFF: beyond a frame, still masked
  // The order of these four reads matters. Each status read returns the hblank bit (0x04) and then
  // flips it, while an HV read only looks at it: the low byte is 0x00 with hblank set and 0x80
  // with it clear.
  uint16_t s1 = gvdp_read_control(&vdp);
  uint16_t hv1 = gvdp_read_hv_counter(&vdp);
  uint16_t s2 = gvdp_read_control(&vdp);
  uint16_t hv2 = gvdp_read_hv_counter(&vdp);
  EXPECT_EQ(s1, 0x3600);
  EXPECT_EQ(s2, 0x3604);
  EXPECT_EQ(hv1, 0xA500);  // hblank now set by the first read
  EXPECT_EQ(hv2, 0xA580);
  EXPECT_EQ(gvdp_read_control(&vdp), 0x3600);
}

TEST_F(VdpTest, StatusBitsAndWhatAReadClears) {
  vdp.vint_pending = 1;
  vdp.sprite_overflow = 1;
  vdp.sprite_collision = 1;
  vdp.vblank = 1;
  vdp.dma_busy = 1;
  vdp.cmd_pending = 1;
  // A byte copy and memcmp cover the whole structure, so a peek that changed a field not named
  // here would be noticed too.
  GenesisVdp before;
  std::memcpy(&before, &vdp, sizeof vdp);
  EXPECT_EQ(gvdp_peek_status(&vdp), 0x3600 | 0x80 | 0x40 | 0x20 | 0x08 | 0x02);
  EXPECT_EQ(std::memcmp(&before, &vdp, sizeof vdp), 0) << "peek changed the VDP";
  EXPECT_EQ(gvdp_read_control(&vdp), 0x3600 | 0x80 | 0x40 | 0x20 | 0x08 | 0x02);
  EXPECT_EQ(vdp.vint_pending, 0);
  // The console clears both sprite flags on a status read.
  EXPECT_EQ(vdp.sprite_overflow, 0);
  EXPECT_EQ(vdp.sprite_collision, 0);
  EXPECT_EQ(vdp.cmd_pending, 0);
  EXPECT_EQ(vdp.vblank, 1);
  // Vertical blank and DMA busy describe a current state and survive the read. The new 0x04 is the
  // hblank bit flipped by that read.
  EXPECT_EQ(gvdp_peek_status(&vdp), 0x3600 | 0x08 | 0x04 | 0x02);
}

// ---- line timing -------------------------------------------------------------

std::vector<int> irq_lines(GenesisVdp* v, int bit, int frames = 1) {
  std::vector<int> lines;
  for (int f = 0; f < frames; f++)
    for (int y = 0; y < (int)GVDP_LINES; y++)
      if (gvdp_begin_scanline(v, y) & bit) lines.push_back(y);
  return lines;
}

TEST_F(VdpTest, HorizontalInterruptCounterReloads) {
  // Bit 0x10 of register 0 enables the horizontal interrupt; register 10 is the reload value, and
  // 0 requests one on each active line.
  reg(0, 0x10);
  reg(10, 0);
  std::vector<int> every = irq_lines(&vdp, GVDP_IRQ_HINT);
  ASSERT_EQ(every.size(), 224u);  // every active line, none from line 224 on
  EXPECT_EQ(every.back(), 223);

  // A new reload value does not touch the running counter, so the first frame after this write may
  // still count from the old one and its result is thrown away.
  reg(10, 2);
  irq_lines(&vdp, GVDP_IRQ_HINT);  // let vertical blank reload the counter with 2
  std::vector<int> third = irq_lines(&vdp, GVDP_IRQ_HINT, 2);
  std::vector<int> want;
  // A reload of 2 fires on every third line: 2, 5, up to 221, then again from 2, because the blank
  // lines reload the counter before the next frame.
  for (int f = 0; f < 2; f++)
    for (int y = 2; y < 224; y += 3) want.push_back(y);
  EXPECT_EQ(third, want);

  reg(1, 0x08);  // V30: 240 active lines
  irq_lines(&vdp, GVDP_IRQ_HINT);
  std::vector<int> v30 = irq_lines(&vdp, GVDP_IRQ_HINT);
  // With 240 lines the same series runs on to 2 + 3 x 79 = 239.
  EXPECT_EQ(v30.back(), 239);

  // Disabled: the counter still runs, nothing is requested.
  reg(0, 0x00);
  EXPECT_TRUE(irq_lines(&vdp, GVDP_IRQ_HINT).empty());
  // The frame ended in vertical blank, which left the counter at the value of register 10.
  EXPECT_EQ(vdp.hint_counter, 2);
}

// Bit 0x08 of register 1 moves the first blank line from 224 to 240, and bit 0x20 decides whether
// the interrupt is requested. The request comes on that one line only, while the flags stay set on
// the lines after it.
TEST_F(VdpTest, VerticalBlankFlagsAndRequest) {
  struct Case {
    uint8_t reg1;
    int blank_line;
    bool requested;
  };
  const Case cases[] = {{0x00, 224, false}, {0x20, 224, true}, {0x08, 240, false}, {0x28, 240, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reg1);
    // vint_pending outlasts the frame, so without a fresh VDP the next case would start with it
    // set.
    SetUp();
    reg(1, c.reg1);
    for (int y = 0; y < (int)GVDP_LINES; y++) {
      int irq = gvdp_begin_scanline(&vdp, y);
      EXPECT_EQ((irq & GVDP_IRQ_VINT) != 0, c.requested && y == c.blank_line) << "line " << y;
      EXPECT_EQ(vdp.vblank, y >= c.blank_line ? 1 : 0) << "line " << y;
      // Pending even when disabled, and it stays until a status read.
      EXPECT_EQ(vdp.vint_pending, y >= c.blank_line ? 1 : 0) << "line " << y;
    }
    // Starting the next frame ends vertical blank but does not acknowledge the interrupt.
    gvdp_begin_scanline(&vdp, 0);
    EXPECT_EQ(vdp.vblank, 0);
    EXPECT_EQ(vdp.vint_pending, 1);
    EXPECT_EQ(gvdp_read_control(&vdp) & 0x80, 0x80);
    EXPECT_EQ(vdp.vint_pending, 0);
  }
}

// ---- DMA ---------------------------------------------------------------------

// 68000 memory for DMA sources: 16 MiB of big-endian words would be wasteful,
// so the fake answers a word derived from the address and records each read.
std::vector<uint32_t> g_dma_reads;
// When set, fake_bus_read samples this VDP's status during a transfer; null skips the sampling.
GenesisVdp* g_dma_vdp;
// Busy bits gathered by OR over the reads, so one sighting is enough.
uint16_t g_busy_seen;
// The word depends only on the address, so a test can call this again to get the expected value:
// 0x02468A gives 0xE4AF after truncation to 16 bits. Such calls are recorded in g_dma_reads as
// well, so the list must be compared before they are made.
uint16_t fake_bus_read(void* user, uint32_t address) {
  EXPECT_EQ(user, &g_dma_reads);
  g_dma_reads.push_back(address);
  if (g_dma_vdp) g_busy_seen |= gvdp_peek_status(g_dma_vdp) & 0x02;
  return (uint16_t)(address * 3 + 0x1111);
}

class VdpDmaTest : public VdpTest {
 protected:
  void SetUp() override {
    // Has to run first: gvdp_init zeroes the callback fields that are set below.
    VdpTest::SetUp();
    g_dma_reads.clear();
    g_dma_vdp = nullptr;
    g_busy_seen = 0;
    vdp.dma_read = fake_bus_read;
    vdp.dma_read_user = &g_dma_reads;
  }
  // Loads length and source, which must happen before command() starts the operation. The source
  // is a word address for transfers, so 0x012345 means byte 0x02468A, but a plain VRAM byte
  // address for copies. Mode 0x00 selects a transfer, 0x80 a fill and 0xC0 a copy.
  void dma_regs(uint16_t length, uint32_t source_word, uint8_t mode) {
    reg(19, length & 0xFF);
    reg(20, length >> 8);
    reg(21, source_word & 0xFF);
    reg(22, (source_word >> 8) & 0xFF);
    reg(23, (uint8_t)(((source_word >> 16) & 0x7F) | mode));
  }
};

// The figures agree with words x 488 / rate, rounded down, at rates of 18 and 205 for H40 and 16
// and 166 for H32, the larger one in blanking. For 4096 words in H40 that is 111047 and 9750.
// Switching the display off counts as blanking.
TEST_F(VdpDmaTest, TransferStallFigures) {
  struct Case {
    const char* name;
    uint8_t reg1, reg12, vblank;
    uint16_t length;
    int32_t stall;
  };
  const Case cases[] = {
      {"H40 active display", 0x54, 0x01, 0, 0x1000, 111047},
      {"H40 vertical blank", 0x54, 0x01, 1, 0x1000, 9750},
      {"H32 vertical blank", 0x54, 0x00, 1, 0x1000, 12041},
      {"H32 active display", 0x54, 0x00, 0, 0x1000, 124928},
      {"H40 display disabled", 0x14, 0x01, 0, 0x1000, 9750},
      {"length 0 is 65536 words", 0x54, 0x01, 0, 0x0000, 1776753},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    reg(1, c.reg1);
    reg(12, c.reg12);
    // Set directly, without running lines, and before command(), because the transfer and its
    // stall are worked out inside that call.
    vdp.vblank = c.vblank;
    dma_regs(c.length, 0x000000, 0x00);
    command(GVDP_CODE_VRAM_WRITE | GVDP_CODE_DMA, 0x0000);
    EXPECT_EQ(g_dma_reads.size(), c.length ? c.length : 65536u);
    // gvdp_rb_pending_stall only looks; gvdp_consume_68k_stall returns the amount and clears it,
    // hence the 0 on the second call.
    EXPECT_EQ(gvdp_rb_pending_stall(), c.stall);
    EXPECT_EQ(gvdp_consume_68k_stall(), c.stall);
    EXPECT_EQ(gvdp_consume_68k_stall(), 0);
    GvdpEvent last = events().back();
    EXPECT_EQ(last.kind, GVDP_EV_DMA_68K);
    EXPECT_EQ(last.len, c.length);  // 0 stays 0
    EXPECT_EQ(vdp.dma_busy, 0);
    EXPECT_EQ(gvdp_dma_length_reg(&vdp), c.length) << "registers 19-20 unchanged";
  }
}

TEST_F(VdpDmaTest, TransferToVramCramAndVsram) {
  reg(1, 0x14);
  g_dma_vdp = &vdp;
  dma_regs(3, 0x012345, 0x00);
  command(GVDP_CODE_VRAM_WRITE | GVDP_CODE_DMA, 0x0101);
  EXPECT_EQ(g_busy_seen, 0x02) << "busy flag set while the transfer runs";
  EXPECT_EQ(vdp.dma_busy, 0);
  // The reads are the doubled source address and the next two words.
  ASSERT_EQ(g_dma_reads, (std::vector<uint32_t>{0x02468A, 0x02468C, 0x02468E}));
  // Odd start address: every word lands byte-swapped in its pair.
  uint16_t w0 = fake_bus_read(&g_dma_reads, 0x02468A);
  // The first word 0xE4AF goes to address 0x0101, so its high byte 0xE4 lands there and its low
  // byte 0xAF at 0x0100.
  EXPECT_EQ(vdp.vram[0x0100], w0 & 0xFF);
  EXPECT_EQ(vdp.vram[0x0101], w0 >> 8);
  EXPECT_EQ(vdp.addr, 0x0107);
  std::vector<GvdpEvent> ev = events();
  EXPECT_EQ(ev.back().kind, GVDP_EV_DMA_68K);
  EXPECT_EQ(ev.back().addr, 0x0101);
  EXPECT_EQ(ev.back().src, 0x02468Au);
  EXPECT_EQ(ev.back().len, 3);
  EXPECT_EQ(ev.back().code, 0x21);
  EXPECT_EQ(ev.back().reason, 0);
  EXPECT_EQ(ev.back().inc, 2);

  g_dma_reads.clear();
  dma_regs(2, 0x000010, 0x00);
  command(GVDP_CODE_CRAM_WRITE | GVDP_CODE_DMA, 0x0002);
  EXPECT_EQ(vdp.cram[1], fake_bus_read(&g_dma_reads, 0x20) & 0x0EEE);
  EXPECT_EQ(vdp.cram[2], fake_bus_read(&g_dma_reads, 0x22) & 0x0EEE);

  dma_regs(3, 0x000010, 0x00);
  // Address 0x4C is VSRAM entry 38. Three words go to 0x4C, 0x4E and 0x50, and the address
  // advances for the dropped one too.
  command(GVDP_CODE_VSRAM_WRITE | GVDP_CODE_DMA, 0x004C);
  EXPECT_EQ(vdp.vsram[38], fake_bus_read(&g_dma_reads, 0x20) & 0x07FF);
  EXPECT_EQ(vdp.vsram[39], fake_bus_read(&g_dma_reads, 0x22) & 0x07FF);
  EXPECT_EQ(vdp.addr, 0x0052);  // the third word fell beyond VSRAM and was dropped
}

// Only the low 17 bits of the byte address count up: after 0x03FFFE comes 0x020000, not 0x040000.
TEST_F(VdpDmaTest, SourceWrapsInsideIts128KiBBlock) {
  reg(1, 0x14);
  dma_regs(4, 0x01FFFE, 0x00);
  command(GVDP_CODE_VRAM_WRITE | GVDP_CODE_DMA, 0x0000);
  EXPECT_EQ(g_dma_reads, (std::vector<uint32_t>{0x03FFFC, 0x03FFFE, 0x020000, 0x020002}));
  EXPECT_EQ(events().back().src, 0x03FFFCu);
}

TEST_F(VdpDmaTest, DisabledDmaOnlyLogsTheRequest) {
  reg(1, 0x40);  // display on, DMA enable clear
  dma_regs(0x10, 0x400080, 0x00);
  // The command still loads code and address as usual; only the data movement is held back.
  command(GVDP_CODE_VRAM_WRITE | GVDP_CODE_DMA, 0x1234);
  EXPECT_TRUE(g_dma_reads.empty());
  EXPECT_EQ(gvdp_consume_68k_stall(), 0);
  EXPECT_EQ(vdp.code, 0x21);
  EXPECT_EQ(vdp.addr, 0x1234);
  // The event keeps the byte address, 0x400080 x 2 = 0x800100, and the requested length, so a
  // dropped request can still be traced.
  GvdpEvent e = events().back();
  EXPECT_EQ(e.kind, GVDP_EV_DMA_DISABLED);
  EXPECT_EQ(e.reason, GVDP_REASON_DMA_DISABLED);
  EXPECT_EQ(e.src, 0x800100u);
  EXPECT_EQ(e.len, 0x10);
  EXPECT_EQ(e.addr, 0x1234);
  // A fill request is dropped too: the next data write is an ordinary write.
  dma_regs(4, 0, 0x80);
  command(GVDP_CODE_VRAM_WRITE | GVDP_CODE_DMA, 0x0000);
  EXPECT_EQ(vdp.dma_fill_pending, 0);
}

TEST_F(VdpDmaTest, TransferWithoutCallbackMovesNothingAndOwesNothing) {
  vdp.dma_read = nullptr;
  // DMA and display are both on, a setting in which 0x1000 words would owe a stall if they were
  // moved.
  reg(1, 0x54);
  vdp.vram[0] = 0x77;
  dma_regs(0x1000, 0, 0x00);
  command(GVDP_CODE_VRAM_WRITE | GVDP_CODE_DMA, 0x0000);
  EXPECT_EQ(gvdp_consume_68k_stall(), 0);
  EXPECT_EQ(vdp.vram[0], 0x77);
  EXPECT_EQ(vdp.addr, 0x0000);
  EXPECT_EQ(vdp.dma_busy, 0);
  GvdpEvent e = events().back();
  EXPECT_EQ(e.kind, GVDP_EV_DMA_68K);
  EXPECT_EQ(e.reason, GVDP_REASON_NO_CALLBACK);
  EXPECT_EQ(e.len, 0x1000);
}

// The data write first stores 0xAB12 as a normal word and moves to 0x0101. Three fill steps then
// put the high byte 0xAB in the other byte of each pair: 0x0101 writes 0x0100, 0x0102 writes
// 0x0103 and 0x0103 writes 0x0102. That is why 0x0101 keeps 0x12.
TEST_F(VdpDmaTest, FillExample) {
  reg(1, 0x14);
  reg(15, 1);
  dma_regs(3, 0, 0x80);
  // A marker just past the filled range, to catch a fill that runs one byte too far.
  vdp.vram[0x0104] = 0x5A;
  command(GVDP_CODE_VRAM_WRITE | GVDP_CODE_DMA, 0x0100);
  // The command only arms the fill; the following data write supplies the value and runs it.
  EXPECT_EQ(vdp.dma_fill_pending, 1);
  EXPECT_EQ(events().back().kind, GVDP_EV_DMA_FILL);
  EXPECT_EQ(events().back().len, 3);
  gvdp_write_data(&vdp, 0xAB12);
  EXPECT_EQ(vdp.vram[0x0100], 0xAB);
  EXPECT_EQ(vdp.vram[0x0101], 0x12);
  EXPECT_EQ(vdp.vram[0x0102], 0xAB);
  EXPECT_EQ(vdp.vram[0x0103], 0xAB);
  EXPECT_EQ(vdp.vram[0x0104], 0x5A);
  EXPECT_EQ(vdp.addr, 0x0104);
  EXPECT_EQ(vdp.dma_fill_pending, 0);
  EXPECT_EQ(gvdp_consume_68k_stall(), 0);
  GvdpEvent e = events().back();
  EXPECT_EQ(e.kind, GVDP_EV_DATA);
  EXPECT_EQ(e.reason, GVDP_REASON_FILL);
  EXPECT_EQ(e.value, 0xAB12);
  // The next write is ordinary again.
  gvdp_write_data(&vdp, 0x0102);
  // The write starts at 0x0104, where the fill stopped, and replaces the marker.
  EXPECT_EQ(vdp.vram[0x0104], 0x01);
  EXPECT_EQ(events().back().reason, 0);
}

TEST_F(VdpDmaTest, FillAlwaysTargetsVramAndLengthZeroMeans65536) {
  reg(1, 0x14);
  dma_regs(0, 0, 0x80);  // 65536 bytes at increment 2: every odd byte, twice round
  // The code names CRAM, yet the fill goes to VRAM and colour 0 stays 0.
  command(GVDP_CODE_CRAM_WRITE | GVDP_CODE_DMA, 0x0000);
  gvdp_write_data(&vdp, 0x9C00);
  for (uint32_t a = 0; a < GVDP_VRAM_SIZE; a += 2) {
    // ASSERT stops at the first bad byte and avoids tens of thousands of failure messages.
    ASSERT_EQ(vdp.vram[a], a == 0 ? 0x9C : 0x00) << a;  // only the initial word's high byte
    ASSERT_EQ(vdp.vram[a + 1], 0x9C) << a;
  }
  EXPECT_EQ(vdp.cram[0], 0);
  EXPECT_EQ(vdp.addr, 0x0002);  // 0 + 65537 x 2, 16-bit
}

// The copy moves one byte at a time and each step reads the byte just written, so 0x11 spreads
// over the whole range and 0x22 is overwritten before it is read. A block move that saved the
// overlap would fail here.
TEST_F(VdpDmaTest, CopyPropagatesThroughOverlap) {
  reg(1, 0x14);
  reg(15, 1);
  vdp.vram[0x0200] = 0x11;
  vdp.vram[0x0201] = 0x22;
  vdp.vram[0x0206] = 0x66;
  dma_regs(5, 0x0200, 0xC0);
  // Unlike a fill, a copy runs as soon as the command is complete and needs no data write.
  command(GVDP_CODE_VRAM_READ | GVDP_CODE_DMA, 0x0201);
  for (uint32_t a = 0x0200; a <= 0x0205; a++) EXPECT_EQ(vdp.vram[a], 0x11) << a;
  EXPECT_EQ(vdp.vram[0x0206], 0x66);
  EXPECT_EQ(vdp.addr, 0x0206);
  EXPECT_EQ(gvdp_consume_68k_stall(), 0);
  EXPECT_TRUE(g_dma_reads.empty());
  GvdpEvent e = events().back();
  EXPECT_EQ(e.kind, GVDP_EV_DMA_COPY);
  EXPECT_EQ(e.src, 0x0200u);
  EXPECT_EQ(e.len, 5);
  EXPECT_EQ(e.addr, 0x0201);
}

TEST_F(VdpDmaTest, CopyWrapsSourceAndDestinationAt64KiB) {
  reg(1, 0x14);
  reg(15, 1);
  vdp.vram[0xFFFF] = 0xE1;
  vdp.vram[0x0000] = 0xE2;
  // The second source byte comes from 0x0000, after 0xFFFF, and goes to 0xFFF0.
  dma_regs(2, 0xFFFF, 0xC0);
  command(GVDP_CODE_VRAM_READ | GVDP_CODE_DMA, 0xFFFF - 0x10);
  EXPECT_EQ(vdp.vram[0xFFEF], 0xE1);
  EXPECT_EQ(vdp.vram[0xFFF0], 0xE2);
}

// ---- init, ring, accessors ---------------------------------------------------

TEST_F(VdpTest, InitZeroesAllButTheIncrement) {
  int resets = s_hd_resets;
  // A nonzero debt shows that gvdp_init clears the stall as well as the structure.
  gvdp_rb_set_pending_stall(1234);
  std::memset(&vdp, 0xFF, sizeof vdp);
  gvdp_init(&vdp);
  EXPECT_EQ(s_hd_resets, resets + 1);
  EXPECT_EQ(gvdp_rb_pending_stall(), 0);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&vdp);
  for (size_t i = 0; i < sizeof vdp; i++) {
    // Register 15 is the one byte that starts nonzero; it is checked after the loop.
    if (i == offsetof(GenesisVdp, regs) + 15) continue;
    ASSERT_EQ(bytes[i], 0) << "offset 0x" << std::hex << i;
  }
  EXPECT_EQ(vdp.regs[15], 2);
}

TEST_F(VdpTest, ResetKeepsMemoriesAndRegisters) {
  // Moves the increment away from its default, so the 2 seen after the reset must come from
  // gvdp_reset.
  reg(15, 0);
  reg(7, 0x21);
  command(GVDP_CODE_VRAM_WRITE, 0x0040);
  gvdp_write_data(&vdp, 0x1234);  // increment 0: address stays 0x40
  // Leaves a command half written, so that the reset has a latch to clear.
  gvdp_write_control(&vdp, 0x4000);
  int resets = s_hd_resets;
  gvdp_reset(&vdp);
  EXPECT_EQ(s_hd_resets, resets + 1);
  EXPECT_EQ(vdp.vram[0x40], 0x12);
  EXPECT_EQ(vdp.regs[7], 0x21);
  EXPECT_EQ(vdp.regs[15], 2);
  EXPECT_EQ(vdp.cmd_pending, 0);
}

TEST_F(VdpTest, EventRingKeepsTheNewestWithTheirCounts) {
  uint32_t start = g_gvdp_event_seq;
  // Five writes more than the ring holds, so the events with values 0 to 4 are overwritten and 5
  // is the oldest left.
  for (uint32_t i = 0; i < GVDP_EVENT_SLOTS + 5; i++) gvdp_write_data(&vdp, (uint16_t)i);
  uint32_t end = g_gvdp_event_seq;
  EXPECT_EQ(end - start, GVDP_EVENT_SLOTS + 5);
  // The count is the number of the next event: readers take [end - 16384, end).
  const GvdpEvent& newest = g_gvdp_events[(end - 1) % GVDP_EVENT_SLOTS];
  EXPECT_EQ(newest.seq, end - 1);
  EXPECT_EQ(newest.value, (uint16_t)(GVDP_EVENT_SLOTS + 4));
  const GvdpEvent& oldest_kept = g_gvdp_events[(end - GVDP_EVENT_SLOTS) % GVDP_EVENT_SLOTS];
  EXPECT_EQ(oldest_kept.seq, end - GVDP_EVENT_SLOTS);
  EXPECT_EQ(oldest_kept.value, 5);
  // The slot of an overwritten event now carries a later count.
  EXPECT_EQ(g_gvdp_events[start % GVDP_EVENT_SLOTS].seq, start + GVDP_EVENT_SLOTS);

  gvdp_begin_scanline(&vdp, 224);
  gvdp_begin_scanline(&vdp, 230);
  gvdp_write_control(&vdp, 0x8144);
  const GvdpEvent& e = g_gvdp_events[(g_gvdp_event_seq - 1) % GVDP_EVENT_SLOTS];
  EXPECT_EQ(e.line, 230);
  EXPECT_EQ(e.vbl, 1);
}

// Register 1 gives display on (0x40) and 240 lines (0x08); register 12 gives width 320 (0x01) and
// interlace. Output height doubles only when both interlace bits, 0x06, are set, which is why 0x02
// and 0x04 are also tried alone.
TEST(VdpAccessors, GeometryFromRegisters) {
  struct Case {
    uint8_t reg1, reg12;
    int width, height, out_height, interlace, display;
  };
  const Case cases[] = {
      {0x00, 0x00, 256, 224, 224, 0, 0}, {0x40, 0x01, 320, 224, 224, 0, 1},
      {0x48, 0x81, 320, 240, 240, 0, 1}, {0x08, 0x06, 256, 240, 480, 1, 0},
      {0x40, 0x07, 320, 224, 448, 1, 1}, {0x40, 0x02, 256, 224, 224, 0, 1},
      {0x40, 0x04, 256, 224, 224, 0, 1},
  };
  for (const Case& c : cases) {
    GenesisVdp* v = new GenesisVdp();
    v->regs[1] = c.reg1;
    v->regs[12] = c.reg12;
    SCOPED_TRACE(testing::Message() << "reg1 " << int(c.reg1) << " reg12 " << int(c.reg12));
    EXPECT_EQ(gvdp_screen_width(v), c.width);
    EXPECT_EQ(gvdp_screen_height(v), c.height);
    EXPECT_EQ(gvdp_output_height(v), c.out_height);
    EXPECT_EQ(gvdp_interlace_double(v), c.interlace);
    EXPECT_EQ(gvdp_display_enabled(v), c.display);
    delete v;
  }
}

TEST(VdpModuleValues, UnlimitedSpritesAndStall) {
  // The setter reduces its argument to 0 or 1 and returns the stored value. The setting is not
  // part of a VDP, so the test ends with it back at 0.
  EXPECT_EQ(gvdp_set_unlimited_sprites(7), 1u);
  EXPECT_EQ(gvdp_unlimited_sprites(), 1u);
  EXPECT_EQ(gvdp_set_unlimited_sprites(0), 0u);
  EXPECT_EQ(gvdp_unlimited_sprites(), 0u);
  // The stall is signed, and a negative figure is returned as it was set.
  gvdp_rb_set_pending_stall(-5);
  EXPECT_EQ(gvdp_rb_pending_stall(), -5);
  EXPECT_EQ(gvdp_consume_68k_stall(), -5);
  EXPECT_EQ(gvdp_rb_pending_stall(), 0);
}

TEST(VdpLayout, StoredImageIsLittleEndianAndRoundTrips) {
  GenesisVdp* v = new GenesisVdp();
  v->cram[5] = 0x0ACE;
  v->vsram[39] = 0x07FE;
  v->regs[23] = 0xC3;
  v->addr = 0x1234;
  v->hint_counter = 0xBEEF;
  v->line = 261;
  v->code = 0x25;
  v->vint_pending = 1;
  v->dma_fill_pending = 1;
  std::vector<uint8_t> image(sizeof *v);
  std::memcpy(image.data(), v, sizeof *v);
  auto at = [&](size_t o) { return image[o]; };
  EXPECT_EQ(at(0x10000 + 10), 0xCE);
  EXPECT_EQ(at(0x10000 + 11), 0x0A);
  EXPECT_EQ(at(0x10080 + 78), 0xFE);
  EXPECT_EQ(at(0x10080 + 79), 0x07);
  EXPECT_EQ(at(0x100D0 + 23), 0xC3);
  EXPECT_EQ(at(0x100E9), 0x25);
  EXPECT_EQ(at(0x100EA), 0x34);
  EXPECT_EQ(at(0x100EB), 0x12);
  EXPECT_EQ(at(0x100F2), 1);
  EXPECT_EQ(at(0x100F4), 0xEF);
  EXPECT_EQ(at(0x100F5), 0xBE);
  EXPECT_EQ(at(0x100F6), 0x05);
  EXPECT_EQ(at(0x100F7), 0x01);
  EXPECT_EQ(at(0x100F8), 1);
  GenesisVdp* back = new GenesisVdp();
  std::memcpy(back, image.data(), image.size());
  EXPECT_EQ(std::memcmp(back, v, sizeof *v), 0);
  EXPECT_EQ(back->addr, 0x1234);
  delete back;
  delete v;
}

}  // namespace
