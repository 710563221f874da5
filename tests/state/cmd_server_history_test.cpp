// The command server's frame history, snapshots, VDP event read and write
// traces in one process, on an idle machine whose state the cases set by
// hand: snapshots straight from their functions, the rest through a loopback
// client of a server this process polls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/cpu/glue.h"
#include "runtime/host/host_services.h"
#include "runtime/machine/machine.h"
#include "runtime/state/cmd_server_internal.h"
#include "tests/support/cmd_client.h"
#include "tests/support/json_lite.h"
#include "tests/support/test_game.h"
#include "tests/support/text_file.h"

namespace {

// The game block of frame F carries F in x and internal_frame.
uint32_t s_recording;
// Called by the history while it stores a frame. The x field takes the low 16 bits, internal_frame
// the whole number, so a slot shows which frame filled it.
void frame_record(GameFrameBlock* block) {
  block->x = uint16_t(s_recording);
  block->internal_frame = s_recording;
}

// The game specification needs an entry function, but no game code is run here.
void entry(void) {}

GameSpec make_spec(void) {
  GameSpec s = test_game_spec("CmdHistory", entry);
  s.cmd_frame_record = frame_record;
  return s;
}

// Puts the frame counter at g_ram[0x100] and the mode at g_ram[0x104], the bytes the write-log
// case fills by hand.
GameLayout make_layout(void) {
  GameLayout l = test_game_layout();
  l.frame_counter_addr = 0xFF0100;
  l.game_mode_addr = 0xFF0104;
  return l;
}

}  // namespace

// Both objects stand outside the unnamed namespace so the runtime linked into this test can find
// them by name.
const GameSpec g_game_spec = make_spec();
const GameLayout g_game_layout = make_layout();

namespace {

// The number is set first because frame_record reads it during the call that follows.
void record(uint32_t frame) {
  s_recording = frame;
  cmd_server_record_frame(frame);
}

// A server of this process on a free port with one client connected.
class CmdHistory : public ::testing::Test {
 protected:
  // The server starts once for the whole suite and keeps its history between cases, so frame
  // numbers used by one case are still there for the next. Each case brings its own client.
  static void SetUpTestSuite() {
    machine_init();
    s_port = cmd_free_port();
    ASSERT_GT(s_port, 0);
    cmd_server_init(s_port);
  }

  void SetUp() override { ASSERT_TRUE(client_.connect_to(s_port)); }
  // Closes the client and then polls, because the server notices the closed connection only while
  // it is polled, and the next case's client needs its place.
  void TearDown() override {
    client_.close_now();
    for (int i = 0; i < 20; ++i) cmd_server_poll();  // sees the client go
  }

  // One request line; its reply, served by polling here.
  std::string ask(const std::string& line) {
    if (!client_.send_text(line + "\n")) return "(not sent)";
    std::string reply;
    // Server and client share one thread, so waiting for the reply without polling would wait for
    // ever. Each round lets the server work once and then reads with a short limit; after 4,000
    // rounds the case gets a text that matches no expected reply.
    for (int i = 0; i < 4000; ++i) {
      cmd_server_poll();
      if (client_.read_line(&reply, 5)) return reply;
    }
    return "(no reply)";
  }

