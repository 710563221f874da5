// Guest bus accessors: the spin-read and Z80-mailbox detectors against a
// recording fake memory map, plus the bookkeeping-free tool access.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/cpu/glue_internal.h"
#include "runtime/machine/machine.h"
#include "tests/cpu/glue_fake.h"

namespace {

// ---- A scripted guest: reads from a table, then polls for an interrupt ------

enum OpKind { R16, R8, R32, FRAME, HANDLER };  // HANDLER: address 1 enters a native handler, 0 leaves it
// HANDLER entries use the address as a flag value and a repeat of 0, because the flag is set once
// after the repeat loop.
struct Op {
  OpKind kind;
  uint32_t address;
  uint32_t repeat;
};

struct Event {
  uint32_t site;
  uint64_t map_reads;  // memory-map reads when the chunk ended
  bool operator==(const Event& o) const { return site == o.site && map_reads == o.map_reads; }
};

// The fiber reads through this pointer across chunks, so the script must stay alive until the
// fiber is gone.
const std::vector<Op>* s_script;
std::vector<uint32_t> s_values;  // every value the guest read

// A read can yield in the middle of the loops. The fiber's stack keeps op and i, so the next chunk
// carries on with that same read. The value is stored when the read returns, after any yield.
void scripted_guest(void) {
  for (const Op& op : *s_script) {
    for (uint32_t i = 0; i < op.repeat; ++i) {
      switch (op.kind) {
        case R16: s_values.push_back(m68k_read16(op.address)); break;
        case R8: s_values.push_back(m68k_read8(op.address)); break;
        case R32: s_values.push_back(m68k_read32(op.address)); break;
        case FRAME: glue_sched_frame_begin(); break;
        case HANDLER: break;
      }
    }
    if (op.kind == HANDLER) s_irq_native_active = op.address;
  }
  // Loops because an entry that returns would park the fiber, and the end of the script could then
  // not be told by its yield site.
  for (;;) glue_yield_for_interrupt_poll();  // site 5 marks the end of the script
}

// `count` yields at `site`, the first after `first` map reads, then every `step`.
std::vector<Event> yields(uint32_t site, uint64_t first, uint32_t count = 1, uint64_t step = 0) {
  // For example yields(4, 0, 256, 1) gives 256 events at site 4 with 0, 1, ... 255 map reads, one
  // for each poll that yields before it reads.
  std::vector<Event> v;
  for (uint32_t i = 0; i < count; ++i) v.push_back({site, first + i * step});
  return v;
}

// The parts must be given in the order in which the chunks end, as the test compares by position.
std::vector<Event> cat(std::initializer_list<std::vector<Event>> parts) {
  std::vector<Event> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

struct DetectorCase {
  const char* name;
  std::vector<Op> script;
  std::vector<Event> expected;  // chunk ends up to and including the end of the script
};

const uint32_t X = 0xFF8000, Y = 0xFF8002, BUSREQ = 0xA11100, MB_A = 0xA01FFD, MB_B = 0xA01FFF;

// A detector yields before its read reaches the map, so a yield on the 257th read shows 256 map
// reads. Byte reads add to the map count but not to the run: 200 + 6 + 56 = 262. A long read is
// two map reads, hence 512. Mailbox polls past the 256th return without touching the map, so 300
// polls end at 256. In the last case the three polls inside the handler add nothing: 200 + 300 +
// 256 = 756.
const DetectorCase kCases[] = {
    {"257th identical word read yields, 514th again", {{R16, X, 600}}, cat({yields(3, 256), yields(3, 513), yields(5, 600)})},
    {"byte reads neither break nor extend a spin run",
     {{R16, X, 200}, {R8, X, 1}, {R8, 0xFF0010, 5}, {R16, X, 100}},
     cat({yields(3, 262), yields(5, 306)})},
    {"another word address starts a new run", {{R16, X, 200}, {R16, Y, 1}, {R16, X, 256}}, yields(5, 457)},
    {"$A11100 word reads never yield", {{R16, BUSREQ, 1000}}, yields(5, 1000)},
    {"$A11100 byte reads never yield", {{R8, BUSREQ, 1000}}, yields(5, 1000)},
    {"long reads spin like word reads", {{R32, X, 257}}, cat({yields(3, 512), yields(5, 514)})},
    {"mailbox polls yield, then read 0 past 256", {{R8, MB_B, 300}}, cat({yields(4, 0, 256, 1), yields(5, 256)})},
    {"next frame re-arms the mailbox", {{R8, MB_B, 257}, {FRAME, 0, 1}, {R8, MB_B, 1}},
     cat({yields(4, 0, 256, 1), yields(4, 256), yields(5, 257)})},
    {"the other mailbox byte starts a new streak", {{R8, MB_A, 1}, {R8, MB_B, 1}, {R8, MB_A, 1}},
     cat({yields(4, 0, 3, 1), yields(5, 3)})},
    {"another byte address resets the streak", {{R8, MB_B, 257}, {R8, 0xFF0000, 1}, {R8, MB_B, 1}},
     cat({yields(4, 0, 256, 1), yields(4, 257), yields(5, 258)})},
    {"a native handler neither spins nor polls, and its reads end the run",
     {{R16, X, 200}, {HANDLER, 1, 0}, {R16, X, 300}, {R8, MB_B, 3}, {HANDLER, 0, 0}, {R16, X, 256}},
     yields(5, 756)},
};

class GlueDetector : public ::testing::TestWithParam<DetectorCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(gt::start(), 1);
    s_values.clear();
    // Set after gt::start, which nulls the hooks.
    gt::entry = scripted_guest;
  }
  void TearDown() override { gt::stop(); }
};