  // Static because the server outlives the fixture object made for each case.
  static int s_port;
  CmdClient client_;
};
int CmdHistory::s_port;

TEST(CmdSnapshots, Z80FlagsLandOnTheirFBits) {
  struct Case {
    uint8_t core;  // the core's flag bit
    int f_bit;
  } cases[] = {{Z80_FLAG_S, 7}, {Z80_FLAG_Z, 6}, {Z80_FLAG_H, 4}, {Z80_FLAG_PV, 2}, {Z80_FLAG_N, 1}, {Z80_FLAG_C, 0}};
  static Z80Snapshot z;
  for (const Case& c : cases) {
    g_machine.z80.flags = c.core;
    z80_snapshot(&z);
    // Compares the whole byte, so the other flags must be 0: the core's S flag alone gives 0x80.
    // The core keeps its flags in an order of its own, and a plain copy would put them on the
    // wrong bits.
    EXPECT_EQ(z.f, 1u << c.f_bit) << "core bit " << int(c.core);
  }
  // F' is kept in the F layout already; the rest by name.
  Z80Cpu& cpu = g_machine.z80;
  cpu.f_ = 0x81;
  cpu.ix = 0x1234;
  cpu.iy = 0xABCD;
  cpu.state = Z80_STATE_IFF1 | Z80_STATE_INT_PENDING;
  // The snapshot reports the opposite sense: released 0 becomes held 1.
  g_machine.bus_io.reset_released = 0;
  g_machine.bus_io.busreq = 1;
  g_machine.bus_io.bank = 0x1FF;
  g_machine.bus_io.z80_ram[0x1FFF] = 0x5A;
  z80_snapshot(&z);
  EXPECT_EQ(z.f_, 0x81);
  EXPECT_EQ(z.ixh, 0x12);
  EXPECT_EQ(z.ixl, 0x34);
  EXPECT_EQ(z.iyh, 0xAB);
  EXPECT_EQ(z.iyl, 0xCD);
  EXPECT_EQ(z.iff, 1);
  EXPECT_EQ(z.irq_pending, 1);
  EXPECT_EQ(z.reset_held, 1);
  EXPECT_EQ(z.bus_requested, 1);
  EXPECT_EQ(z.bank, 0x1FF);
  EXPECT_EQ(z.ram[0x1FFF], 0x5A);
  cpu.state = 0;
  g_machine.bus_io.reset_released = 1;
  z80_snapshot(&z);
  EXPECT_EQ(z.iff, 0);
  EXPECT_EQ(z.irq_pending, 0);
  EXPECT_EQ(z.reset_held, 0);
}

TEST(CmdSnapshots, VdpRegistersToFields) {
  struct Row {
    const char* what;
    std::vector<std::pair<int, uint8_t>> regs;
    // Exactly one of the two member pointers is set in a row. It selects the snapshot field to
    // compare and its width.
    uint32_t VdpSnapshot::*field32;
    uint8_t VdpSnapshot::*field8;
    uint32_t expected;
  };
  using V = VdpSnapshot;
  // Many rows set more bits than the field uses, so the extra ones must be masked off. Plane A
  // takes bits 3 to 5: 0xFF leaves 0x38, shifted by 10 to 0xE000. The window drops bit 0, so 0x3F
  // gives 0xF800. Register 23 is shared: its low seven bits top the DMA source, 0x7F1234, and its
  // upper two are the mode. A width shift of 5, 6 or 7 means 32, 64 or 128 cells, and setting 2
  // counts as 64.
  const Row rows[] = {
      {"plane A", {{2, 0xFF}}, &V::plane_a, nullptr, 0xE000},
      {"plane B", {{4, 0x07}}, &V::plane_b, nullptr, 0xE000},
      {"window", {{3, 0x3F}}, &V::window, nullptr, 0xF800},
      {"sprites", {{5, 0x7F}}, &V::sprite_table, nullptr, 0xFE00},
      {"hscroll", {{13, 0x3F}}, &V::hscroll, nullptr, 0xFC00},
      {"dma source", {{21, 0x34}, {22, 0x12}, {23, 0xFF}}, &V::dma_src, nullptr, 0x7F1234},
      {"dma mode", {{23, 0xC0}}, nullptr, &V::dma_mode, 3},
      {"R16 0 width", {{16, 0x00}}, nullptr, &V::plane_w_shift, 5},
      {"R16 1 width", {{16, 0x01}}, nullptr, &V::plane_w_shift, 6},
      {"R16 2 width", {{16, 0x02}}, nullptr, &V::plane_w_shift, 6},
      {"R16 3 width", {{16, 0x03}}, nullptr, &V::plane_w_shift, 7},
      {"R16 0 height", {{16, 0x00}}, nullptr, &V::plane_h_mask, 31},
      {"R16 1 height", {{16, 0x10}}, nullptr, &V::plane_h_mask, 63},
      {"R16 2 height", {{16, 0x20}}, nullptr, &V::plane_h_mask, 63},
      {"R16 3 height", {{16, 0x30}}, nullptr, &V::plane_h_mask, 127},
      {"R12 $00", {{12, 0x00}}, nullptr, &V::h40, 0},
      {"R12 $01", {{12, 0x01}}, nullptr, &V::h40, 1},
      {"R12 $80", {{12, 0x80}}, nullptr, &V::h40, 1},
      {"R12 $81", {{12, 0x81}}, nullptr, &V::h40, 1},
      {"shadow", {{12, 0x08}}, nullptr, &V::shadow_hl, 1},
      {"display", {{1, 0x40}}, nullptr, &V::display, 1},
      {"vint", {{1, 0x20}}, nullptr, &V::vint, 1},
      {"dma on", {{1, 0x10}}, nullptr, &V::dma, 1},
      {"v30", {{1, 0x08}}, nullptr, &V::v30, 1},
      {"hint", {{0, 0x10}}, nullptr, &V::hint, 1},
      {"bg", {{7, 0xFF}}, nullptr, &V::bg_color, 0x3F},
      {"hint counter", {{10, 0xAB}}, nullptr, &V::hint_int, 0xAB},
      {"increment", {{15, 0x80}}, nullptr, &V::increment, 0x80},
      {"hscroll mode", {{11, 0x07}}, nullptr, &V::hscroll_mask, 3},
      {"vscroll mode", {{11, 0x04}}, nullptr, &V::vscroll_mode, 1},
  };
  static VdpSnapshot v;
  for (const Row& row : rows) {
    // Clears every register between rows, so a bit left by an earlier row cannot supply the
    // expected value.
    memset(g_machine.vdp.regs, 0, sizeof g_machine.vdp.regs);
    for (const auto& [reg, value] : row.regs) g_machine.vdp.regs[reg] = value;
    vdp_snapshot(&v);
    const uint32_t got = row.field32 ? v.*row.field32 : v.*row.field8;
    EXPECT_EQ(got, row.expected) << row.what;
  }
  memset(g_machine.vdp.regs, 0, sizeof g_machine.vdp.regs);
  // The DMA length is split over two registers, low byte in 19 and high byte in 20: 0x34 and 0x12
  // make 0x1234.
  g_machine.vdp.regs[19] = 0x34;
  g_machine.vdp.regs[20] = 0x12;
  // Fills the machine's whole scroll memory, so a snapshot that read past entry 39 would show up
  // as something other than 0 in entries 40 to 63.
  for (uint16_t& w : g_machine.vdp.vsram) w = 0x7FF;
  g_machine.vdp.addr = 0xC002;
  g_machine.vdp.code = 3;
  g_machine.vdp.vblank = 1;
  vdp_snapshot(&v);
  EXPECT_EQ(v.dma_len, 0x1234);
  EXPECT_EQ(v.access_addr, 0xC002u);
  EXPECT_EQ(v.access_code, 3);
  EXPECT_EQ(v.in_vblank, 1);
  EXPECT_EQ(v.vsram[39], 0x7FF);
  for (int i = 40; i < 64; ++i) EXPECT_EQ(v.vsram[i], 0) << i;
}

TEST(CmdSnapshots, IncludeListsMatchWholeTokens) {
  // Names are compared between commas without trimming or prefixes: an empty last entry does no
  // harm, but a leading space makes a different name. No list at all counts as an empty one.
  EXPECT_TRUE(cmd_include_has("vram", "vram"));
  EXPECT_TRUE(cmd_include_has("cram,vram", "vram"));
  EXPECT_TRUE(cmd_include_has("vram,", "vram"));
  EXPECT_FALSE(cmd_include_has("vram2", "vram"));
  EXPECT_FALSE(cmd_include_has(" vram", "vram"));
  EXPECT_FALSE(cmd_include_has("", "vram"));
  EXPECT_FALSE(cmd_include_has(nullptr, "vram"));
}

// One case: the ring starts empty in this process and only grows.
TEST_F(CmdHistory, RingAvailability) {
  EXPECT_EQ(ask("{\"id\":1,\"cmd\":\"frame_info\"}"),
            "{\"id\":1,\"ok\":true,\"current_frame\":0,\"oldest_frame\":0,\"capacity\":600}");
  EXPECT_EQ(ask("{\"id\":2,\"cmd\":\"get_frame\",\"frame\":0}"),
            "{\"id\":2,\"ok\":false,\"error\":\"frame not in ring buffer\"}");
  // Frame 5 first: frames 0-4 map to slots never written.
  record(5);
  EXPECT_NE(cmd_history_frame(5), nullptr);
  for (uint32_t f = 0; f < 5; ++f) EXPECT_EQ(cmd_history_frame(f), nullptr) << f;
  // The end of the range is included, and a frame that is not held is listed as unavailable
  // instead of being left out.
  EXPECT_EQ(ask("{\"id\":3,\"cmd\":\"tervik_history\",\"start\":4,\"end\":6}"),
            "{\"id\":3,\"ok\":true,\"frames\":[{\"frame\":4,\"available\":false},{\"frame\":5,\"x\":5,\"y\":0,"
            "\"xvel\":0,\"yvel\":0,\"inertia\":0,\"routine\":0,\"status\":0,\"angle\":0,\"game_mode\":0,\"joy_held\":0,"
            "\"joy_press\":0},{\"frame\":6,\"available\":false}]}");

  // Frame 600 falls on slot 0 and replaces frame 0, so 1 to 600 remain. Frame 5 is stored a second
  // time on the way.
  for (uint32_t f = 0; f <= 600; ++f) record(f);
  EXPECT_EQ(cmd_history_frame(0), nullptr) << "601 frames: frame 0 is gone";
  ASSERT_NE(cmd_history_frame(1), nullptr);
  EXPECT_EQ(cmd_history_frame(1)->game.internal_frame, 1u);
  EXPECT_NE(cmd_history_frame(600), nullptr);
  EXPECT_EQ(cmd_history_frame(601), nullptr);
  // current_frame is one past the newest stored frame, 601, while ping reports the newest itself,
  // 600.
  EXPECT_EQ(ask("{\"id\":4,\"cmd\":\"frame_info\"}"),
            "{\"id\":4,\"ok\":true,\"current_frame\":601,\"oldest_frame\":1,\"capacity\":600}");
  EXPECT_EQ(ask("{\"id\":5,\"cmd\":\"ping\"}"), "{\"id\":5,\"ok\":true,\"frame\":600}");

  // A jump ahead: frame 700 in slot 100; the slots of 601-699 still hold 1-99.
  record(700);
  EXPECT_NE(cmd_history_frame(700), nullptr);
  EXPECT_EQ(cmd_history_frame(650), nullptr) << "slot 50 holds frame 50";
  // Slot 100 now holds frame 700. With 700 as the newest, the window of 600 begins at 101.
  EXPECT_EQ(cmd_history_frame(100), nullptr) << "older than the newest 600";
  EXPECT_NE(cmd_history_frame(101), nullptr);
  // Frames 601 and 602 lie inside the window, but their slots still hold frames 1 and 2, so they
  // are reported as null.
  EXPECT_EQ(ask("{\"id\":6,\"cmd\":\"frame_timeseries\",\"from\":599,\"to\":602,\"field\":\"internal_frame\"}"),
            "{\"id\":6,\"ok\":true,\"field\":\"internal_frame\",\"values\":[599,600,null,null]}");
}

TEST_F(CmdHistory, TimeseriesFields) {
  // A frame of its own, far past the others.
  for (int i = 0; i < 8; ++i) g_ram[0x1230 + i] = uint8_t(0xA0 + i);
  // A value unlike the bytes at 0x1230, so that wram[0x1231], read as index 0, can be told from a
  // true read of 0x1231.
  g_ram[0] = 51;
  g_machine.bus_io.z80_ram[0x0123] = 0x77;
  g_cpu.a[7] = 0xFFFE00;
  g_cpu.sr = 0x2704;
  // Recording copies the machine's state into the frame, so RAM and registers have to be set
  // before this call.
  record(5000);
  struct Case {
    const char* field;
    // Values are decimal while the index in brackets is hexadecimal. wram16[1231] drops to 0x1230
    // and reads 0xA0A1, or 41,121; wram32[1233] also drops to 0x1230 and reads 0xA0A1A2A3.
    // z80ram[2123] wraps at 8 KiB to 0x0123, which holds 0x77, or 119.
    const char* value;
  } cases[] = {
      {"wram[1231]", "161"},          {"wram[11231]", "161"},        // modulo 64 KiB
      {"wram16[1231]", "41121"},      {"wram32[1233]", "2694947491"},  // aligned down
      {"wram[0x1231]", "51"},                                        // digits stop at the x: byte 0
      {"z80ram[2123]", "119"},        {"fm[0]", "0"},
      {"m68k.A7", "16776704"},        {"m68k.SR", "9988"},
      {"verify_pass", "-1"},          {"tervik.x", "5000"},          {"internal_frame", "5000"},
      {"tervik.X", "null"},           {"wram", "null"},               {"", "null"},
  };
  for (const Case& c : cases) {
    // The range asks for two frames, and 5001 is not recorded yet, so each reply ends in null. An
    // unknown field name also gives null and not an error.
    const std::string expected = "{\"id\":7,\"ok\":true,\"field\":\"" + std::string(c.field) + "\",\"values\":[" +
                                 c.value + ",null]}";
    EXPECT_EQ(ask("{\"id\":7,\"cmd\":\"frame_timeseries\",\"from\":5000,\"to\":5001,\"field\":\"" +
                  std::string(c.field) + "\"}"),
              expected);
  }
  // The field name is echoed through the escaper.
  EXPECT_EQ(ask("{\"id\":8,\"cmd\":\"frame_timeseries\",\"from\":5000,\"to\":5000,\"field\":\"a\\\"}"),
            "{\"id\":8,\"ok\":true,\"field\":\"a\\\\\",\"values\":[null]}");
}

// The VDP's ring filled by hand: 20,000 events so far, every third a data
// write; one slot in the window holds an older event.
TEST_F(CmdHistory, VdpEventWindow) {
  // The window is the last GVDP_EVENT_SLOTS numbers before the end; anything older has been
  // overwritten.
  const uint32_t end = 20000, start = end - GVDP_EVENT_SLOTS;
  for (uint32_t s = start; s < end; ++s) {
    GvdpEvent& e = g_gvdp_events[s % GVDP_EVENT_SLOTS];
    e = GvdpEvent{};
    e.seq = s;
    e.kind = s % 3 == 0 ? GVDP_EV_DATA : GVDP_EV_REGISTER;
    e.value = uint16_t(s);
  }
  // The slot gets the number it would have had one lap earlier. A reader must compare each slot's
  // number with the one it expects and skip this slot, or it would report an old event as new.
  g_gvdp_events[19995 % GVDP_EVENT_SLOTS].seq = 19995 - GVDP_EVENT_SLOTS;  // 19995 is a data write
  g_gvdp_event_seq = end;
  uint32_t data_writes = 0;
  // The expected number of matches: the multiples of 3 in the window, less the skipped 19,995.
  for (uint32_t s = start; s < end; ++s) data_writes += s % 3 == 0 && s != 19995;

  JsonDoc doc;
  std::string error;
  const std::string three = ask("{\"id\":9,\"cmd\":\"vdp_events\",\"kind\":3,\"count\":3}");
  ASSERT_TRUE(doc.parse(three, &error)) << error << three;
  EXPECT_EQ(doc.get_int(doc.root(), "seq_end"), 20000);
  // matches counts the whole window before the limit applies; emitted counts the events actually
  // listed.
  EXPECT_EQ(doc.get_int(doc.root(), "matches"), int64_t(data_writes));
  EXPECT_EQ(doc.get_int(doc.root(), "emitted"), 3);
  const uint32_t events = doc.get(doc.root(), "events");
  // The limit keeps the newest three matches but lists them oldest first. 19,998 is 3 times 6,666,
  // and the skipped 19,995 makes the third one 19,989.
  const int64_t newest[] = {19989, 19992, 19998};  // 19995 skipped
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(doc.get_int(doc.child(events, i), "seq"), newest[i]) << three;
    EXPECT_EQ(doc.get_int(doc.child(events, i), "kind"), 3);
  }
  // Compares the end of the reply as text, which fixes the order of an event's fields and the
  // place of emitted after the list.
  EXPECT_EQ(three.substr(three.find("{\"seq\":19998")),
            "{\"seq\":19998,\"kind\":3,\"code\":0,\"reason\":0,\"vbl\":0,\"line\":0,\"addr\":0,\"value\":19998,"
            "\"inc\":0,\"len\":0,\"src\":0}],\"emitted\":3}");

  // A count of 0 or below is raised to 1, a missing one means 256, and one too large gives the
  // whole window. For 256 the list begins at 19,743, since the 257 numbers from there to 19,999
  // include the skipped one.
  const struct {
    const char* request;
    int64_t emitted;
    int64_t first_seq;
  } counts[] = {
      {"{\"id\":10,\"cmd\":\"vdp_events\",\"count\":0}", 1, 19999},
      {"{\"id\":10,\"cmd\":\"vdp_events\",\"count\":-5}", 1, 19999},
      {"{\"id\":10,\"cmd\":\"vdp_events\"}", 256, 19999 - 256},  // one of the newest 257 is skipped
      {"{\"id\":10,\"cmd\":\"vdp_events\",\"count\":99999}", GVDP_EVENT_SLOTS - 1, start},
  };
  for (const auto& c : counts) {
    const std::string reply = ask(c.request);
    ASSERT_TRUE(doc.parse(reply, &error)) << error << reply.substr(0, 200);
    EXPECT_EQ(doc.get_int(doc.root(), "matches"), GVDP_EVENT_SLOTS - 1) << c.request;
    EXPECT_EQ(doc.get_int(doc.root(), "emitted"), c.emitted) << c.request;
    EXPECT_EQ(doc.at(doc.get(doc.root(), "events")).count, uint32_t(c.emitted)) << c.request;
    EXPECT_EQ(doc.get_int(doc.child(doc.get(doc.root(), "events"), 0), "seq"), c.first_seq) << c.request;
  }