TEST_P(GlueDetector, YieldsAsExpected) {
  const DetectorCase& c = GetParam();
  s_script = &c.script;
  std::vector<Event> got;
  // The cap turns a script that does not reach its end into a failed comparison instead of a hang.
  // The longest expected list has 258 events, far below it.
  for (int i = 0; i < 2000; ++i) {
    glue_run_game_chunk(488);
    got.push_back({glue_yield_site(), gt::map_reads});
    if (glue_yield_site() == YIELD_IRQ_POLL) break;
  }
  // Does not stop the test, so the loop below still names the first chunk that differs, within the
  // length both lists share.
  EXPECT_EQ(got.size(), c.expected.size());
  for (size_t i = 0; i < got.size() && i < c.expected.size(); ++i) {
    EXPECT_EQ(got[i].site, c.expected[i].site) << "chunk " << i;
    EXPECT_EQ(got[i].map_reads, c.expected[i].map_reads) << "chunk " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GlueDetector, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DetectorCase>& info) {
                           std::string n = info.param.name;
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so "$A11100 word" becomes "_A11100_word". Case names
                           // must remain distinct after this replacement.
                           for (char& ch : n)
                             if (!isalnum((unsigned char)ch)) ch = '_';
                           return n;
                         });

// ---- Single accessors ---------------------------------------------------------

class GlueBus : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(gt::start(), 1); }
  void TearDown() override { gt::stop(); }
};

TEST_F(GlueBus, MailboxOutsideAChunkReadsZeroWithoutTheBus) {
  // A non-zero byte behind the mailbox address, so that the 0 below cannot come from memory.
  g_machine.bus_io.z80_ram[0x1FFF] = 0x5A;
  EXPECT_EQ(m68k_read8(MB_B), 0);
  EXPECT_EQ(gt::map_reads, 0u);
  EXPECT_EQ(s_bus_ring_total, 1u);  // still a recorded access
  EXPECT_EQ(g_hybrid_cycle_counter, 0u);
}

TEST_F(GlueBus, MailboxValueAfterTheYield) {
  g_machine.bus_io.z80_ram[0x1FFF] = 0x5A;
  g_machine.bus_io.z80_ram[0x1FFD] = 0x3C;
  // Static, because the fiber still points at the script when TearDown runs, after the locals of
  // the test body are gone.
  static std::vector<Op> script = {{R8, MB_B, 1}, {R8, MB_A, 1}};
  s_script = &script;
  s_values.clear();
  gt::entry = scripted_guest;
  // The first chunk ends at the first poll, the second finishes that read and stops at the other
  // mailbox byte, the third finishes this one and reaches the end of the script.
  for (int i = 0; i < 3; ++i) glue_run_game_chunk(488);
  ASSERT_EQ(s_values.size(), 2u);
  EXPECT_EQ(s_values[0], 0x5Au);
  EXPECT_EQ(s_values[1], 0x3Cu);
  EXPECT_EQ(g_z80poll_yields, 2u);
}

TEST_F(GlueBus, AddressesAreMaskedTo24Bits) {
  g_ram[0x1234] = 0xAB;
  g_ram[0x1235] = 0xCD;
  // Masked to $FF1234, which is offset $1234 in work RAM. The map log and the bus ring must both
  // show the masked address.
  EXPECT_EQ(m68k_read16(0x12FF1234), 0xABCD);
  EXPECT_EQ(m68k_read8(0xFFFF1235), 0xCD);
  m68k_write16(0x7FFF1236, 0x1122);
  EXPECT_EQ(gt::map_log.back().address, 0xFF1236u);
  EXPECT_EQ(s_bus_ring[0].address, 0xFF1234u);
  EXPECT_EQ(g_hybrid_cycle_counter, 30u);
}

std::vector<std::pair<uint32_t, uint8_t>> s_traced;
// The cycle argument must be the audio counter, which the test sets to 77.
void trace(uint32_t a, uint8_t v, uint32_t cycles) {
  EXPECT_EQ(cycles, 77u);
  s_traced.push_back({a, v});
}