  // Fewer events than slots: the window starts at 0.
  g_gvdp_event_seq = 2;
  // The values follow the order of the fields in the reply: seq, kind, code, reason, vbl, line,
  // addr, value, inc, len, src.
  g_gvdp_events[0] = GvdpEvent{0, GVDP_EV_ADDRESS, 1, 0, 1, 10, 0x8000, 0x4000, 2, 0, 0};
  g_gvdp_events[1] = GvdpEvent{1, GVDP_EV_DMA_68K, 0x21, 0, 0, 11, 0xC000, 0, 2, 0x40, 0xFF0000};
  EXPECT_EQ(ask("{\"id\":11,\"cmd\":\"vdp_events\",\"kind\":4}"),
            "{\"id\":11,\"ok\":true,\"seq_end\":2,\"matches\":1,\"events\":[{\"seq\":1,\"kind\":4,\"code\":33,"
            "\"reason\":0,\"vbl\":0,\"line\":11,\"addr\":49152,\"value\":0,\"inc\":2,\"len\":64,\"src\":16711680}],"
            "\"emitted\":1}");
  // The slots still hold the two events, but with a count of 0 the window is empty and none may be
  // listed.
  g_gvdp_event_seq = 0;
  EXPECT_EQ(ask("{\"id\":12,\"cmd\":\"vdp_events\"}"),
            "{\"id\":12,\"ok\":true,\"seq_end\":0,\"matches\":0,\"events\":[],\"emitted\":0}");
}

TEST_F(CmdHistory, LiveZ80AndVdp) {
  g_machine.bus_io.z80_ram[0x1FFE] = 0xAB;
  g_machine.bus_io.z80_ram[0x1FFF] = 0xCD;
  // Address plus length may reach 8,192 but not pass it, so length 0 at 8,192 is accepted. The
  // last row's sum does not fit a signed 32-bit integer, so a check that simply adds the two could
  // wrap and let it through.
  const struct {
    const char* request;
    const char* reply;
  } rows[] = {
      {"{\"id\":1,\"cmd\":\"read_z80_ram\",\"addr\":8190,\"len\":2}",
       "{\"id\":1,\"ok\":true,\"addr\":8190,\"len\":2,\"data\":\"abcd\"}"},
      {"{\"id\":2,\"cmd\":\"read_z80_ram\",\"addr\":8192,\"len\":0}",
       "{\"id\":2,\"ok\":true,\"addr\":8192,\"len\":0,\"data\":\"\"}"},
      {"{\"id\":3,\"cmd\":\"read_z80_ram\",\"addr\":8190,\"len\":3}",
       "{\"id\":3,\"ok\":false,\"error\":\"addr/len out of Z80 RAM range\"}"},
      {"{\"id\":4,\"cmd\":\"read_z80_ram\",\"addr\":-1}", "{\"id\":4,\"ok\":false,\"error\":\"addr/len out of Z80 RAM range\"}"},
      {"{\"id\":5,\"cmd\":\"read_z80_ram\",\"len\":-1}", "{\"id\":5,\"ok\":false,\"error\":\"addr/len out of Z80 RAM range\"}"},
      {"{\"id\":6,\"cmd\":\"read_z80_ram\",\"addr\":2147483647,\"len\":2147483647}",
       "{\"id\":6,\"ok\":false,\"error\":\"addr/len out of Z80 RAM range\"}"},
  };
  for (const auto& row : rows) EXPECT_EQ(ask(row.request), row.reply) << row.request;

  JsonDoc doc;
  std::string error;
  const std::string plain = ask("{\"id\":7,\"cmd\":\"z80_state\"}");
  ASSERT_TRUE(doc.parse(plain, &error)) << error;
  // get returns 0 for a missing key: without include_ram the reply has no RAM field at all.
  EXPECT_EQ(doc.get(doc.get(doc.root(), "z80"), "ram"), 0u);
  const std::string with_ram = ask("{\"id\":8,\"cmd\":\"z80_state\",\"include_ram\":1}");
  ASSERT_TRUE(doc.parse(with_ram, &error)) << error;
  const std::string_view ram = doc.at(doc.get(doc.get(doc.root(), "z80"), "ram")).text;
  // Two hexadecimal digits for each of the 8,192 bytes; byte 8,190 therefore starts at digit
  // 16,380.
  ASSERT_EQ(ram.size(), 16384u);
  EXPECT_EQ(ram.substr(16380), "abcd");

  g_machine.vdp.cram[63] = 0x0EEE;
  g_machine.vdp.vram[65535] = 0x5A;
  // "all" is no special word and selects nothing. In "vram ,cram" the space belongs to the first
  // name, so only cram is sent.
  const struct {
    const char* include;
    bool vram, cram, vsram;
  } includes[] = {
      {"", false, false, false}, {"vram", true, false, false}, {"cram,vsram", false, true, true},
      {"all", false, false, false}, {"vram ,cram", false, true, false},
  };
  for (const auto& in : includes) {
    const std::string reply = ask("{\"id\":9,\"cmd\":\"vdp_state\",\"include\":\"" + std::string(in.include) + "\"}");
    ASSERT_TRUE(doc.parse(reply, &error)) << error;
    const uint32_t vdp = doc.get(doc.root(), "vdp");
    EXPECT_EQ(doc.get(vdp, "vram") != 0, in.vram) << in.include;
    EXPECT_EQ(doc.get(vdp, "cram") != 0, in.cram) << in.include;
    EXPECT_EQ(doc.get(vdp, "vsram") != 0, in.vsram) << in.include;
    if (in.vram) {
      // The last byte of video RAM, 65,535, starts at digit 131,070.
      EXPECT_EQ(doc.at(doc.get(vdp, "vram")).text.substr(131070), "5a");
    }
    if (in.cram) {
      EXPECT_EQ(doc.at(doc.get(vdp, "cram")).count, 64u);
      EXPECT_EQ(doc.at(doc.child(doc.get(vdp, "cram"), 63)).integer, 0x0EEE);
    }
    if (in.vsram) {
      EXPECT_EQ(doc.at(doc.get(vdp, "vsram")).count, 64u);
    }
  }
}