TEST_F(GlueBus, WritesTraceEveryByteInAddressOrder) {
  s_traced.clear();
  g_audio_cycle_counter = 77;
  g_mem_write_trace_fn = trace;
  m68k_write8(0xFF0001, 0x11);
  m68k_write16(0xFF0010, 0x2233);
  // The high word $4455 goes to $FFFFFE; the low word's address $1000000 is masked to 0. The fake
  // logs that write without storing it.
  m68k_write32(0xFFFFFE, 0x44556677);  // the low word wraps to $000000 (ROM: ignored)
  g_mem_write_trace_fn = nullptr;
  std::vector<std::pair<uint32_t, uint8_t>> want = {{0xFF0001, 0x11}, {0xFF0010, 0x22}, {0xFF0011, 0x33},
                                                    {0xFFFFFE, 0x44}, {0xFFFFFF, 0x55}, {0x000000, 0x66},
                                                    {0x000001, 0x77}};
  EXPECT_EQ(s_traced, want);
  // One byte write, one word write and two words for the long make four map accesses, while the
  // bus ring keeps the long as a single entry at index 2.
  ASSERT_EQ(gt::map_log.size(), 4u);
  EXPECT_EQ(gt::map_log[2].address, 0xFFFFFEu);
  EXPECT_EQ(gt::map_log[2].value, 0x4455);
  EXPECT_EQ(gt::map_log[3].address, 0x000000u);
  EXPECT_EQ(s_bus_ring[2].kind, GLUE_W32);
}

TEST_F(GlueBus, PeeksAndPokesKeepNoBooks) {
  // A word poke into Z80 RAM stores its high byte and leaves the next byte alone, so the odd byte
  // needs a byte poke of its own.
  glue_poke16(0xA00100, 0x1234);
  EXPECT_EQ(g_machine.bus_io.z80_ram[0x100], 0x12);
  EXPECT_EQ(g_machine.bus_io.z80_ram[0x101], 0x00);
  glue_poke8(0xA00101, 0x56);
  EXPECT_EQ(g_machine.bus_io.z80_ram[0x101], 0x56);
  glue_poke32(0xFFFFFE, 0xDEADBEEF);  // work RAM offsets wrap
  EXPECT_EQ(g_ram[0xFFFE], 0xDE);
  EXPECT_EQ(g_ram[0xFFFF], 0xAD);
  // The pokes so far went straight into the arrays; the wrapped low word is the one that needed
  // the map.
  ASSERT_EQ(gt::map_log.size(), 1u);  // the low word went to $000000 through the map
  EXPECT_EQ(gt::map_log[0].kind, 'w');
  EXPECT_EQ(gt::map_log[0].value, 0xBEEF);
  glue_poke8(0xA04000, 0x2A);  // not RAM: through the map
  EXPECT_EQ(gt::map_log.back().kind, 'B');
  EXPECT_EQ(glue_peek16(0xFFFFFE), 0xDEAD);
  EXPECT_EQ(glue_peek8(0xA00100), 0x12);
  EXPECT_EQ(s_bus_ring_total, 0u);
  EXPECT_EQ(s_watchdog_counter, 0u);
  EXPECT_EQ(gt::map_reads, 0u);
}

TEST_F(GlueBus, IoLogIsLimitedTo200Lines) {
  s_io_log_enabled = 1;
  testing::internal::CaptureStderr();
  m68k_write8(0xA10003, 0x40);
  for (int i = 0; i < 250; ++i) m68k_read8(0xA10003);
  m68k_read8(0xA10040);  // outside the I/O ports: never logged
  std::string err = testing::internal::GetCapturedStderr();
  // rfind with position 0 matches at the very start of the text, so the write has to be the first
  // line.
  EXPECT_EQ(err.rfind("[IO-W] $A10003 <= 0x40 (vblk=0 frame=0)\n", 0), 0u);
  EXPECT_NE(err.find("[IO-R] $A10003 => 0xFF (vblk=0 frame=0)\n"), std::string::npos);
  size_t lines = 0;
  for (char ch : err) lines += ch == '\n';
  // Reads and writes share the limit: 1 write and 250 reads would make 251 lines, of which the
  // write and 199 reads are printed.
  EXPECT_EQ(lines, 200u);
}

TEST_F(GlueBus, BusRingDumpListsTheLast64OldestFirst) {
  // 70 reads and 1 write are 71 accesses, so the oldest 7 drop out. The first one kept is read 7
  // at $FF0000 + 14 = $FF000E, and read 69 at $FF008A takes slot 62, just before the write.
  for (uint32_t i = 0; i < 70; ++i) m68k_read16(0xFF0000 + 2 * i);
  m68k_write8(0xFF1000, 1);
  testing::internal::CaptureStderr();
  dump_bus_ring();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("\n  Bus ring (last 64 of 71 accesses):\n    [ 0] R16 $FF000E\n", 0), 0u);
  EXPECT_NE(err.find("    [62] R16 $FF008A\n    [63] W8 $FF1000\n"), std::string::npos);
}

}  // namespace