// A newline at the end of the text adds no empty line, so the expected lists hold just the lines
// written.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CmdWriteLog, LinesFromTheHook) {
  // The frame counter, the mode byte and a stack of four return addresses.
  g_ram[0x0100] = 0x00;
  // The counter is read high byte first: 00 01 02 03 is 66,051. The mode byte 0x42 appears as 66.
  g_ram[0x0101] = 0x01;
  g_ram[0x0102] = 0x02;
  g_ram[0x0103] = 0x03;
  g_ram[0x0104] = 0x42;
  g_cpu.a[7] = 0xFFF000;
  // Four return addresses of 4 bytes, logged without their top byte: 10 11 12 13 becomes 0x111213.
  for (uint32_t i = 0; i < 16; ++i) g_ram[0xF000 + i] = uint8_t(0x10 + i);
  g_chunk_yield_count = 9;
  const std::string path = std::string(exe_relative("cmd_history_write_log.txt"));
  // The first range is given backwards and is put in order; the second start loses its top byte.
  // Both appear corrected in the header, where a range of one address is printed as a single
  // number.
  const uint32_t lo[] = {0xFF0020, 0x12FF0030}, hi[] = {0xFF0010, 0xFF0030};
  ASSERT_EQ(cmd_server_mem_write_log_start_ranges(lo, hi, 2, 2, path.c_str()), 1);
  EXPECT_TRUE(cmd_mem_write_log_active());
  EXPECT_EQ(g_mem_write_trace_fn, mem_write_log_callback);
  mem_write_log_callback(0xFF000F, 1, 100);   // below
  mem_write_log_callback(0xFF0010, 0xAB, 200);
  mem_write_log_callback(0x01FF0030, 0xCD, 300);  // masked to 24 bits
  // Ends the first frame, so the next accepted write is logged with wall frame 1.
  cmd_server_mem_write_log_tick();
  mem_write_log_callback(0xFF0020, 0xEF, 400);
  mem_write_log_callback(0xFF0021, 0xEF, 500);  // above
  // The second tick reaches the limit of two frames, which stops the log and clears the hook.
  cmd_server_mem_write_log_tick();
  EXPECT_FALSE(cmd_mem_write_log_active()) << "two frames";
  EXPECT_EQ(g_mem_write_trace_fn, nullptr);
  // Calls the function directly, as the hook is already cleared: it has to check for itself that
  // no log is running.
  mem_write_log_callback(0xFF0010, 0x11, 600);  // after the end: nothing
  const std::vector<std::string> expected = {
      "# wall_frame internal_frame game_mode address value a7 ret0 ret1 ret2 ret3 target_cycle yield",
      "# watching: 0xFF0010-0xFF0020 0xFF0030",
      "0 66051 66 0xFF0010 0xAB 0xFFF000 0x111213 0x151617 0x191A1B 0x1D1E1F 200 9 ",
      "0 66051 66 0xFF0030 0xCD 0xFFF000 0x111213 0x151617 0x191A1B 0x1D1E1F 300 9 ",
      "1 66051 66 0xFF0020 0xEF 0xFFF000 0x111213 0x151617 0x191A1B 0x1D1E1F 400 9 ",
  };
  EXPECT_EQ(lines_of(slurp(path)), expected);

  // Refusals leave nothing running.
  EXPECT_EQ(cmd_server_mem_write_log_start_ranges(lo, hi, 0, 10, path.c_str()), 0);
  // One address more than a log takes; 32 of them are accepted further down.
  std::vector<uint32_t> many(33, 0xFF0000);
  EXPECT_EQ(cmd_server_mem_write_log_start(many.data(), 33, 10, path.c_str()), 0);
  EXPECT_EQ(cmd_server_mem_write_log_start(many.data(), 1, 10, "/nonexistent-folder/x.log"), 0);
  EXPECT_FALSE(cmd_mem_write_log_active());
  // Single addresses, and no limit below 0.
  ASSERT_EQ(cmd_server_mem_write_log_start(many.data(), 32, -1, path.c_str()), 1);
  for (int i = 0; i < 1000; ++i) cmd_server_mem_write_log_tick();
  EXPECT_TRUE(cmd_mem_write_log_active());
  const uint32_t one[] = {0xFF0000};
  // Starts while the unlimited log is still running: a new start takes its place instead of being
  // refused.
  ASSERT_EQ(cmd_server_mem_write_log_start(one, 1, 0, path.c_str()), 1);
  for (int i = 0; i < 1000; ++i) cmd_server_mem_write_log_tick();
  EXPECT_TRUE(cmd_mem_write_log_active()) << "0 frames: no limit";
  ASSERT_EQ(cmd_server_mem_write_log_start(one, 1, 1, path.c_str()), 1);
  cmd_server_mem_write_log_tick();
  EXPECT_FALSE(cmd_mem_write_log_active());
  // The last start emptied the file and no write was logged, so just the two header lines remain.
  EXPECT_EQ(slurp(path), expected[0] + "\n# watching: 0xFF0000\n");
}

TEST_F(CmdHistory, FmTraceLines) {
  g_cpu.a[7] = 0xFFF000;
  for (uint32_t i = 0; i < 16; ++i) g_ram[0xF000 + i] = uint8_t(0x10 + i);
  // Makes 5001 the newest frame, which the trace then reports as its start_frame.
  record(5001);
  // Without an action the command only reports its state. This reply has no ok field, unlike those
  // to on and off.
  EXPECT_EQ(ask("{\"id\":1,\"cmd\":\"fm_trace\"}"), "{\"id\":1,\"active\":false,\"frames\":0}");
  EXPECT_EQ(ask("{\"id\":2,\"cmd\":\"fm_trace\",\"action\":\"On\"}"),
            "{\"id\":2,\"ok\":false,\"error\":\"action must be on or off\"}");
  EXPECT_EQ(ask("{\"id\":3,\"cmd\":\"fm_trace\",\"action\":\"on\",\"frames\":2}"),
            "{\"id\":3,\"ok\":true,\"file\":\"fm_trace_native.log\",\"max_frames\":2,\"start_frame\":5001}");
  EXPECT_EQ(g_fm_write_trace_fn, fm_trace_callback);
  // The value is wider than a byte and is logged as its low eight bits: 0x1F2 becomes 0xF2.
  fm_trace_callback(0xA04001, 0x1F2, 12345);
  cmd_server_fm_trace_tick();
  EXPECT_EQ(ask("{\"id\":4,\"cmd\":\"fm_trace\"}"), "{\"id\":4,\"active\":true,\"frames\":1}");
  fm_trace_callback(0xA04000, 0x28, 7);
  // The second tick uses up the two frames asked for, so the trace stops and clears its hook
  // without an off command.
  cmd_server_fm_trace_tick();
  EXPECT_FALSE(cmd_fm_trace_active());
  EXPECT_EQ(g_fm_write_trace_fn, nullptr);
  const std::vector<std::string> expected = {
      "# frame master_cycle address value a7 ret0 ret1 ret2 ret3",
      "0 12345 0xA04001 0xF2 0xFFF000 0x111213 0x151617 0x191A1B 0x1D1E1F",
      "1 7 0xA04000 0x28 0xFFF000 0x111213 0x151617 0x191A1B 0x1D1E1F",
  };
  EXPECT_EQ(lines_of(slurp(exe_relative("fm_trace_native.log"))), expected);
  // A negative number of frames is replaced by 300; a trace started this way runs until 300 ticks
  // or an off.
  EXPECT_EQ(ask("{\"id\":5,\"cmd\":\"fm_trace\",\"action\":\"on\",\"frames\":-3}"),
            "{\"id\":5,\"ok\":true,\"file\":\"fm_trace_native.log\",\"max_frames\":300,\"start_frame\":5001}");
  EXPECT_EQ(ask("{\"id\":6,\"cmd\":\"fm_trace\",\"action\":\"off\"}"), "{\"id\":6,\"ok\":true}");
  EXPECT_FALSE(cmd_fm_trace_active());
}

// ---- The command table's live rows --------------------------------------------------

// The probe drives TH low and high through the bus; the game's next pad read
// must find port 1 as it left it, six-button sequence included.
TEST_F(CmdHistory, PadProbeLeavesPortOneAsItWas) {
  // The part of port 1 that a pad read can change: the data latch, the last TH level, the count of
  // TH edges, whether that count is running and the time of the last edge.
  struct Port {
    uint8_t data, last_th, count, armed;
    uint64_t edge;
    bool operator==(const Port&) const = default;
  };
  auto port = [] {
    const GenesisBus& b = g_machine.bus_io;
    return Port{b.io_data[0], b.last_th[0], b.th_count[0], b.th_armed[0], b.th_edge_time[0]};
  };
  // The cases start with TH high and with TH low, and for type 1 partway through a sequence, at
  // counts 2 and 3. A probe that merely reset the port would pass none of the type 1 rows.
  const struct {
    uint8_t type;
    Port set;
    uint16_t buttons;
    const char* reply;  // from "buttons" on; null: not compared
  } cases[] = {
      {0, {0x40, 0x40, 0, 0, 0}, 0x90, "\"buttons\":\"0x90\""},
      {0, {0x00, 0x00, 0, 0, 777}, 0x0F, "\"buttons\":\"0x0F\""},
      {1, {0x40, 0x40, 2, 1, 123456789}, 0x41, nullptr},
      {1, {0x00, 0x00, 3, 1, 5}, 0xFF, nullptr},
  };
  // The reply also shows these two RAM bytes, the game's own record of held and newly pressed
  // buttons, which the probe does not derive from the port.
  g_ram[0xF604] = 0x12;
  g_ram[0xF605] = 0x34;
  for (const auto& c : cases) {
    GenesisBus& b = g_machine.bus_io;
    b.pad_type[0] = c.type;
    b.pad_buttons[0] = c.buttons;
    b.io_data[0] = c.set.data;
    b.last_th[0] = c.set.last_th;
    b.th_count[0] = c.set.count;
    b.th_armed[0] = c.set.armed;
    b.th_edge_time[0] = c.set.edge;
    const std::string reply = ask("{\"id\":1,\"cmd\":\"read_joypad_port\"}");
    // Compares all five values at once, after the reply, when the probe has finished its TH
    // changes.
    EXPECT_TRUE(port() == c.set) << "type " << int(c.type) << " count " << int(c.set.count);
    EXPECT_NE(reply.find("\"F604_held\":\"0x12\",\"F605_press\":\"0x34\"}"), std::string::npos) << reply;
    if (c.reply) {
      EXPECT_NE(reply.find(c.reply), std::string::npos) << reply;
    }
  }
  // The machine is shared by the whole process, so the pad is returned to type 0 with no buttons
  // for whatever runs next.
  g_machine.bus_io.pad_type[0] = 0;
  g_machine.bus_io.pad_buttons[0] = 0;
}

TEST(CmdPaths, OnlyRelativePathsWithoutParentSteps) {
  // A path is refused if it is empty, starts with a slash or backslash, names a drive, or has ".."
  // as a whole step between separators of either kind. Dots inside a longer name are allowed:
  // "a/..b/c" passes, while "a/b/..\\c" does not.
  const struct {
    const char* path;
    bool allowed;
  } cases[] = {
      {"a.bin", true},      {"sub/a.bin", true},  {"..a", true},       {"a..", true},        {"a/..b/c", true},
      {"", false},          {"/tmp/a", false},    {"\\a", false},      {"C:a", false},       {"z:\\a", false},
      {"..", false},        {"../a", false},      {"a/../b", false},   {"a\\..\\b", false},  {"a/..", false},
      {"a/b/..\\c", false},
  };
  for (const auto& c : cases) EXPECT_EQ(cmd_path_allowed(c.path), c.allowed) << c.path;
}

}  // namespace
