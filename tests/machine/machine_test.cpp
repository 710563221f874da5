// Machine record and frame loop against a scripted guest (fake execution core)
// and a counting renderer: line structure, interrupts, Z80 slices and stamps,
// row delivery paths, colour cache, state-file and rollback sections.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/cpu/glue.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/machine_internal.h"
#include "runtime/machine/vdp.h"
#include "runtime/machine/vdp_render.h"
#include "runtime/sound/audio_event.h"
#include "runtime/state/chip_trace.h"
#include "tests/machine/fake_guest.h"

// ---- counting renderer -------------------------------------------------------
// Each row renders as its row number's low byte, then index (row + x) & 0x3F.

namespace {
// Keeps one list of row numbers per renderer entry point, so a test can tell which path a row took
// and how often. SetUp replaces the whole object, so flags such as refuse_capture must be set
// after it.
struct RenderLog {
  std::vector<int> rendered, evaluated, captured, composed;
  bool refuse_capture = false;
  const uint32_t* host_palette = nullptr;
} s_render;

// Reads the global machine's VDP, whatever pointer the fakes are given, so the register writes of
// a test decide the width.
int fake_width() { return gvdp_screen_width(&g_machine.vdp); }
}  // namespace

// This and the fakes below stand in for the functions declared in vdp_render.h, so their
// signatures must match that header. Pixels stay within 0 to 63, the normal CRAM entries: row 70
// starts with index 70 & 0x3F = 6.
int gvdp_render_scanline(GenesisVdp*, int row, uint8_t* out) {
  s_render.rendered.push_back(row);
  int w = fake_width();
  for (int x = 0; x < w; ++x) out[x] = uint8_t((row + x) & 0x3F);
  return w;
}
// A refusal returns 0 before anything is logged, so captured lists only the rows that succeeded.
// active_width carries the row number here and not a width, because the compose step receives
// nothing but the record.
int gvdp_capture_presented_scanline(GenesisVdp*, int row, GvdpCapturedRow* rec) {
  if (s_render.refuse_capture) return 0;
  s_render.captured.push_back(row);
  std::memset(rec, 0, sizeof *rec);
  rec->row_width = uint32_t(fake_width());
  rec->active_width = uint32_t(row);  // the row number, for the compose below
  for (int i = 0; i < 63; ++i) rec->host_colors[i] = 0xFF000000u | uint32_t(i);
  return fake_width();
}
// Takes the row number back out of active_width for the log. Index 200 lies in the presentation
// part of the palette, which starts at entry 193, so it selects host_colors[200 - 193], that is
// host_colors[7].
int gvdp_compose_captured(const GvdpCapturedRow* rec, uint8_t* out) {
  s_render.composed.push_back(int(rec->active_width));
  for (uint32_t x = 0; x < rec->row_width; ++x) out[x] = 200;  // a presentation colour
  return int(rec->row_width);
}
void gvdp_evaluate_scanline(GenesisVdp*, int row) { s_render.evaluated.push_back(row); }
int gvdp_active_width(const GenesisVdp*) { return fake_width(); }
const uint32_t* gvdp_host_palette(void) { return s_render.host_palette; }
int gvdp_ext_active(void) { return 0; }
uint16_t gvdp_ext_color(int, int, int) { return 0; }

namespace {

GenesisVdp& vdp() { return g_machine.vdp; }

// Builds a register-set control word; the shift binds tighter than the ORs. Register 12 with value
// 0x81 gives 0x8C81.
void vdp_reg(int reg, uint8_t value) { gvdp_write_control(&vdp(), uint16_t(0x8000 | reg << 8 | value)); }

// The address takes two control words, the low 14 bits first and the remaining bits second, and
// both must come before the data. Index 5 is byte address 10, so the words are 0xC00A and 0x0000.
void cram_write(int index, uint16_t colour) {
  uint32_t addr = uint32_t(index) * 2;
  gvdp_write_control(&vdp(), uint16_t(0xC000 | (addr & 0x3FFF)));
  gvdp_write_control(&vdp(), uint16_t(addr >> 14));
  gvdp_write_data(&vdp(), colour);
}

// Keeps only the first pixel of a row, since px is read during the callback and not held on to.
struct Row { int row; int count; uint32_t first; };
std::vector<Row> s_rows;
// Expects &s_rows as the user pointer, so each test using this sink also checks that the frame
// loop passes it through unchanged.
void argb_sink(void* user, int row, const uint32_t* px, int count) {
  EXPECT_EQ(user, &s_rows);
  s_rows.push_back({row, count, px[0]});
}

// Each test starts from empty logs and a newly initialised machine. Several tests call SetUp again
// between cases, so it must clear whatever an earlier case left in the logs and queues, not just
// work on first use.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_guest_reset();
    audio_event_queue_reset();
    s_render = RenderLog();
    s_rows.clear();
    bus = machine_init();
  }
  // Loads a Z80 program and lets the Z80 run from line 0 on.
  void z80_program(const std::vector<uint8_t>& code) {
    // The program lands at address 0, where the Z80 starts, and has to fit in Z80 RAM because the
    // copy has no bound. Setting the flag directly skips the reset register that a guest would
    // write.
    std::memcpy(bus->z80_ram, code.data(), code.size());
    bus->reset_released = 1;
  }
  // Popping empties the queue, so a second call returns only events queued since the first.
  std::vector<AudioEvent> events() {
    std::vector<AudioEvent> out;
    AudioEvent e;
    while (audio_event_pop(&e)) out.push_back(e);
    return out;
  }
  GenesisBus* bus = nullptr;
};

// ---- record and initialisation ----------------------------------------------

TEST_F(MachineTest, InitWiresTheBlock) {
  EXPECT_EQ(bus, &g_machine.bus_io);
  EXPECT_EQ(bus->vdp, &g_machine.vdp);
  EXPECT_EQ(bus->version, 0x80);
  EXPECT_EQ(vdp().regs[15], 2);
  EXPECT_NE(vdp().dma_read, nullptr);
  EXPECT_NE(vdp().cram_changed, nullptr);
  EXPECT_EQ(g_machine.z80.user, bus);
  EXPECT_EQ(g_machine.z80.pc, 0);
  EXPECT_EQ(g_machine.z80.int_data, 0xFF);
  EXPECT_EQ(g_machine.z80.state, 0);
  EXPECT_EQ(machine_row_palette()[192], 0xFF000000u);
  EXPECT_EQ(bus->reset_released, 0) << "the Z80 starts held in reset";
  // The row palette follows the zeroed CRAM, also after an earlier machine's colours.
  cram_write(1, 0x0EEE);
  // The first machine_init already left a black palette, so a colour is written before the second
  // one: a cache that survived initialisation would show up in entry 1.
  machine_init();
  const uint32_t* pal = machine_row_palette();
  // The palette holds three banks of 64 entries for the same CRAM: normal at 0, shadow at 64 and
  // highlight at 128.
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(pal[i], genesis_dac_colors[GENESIS_DAC_NORMAL][0]) << i;
    ASSERT_EQ(pal[i + 64], genesis_dac_colors[GENESIS_DAC_SHADOW][0]) << i;
    ASSERT_EQ(pal[i + 128], genesis_dac_colors[GENESIS_DAC_HIGHLIGHT][0]) << i;
  }
}

// ---- frame structure ----------------------------------------------------------

TEST_F(MachineTest, FrameRuns262ChunksOf488) {
  g_snd_frame = 41;
  // Starts 101 counts short of the 32-bit wrap. A frame adds 262 lines x 3420 = 896040 master
  // cycles, so the counter ends at 895939.
  g_machine.master_count = 0xFFFFFFFFu - 100;
  machine_run_frame_ex(nullptr, nullptr, nullptr);
  ASSERT_EQ(g_fake.chunk_budgets.size(), 262u);
  for (int l = 0; l < 262; ++l) {
    EXPECT_EQ(g_fake.chunk_budgets[l], 488u);
    EXPECT_EQ(g_fake.chunk_lines[l], l) << "g_snd_line is set before the chunk";
  }
  EXPECT_EQ(g_fake.vint_services, 262);
  EXPECT_EQ(g_fake.hint_services, 262);
  EXPECT_EQ(g_snd_frame, 42u);
  EXPECT_EQ(g_machine.master_count, uint32_t(0xFFFFFFFFu - 100 + 896040u)) << "wraps";
  EXPECT_TRUE(g_fake.interrupts.empty()) << "interrupts are off after init";
  // No sink: the active rows are only evaluated.
  ASSERT_EQ(s_render.evaluated.size(), 224u);
  EXPECT_EQ(s_render.evaluated.back(), 223);
  EXPECT_TRUE(s_render.rendered.empty());
}

TEST_F(MachineTest, VerticalInterruptOnlyWhenEnabled) {
  struct Case { const char* what; uint8_t reg1; int line; };
  // Register 1 bit 0x20 enables the interrupt and 0x08 selects 240 lines. The interrupt falls on
  // the first line after the active display: 224 or 240.
  const Case cases[] = {{"disabled", 0x00, -1}, {"V28", 0x20, 224}, {"V30", 0x28, 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    vdp_reg(1, c.reg1);
    machine_run_frame_ex(nullptr, nullptr, nullptr);
    std::vector<int> lines;
    for (auto& i : g_fake.interrupts)
      if (i.level == 6) lines.push_back(i.line);
    if (c.line < 0) {
      EXPECT_TRUE(lines.empty());
      EXPECT_EQ(g_machine.z80.state & Z80_STATE_INT_PENDING, 0);
    } else {
      EXPECT_EQ(lines, std::vector<int>{c.line});
      // The Z80 is still held in reset here, so nothing can accept the request and the pending
      // flag is still visible after the frame.
      EXPECT_NE(g_machine.z80.state & Z80_STATE_INT_PENDING, 0);
    }
  }
}

TEST_F(MachineTest, HorizontalInterruptLinesForACounter) {
  vdp_reg(0, 0x10);
  vdp_reg(10, 20);
  // The counter is 0 after init, so the first frame starts with line 0; from
  // then on it is reloaded in the blank and counts 21 lines.
  machine_run_frame_ex(nullptr, nullptr, nullptr);
  ASSERT_FALSE(g_fake.interrupts.empty());
  EXPECT_EQ(g_fake.interrupts[0].line, 0);
  g_fake.interrupts.clear();
  machine_run_frame_ex(nullptr, nullptr, nullptr);
  std::vector<int> lines, expect;
  for (auto& i : g_fake.interrupts) lines.push_back(i.line);
  for (int l = 20; l < 224; l += 21) expect.push_back(l);
  EXPECT_EQ(lines, expect);
}

TEST_F(MachineTest, ArgbRowsWithCramColours) {
  cram_write(0, 0x0E00);   // blue 7
  cram_write(1, 0x000E);   // red 7
  machine_run_frame_ex(argb_sink, &s_rows, nullptr);
  ASSERT_EQ(s_rows.size(), 224u);
  for (int r = 0; r < 224; ++r) {
    EXPECT_EQ(s_rows[r].row, r);
    EXPECT_EQ(s_rows[r].count, 256);
  }
  // The fake renderer starts row r with index r & 0x3F, so row 0 shows CRAM 0 and row 1 shows CRAM
  // 1.
  EXPECT_EQ(s_rows[0].first, 0xFF0000FFu);
  EXPECT_EQ(s_rows[1].first, 0xFFFF0000u);
  const uint32_t* pal = machine_row_palette();
  // The colour table is indexed by blue x 64 + green x 8 + red, so blue 7 is 0x1C0 and red 7 is 7.
  // Entry 64 is the shadow of CRAM 0 and entry 129 the highlight of CRAM 1.
  EXPECT_EQ(pal[64], genesis_dac_colors[GENESIS_DAC_SHADOW][0x1C0]);
  EXPECT_EQ(pal[129], genesis_dac_colors[GENESIS_DAC_HIGHLIGHT][7]);
  // An index of 64 or more is not a CRAM entry.
  vdp().cram_changed(nullptr, 64, 0x0EEE);
  // Entry 64 is the one to watch: an unchecked index 64 would put a normal-bank colour over the
  // shadow of CRAM 0.
  EXPECT_EQ(pal[64], genesis_dac_colors[GENESIS_DAC_SHADOW][0x1C0]);
}

TEST_F(MachineTest, RowsOfV30H40AndDoubleInterlace) {
  struct Case { uint8_t reg1, reg12; int rows, width; };
  // Register 1 value 0x08 gives 240 lines, register 12 value 0x81 gives 320 pixels and 0x06 gives
  // double interlace, which doubles the rows: 2 x 224 = 448 and 2 x 240 = 480.
  const Case cases[] = {{0x08, 0x81, 240, 320}, {0x00, 0x06, 448, 256}, {0x08, 0x87, 480, 320}};
  for (const Case& c : cases) {
    SetUp();
    vdp_reg(1, c.reg1);
    vdp_reg(12, c.reg12);
    machine_run_frame_ex(argb_sink, &s_rows, nullptr);
    ASSERT_EQ(int(s_rows.size()), c.rows);
    for (int r = 0; r < c.rows; ++r) {
      ASSERT_EQ(s_rows[r].row, r);
      ASSERT_EQ(s_rows[r].count, c.width);
    }
  }
}

// ---- indexed sink and presentation hooks --------------------------------------

struct IndexedLog {
  std::vector<int> indexed, argb;
  const uint32_t* palette = nullptr;
};

TEST_F(MachineTest, IndexedSinkAndPredicate) {
  IndexedLog log;
  GenesisIndexedSink rec;
  rec.user = &log;
  rec.argb = [](void* u, int row, const uint32_t*, int) { static_cast<IndexedLog*>(u)->argb.push_back(row); };
  rec.indexed = [](void* u, int row, const uint8_t* idx, int count, const uint32_t* pal) {
    auto* l = static_cast<IndexedLog*>(u);
    l->indexed.push_back(row);
    l->palette = pal;
    EXPECT_EQ(count, 256);
    EXPECT_EQ(idx[1], uint8_t((row + 1) & 0x3F));
  };
  // Even rows are accepted as indexed and odd rows fall back to ARGB, so each path gets 112 of the
  // 224 rows and the first ARGB row is row 1.
  rec.predicate = [](void*, int row, int) { return row % 2 == 0 ? 1 : 0; };
  machine_run_frame_ex(genesis_indexed_sink_adapter, &rec, nullptr);
  EXPECT_EQ(log.indexed.size(), 112u);
  EXPECT_EQ(log.argb.size(), 112u);
  EXPECT_EQ(log.argb.front(), 1);
  // Compares pointers, not contents: the callback is handed the machine's own palette, so it sees
  // later colour changes through the same address.
  EXPECT_EQ(log.palette, machine_row_palette());
  EXPECT_EQ(s_render.rendered.size(), 224u) << "each row rendered once";
  // Without a predicate every row goes out indexed; without an indexed
  // callback every row goes out ARGB.
  log = IndexedLog();
  rec.predicate = nullptr;
  machine_run_frame_ex(genesis_indexed_sink_adapter, &rec, nullptr);
  EXPECT_EQ(log.indexed.size(), 224u);
  EXPECT_TRUE(log.argb.empty());
  log = IndexedLog();
  rec.indexed = nullptr;
  machine_run_frame_ex(genesis_indexed_sink_adapter, &rec, nullptr);
  EXPECT_EQ(log.argb.size(), 224u);
  // The adapter alone ignores a null record or callback.
  genesis_indexed_sink_adapter(nullptr, 0, nullptr, 0);
  rec.argb = nullptr;
  // Both callbacks are null by now, so the call has nowhere to deliver the row; the check is that
  // it returns without calling through a null pointer.
  genesis_indexed_sink_adapter(&rec, 0, nullptr, 0);
}

struct PresenterLog {
  int decide = 0;
  std::vector<int> rows;
  std::vector<const GvdpCapturedRow*> captured;
  std::vector<uint32_t> fetched_first;
  bool fetch = true;
};

TEST_F(MachineTest, PresentationHooks) {
  PresenterLog plog;
  GenesisRowPresentation hooks;
  // The hooks have no user pointer of their own. With the adapter as sink they receive rec.user,
  // here &plog, and not the address of rec.
  hooks.decide = [](void* u) { return static_cast<PresenterLog*>(u)->decide; };
  hooks.presenter = [](void* u, GenesisVdp* m, int row, int width, NativeRowFetch fetch, NativeRow* ctx,
                       const GvdpCapturedRow* cap) {
    auto* l = static_cast<PresenterLog*>(u);
    EXPECT_EQ(m, &g_machine.vdp);
    EXPECT_EQ(width, 256);
    l->rows.push_back(row);
    l->captured.push_back(cap);
    if (l->fetch) {
      const uint32_t* px = fetch(ctx);
      // Together with the row counts below this shows that the result is kept: two fetches per row
      // still give 224 renders or composes, not 448.
      EXPECT_EQ(fetch(ctx), px) << "a second fetch returns the same buffer";
      l->fetched_first.push_back(px[0]);
    }
  };
  // The ARGB callback fails the test, because a row handed to the presenter must not reach the
  // sink as well.
  GenesisIndexedSink rec = {&plog, [](void*, int, const uint32_t*, int) { ADD_FAILURE(); }, nullptr, nullptr};

  // decide 1: only the sprite pass, presenter fetches (renders lazily).
  plog.decide = 1;
  machine_run_frame_ex(genesis_indexed_sink_adapter, &rec, &hooks);
  EXPECT_EQ(plog.rows.size(), 224u);
  // The sprite pass is counted apart from rendering, since it runs for each active row whether or
  // not the presenter fetches pixels.
  EXPECT_EQ(s_render.evaluated.size(), 224u);
  EXPECT_EQ(s_render.rendered.size(), 224u);
  EXPECT_EQ(plog.captured[5], nullptr);

  // decide 1 without fetch: nothing rendered or converted.
  SetUp();
  // Assigning a new value in place keeps the address of plog, so the pointer stored in rec stays
  // valid.
  plog = PresenterLog();
  plog.decide = 1;
  plog.fetch = false;
  machine_run_frame_ex(genesis_indexed_sink_adapter, &rec, &hooks);
  EXPECT_TRUE(s_render.rendered.empty());

  // decide 2: a captured row, composed on fetch, with the host colours.
  SetUp();
  plog = PresenterLog();
  plog.decide = 2;
  machine_run_frame_ex(genesis_indexed_sink_adapter, &rec, &hooks);
  EXPECT_EQ(s_render.captured.size(), 224u);
  EXPECT_EQ(s_render.composed.size(), 224u);
  EXPECT_NE(plog.captured[7], nullptr);
  // The composed index 200 is palette entry 193 + 7, so the pixel comes from the captured record's
  // colour 7, 0xFF000007, and not from the machine's palette.
  EXPECT_EQ(plog.fetched_first[0], 0xFF000000u | 7u) << "index 200 is host colour 7";
  EXPECT_TRUE(s_render.rendered.empty());

  // decide 2 with a refused capture: rendered directly, no captured row.
  SetUp();
  plog = PresenterLog();
  plog.decide = 2;
  plog.fetch = false;
  // Has to follow SetUp, which would put the flag back to false.
  s_render.refuse_capture = true;
  machine_run_frame_ex(genesis_indexed_sink_adapter, &rec, &hooks);
  // The presenter does not fetch in this case, so 224 renders show that a refused capture renders
  // the row at once and not on demand.
  EXPECT_EQ(s_render.rendered.size(), 224u);
  EXPECT_EQ(plog.captured[0], nullptr);

  // decide 0: the rows go to the sink (here the ARGB one; user is the sink's).
  SetUp();
  plog = PresenterLog();
  // With a plain ARGB sink the hooks receive &s_rows, which is no PresenterLog. The earlier decide
  // would cast it wrongly, so it is replaced by one that ignores its argument.
  hooks.decide = [](void*) { return 0; };
  machine_run_frame_ex(argb_sink, &s_rows, &hooks);
  EXPECT_EQ(s_rows.size(), 224u);
  EXPECT_TRUE(plog.rows.empty());
}

TEST_F(MachineTest, HostPaletteFillsThePresentationEntries) {
  // s_render keeps this pointer after the test returns, until the next SetUp, so the array needs
  // static storage.
  static uint32_t host[63];
  for (int i = 0; i < 63; ++i) host[i] = 0xFF100000u + uint32_t(i);
  s_render.host_palette = host;
  machine_run_frame_ex(argb_sink, &s_rows, nullptr);
  // The 63 host colours fill entries 193 to 255. Entry 192 is not one of them and stays opaque
  // black.
  EXPECT_EQ(machine_row_palette()[193], host[0]);
  EXPECT_EQ(machine_row_palette()[255], host[62]);
  EXPECT_EQ(machine_row_palette()[192], 0xFF000000u);
}

// ---- Z80 slices ------------------------------------------------------------------

// LD (7F11),A: a PSG write of 13 cycles.
std::vector<uint8_t> psg_stream(int n) {
  std::vector<uint8_t> code;
  // The address 0x7F11 is stored low byte first. The closing jump to itself parks the Z80, so it
  // never runs on into the RAM behind the program.
  for (int i = 0; i < n; ++i) code.insert(code.end(), {0x32, 0x11, 0x7F});
  code.insert(code.end(), {0x18, 0xFE});  // JR $
  return code;
}

TEST_F(MachineTest, Z80StampsAndCarry) {
  z80_program(psg_stream(300));
  machine_run_frame_ex(nullptr, nullptr, nullptr);
  std::vector<AudioEvent> ev = events();
  ASSERT_EQ(ev.size(), 300u);
  // Line L covers Z80 cycles 228 L .. 228 L + 227 and 3420 master cycles:
  // every instruction is stamped at exactly 15 x its Z80 cycle.
  for (size_t i = 0; i < ev.size(); ++i) {
    ASSERT_EQ(ev[i].stamp, 15u * 13u * uint32_t(i)) << i;
    ASSERT_EQ(ev[i].port, AUDIO_EVENT_PORT_PSG);
  }
  // 18 instructions end line 0 at 234: carry 6; line 1 ends at 6 + 234.
  EXPECT_EQ(ev[18].stamp, 3420u + 15u * 6u);
}

TEST_F(MachineTest, Z80HeldByResetOrBusRequest) {
  // Z80 value markers: LD A,i then LD (7F11),A, 20 cycles a pair.
  std::vector<uint8_t> code;
  for (int i = 1; i <= 200; ++i) code.insert(code.end(), {0x3E, uint8_t(i), 0x32, 0x11, 0x7F});
  code.insert(code.end(), {0x18, 0xFE});
  z80_program(code);
  // Static, so the lambda below can write it without a capture.
  static uint32_t carry_at_hold;
  // The guest's chunk runs before the Z80 slice of the same line, so a hold or release written
  // here already applies to that line.
  g_fake.chunk = [](uint32_t) {
    GenesisBus* b = &g_machine.bus_io;
    switch (g_snd_line) {
      case 3: gbus_write16(b, 0xA11100, 0x0100); break;  // request the bus
      case 6: gbus_write16(b, 0xA11100, 0x0000); break;
      case 10:
        carry_at_hold = g_machine.z80_carry;
        gbus_write16(b, 0xA11200, 0x0000);  // assert reset
        break;
      case 20: gbus_write16(b, 0xA11200, 0x0100); break;  // release: restart at 0
      default: break;
    }
  };
  machine_run_frame_ex(nullptr, nullptr, nullptr);
  std::vector<AudioEvent> ev = events();
  size_t restart = 0;
  for (size_t i = 0; i < ev.size(); ++i) {
    uint32_t line = ev[i].stamp / 3420;
    EXPECT_FALSE(line >= 3 && line < 6) << "bus requested: no Z80 instruction";
    EXPECT_FALSE(line >= 10 && line < 20) << "reset held: no Z80 instruction";
    // Value 1 after the first event can only mean that the program began again at address 0. From
    // there on the check for consecutive values stops.
    if (i > 0 && ev[i].value == 1) restart = i;
    if (i > 0 && restart == 0) {
      EXPECT_EQ(ev[i].value, ev[i - 1].value + 1) << "bus request keeps the Z80's place";
    }
  }
  ASSERT_NE(restart, 0u);
  // The carry is read before reset is asserted and must survive ten held lines. The first write
  // comes after LD A,1, hence the 7 extra cycles.
  EXPECT_EQ(ev[restart].stamp, 20u * 3420u + 15u * (carry_at_hold + 7u)) << "restart at 0 with the kept carry";
  EXPECT_EQ(bus->reset_pending, 0);
}

TEST_F(MachineTest, Z80TakesTheVerticalInterruptOnTheNextLine) {
  // IM 1; EI; JR $ (12 cycles each, so every slice starts at cycle 0).
  std::vector<uint8_t> code = {0xED, 0x56, 0xFB, 0x18, 0xFE};
  // Pads the program up to 0x38, the address an IM 1 interrupt jumps to. IM 1 and EI take 8 + 4 =
  // 12 cycles and 228 is 19 x 12, so the loop leaves no carry at the end of a line.
  code.resize(0x38, 0x00);
  code.insert(code.end(), {0x32, 0x11, 0x7F, 0x18, 0xFE});  // handler: PSG write, JR $
  vdp_reg(1, 0x20);
  z80_program(code);
  machine_run_frame_ex(nullptr, nullptr, nullptr);
  std::vector<AudioEvent> ev = events();
  // Exactly one write: accepting the interrupt disables further ones, and the handler loops
  // without enabling them again.
  ASSERT_EQ(ev.size(), 1u);
  // Line 225: one JR (12), the acceptance (13), then the handler's write.
  EXPECT_EQ(ev[0].stamp, 225u * 3420u + 15u * 25u);

  // With interrupts disabled the request stays pending.
  SetUp();
  vdp_reg(1, 0x20);
  z80_program({0xF3, 0x18, 0xFE});
  machine_run_frame_ex(nullptr, nullptr, nullptr);
  EXPECT_TRUE(events().empty());
  EXPECT_NE(g_machine.z80.state & Z80_STATE_INT_PENDING, 0);
}

TEST_F(MachineTest, PortIoUsesTheAccumulatorAsHighByte) {
  // LD A,$7F; OUT ($11),A -> address $7F11: the PSG.
  z80_program({0x3E, 0x7F, 0xD3, 0x11, 0x18, 0xFE});
  machine_run_frame_ex(nullptr, nullptr, nullptr);
  std::vector<AudioEvent> ev = events();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].value, 0x7F);
  // Only LD A comes before the OUT, so the write is stamped at 7 Z80 cycles, 15 x 7 = 105. The
  // accumulator supplies both the high address byte and the data.
  EXPECT_EQ(ev[0].stamp, 15u * 7u);
}

TEST_F(MachineTest, PadsAndStampHelpers) {
  machine_set_pad(0, 0x0001);
  machine_set_pad(1, 0x0080);
  // Only pads 0 and 1 exist. Writes to 2 and -1 must be dropped and leave the two real entries as
  // they were.
  machine_set_pad(2, 0xFFFF);
  machine_set_pad(-1, 0xFFFF);
  EXPECT_EQ(bus->pad_buttons[0], 0x0001);
  EXPECT_EQ(bus->pad_buttons[1], 0x0080);
  machine_set_pad_type(1, 1);
  EXPECT_EQ(bus->pad_type[1], 1);
  g_machine.z80.pc = 0x1234;
  EXPECT_EQ(machine_z80_pc(), 0x1234u);
}

// ---- state file and rollback ---------------------------------------------------

// Runs a frame that leaves something in every part of the block.
void busy_frame() {
  g_fake.chunk = [](uint32_t) {
    GenesisBus* b = &g_machine.bus_io;
    g_ram[g_snd_line] = uint8_t(g_snd_line);
    if (g_snd_line == 1) {
      gbus_write16(b, 0xA11200, 0x0100);
      gbus_write16(b, 0xC00004, 0xC002);  // CRAM 1
      gbus_write16(b, 0xC00004, 0x0000);
      gbus_write16(b, 0xC00000, 0x0ACE);
    }
  };
  machine_run_frame_ex(nullptr, nullptr, nullptr);
  // Removes the hook, so frames run later by the test do not repeat these writes.
  g_fake.chunk = nullptr;
}

// A raw byte copy that includes host pointers, so two images can only be compared within one
// process.
std::vector<uint8_t> image_of_machine() {
  std::vector<uint8_t> v(MACHINE_IMAGE_SIZE);
  std::memcpy(v.data(), &g_machine, v.size());
  return v;
}

TEST_F(MachineTest, RollbackSectionLayout) {
  // A null buffer asks for the size: 0x16200 bytes of machine block plus a 24-byte trailer, 90624
  // + 24 = 90648.
  EXPECT_EQ(machine_rb_save(nullptr, 0), 90648u);
  std::vector<uint8_t> sec(90648, 0xEE);
  EXPECT_EQ(machine_rb_save(sec.data(), sec.size() - 1), 0u);
  EXPECT_EQ(sec[0], 0xEE) << "a short buffer is not written";
  g_snd_frame = 0x11223344;
  g_snd_line = 77;
  gvdp_rb_set_pending_stall(-5);
  gvdp_set_unlimited_sprites(1);
  ASSERT_EQ(machine_rb_save(sec.data(), sec.size()), 90648u);
  // Little-endian trailer: frame counter in 8 bytes, then line, pending stall and sprite setting
  // in 4 bytes each, then 4 zero bytes. The stall is signed, so -5 is stored as FB FF FF FF.
  const uint8_t trailer[24] = {0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 77, 0, 0, 0,
                               0xFB, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(sec.data() + 0x16200, trailer, 24), 0);
  // Host-side fields are saved as zeros, so a section does not depend on where things sit in this
  // process. The first range runs 8 bytes into the bus record, which starts at 0x10120.
  for (size_t o = 0x10100; o < 0x10128; ++o) ASSERT_EQ(sec[o], 0) << std::hex << o;
  for (size_t o = 0x161A8; o < 0x161D0; ++o) ASSERT_EQ(sec[o], 0) << std::hex << o;
  EXPECT_EQ(sec[0x10120 + 0x2070], 0x80) << "bus version register";
  // Little-endian fields at their stored offsets.
  bus->ym_ta_next = 0x0102030405060708ull;
  bus->sram_start = 0x00200000u;
  bus->pad_buttons[1] = 0xABCD;
  g_machine.z80_carry = 0x11;
  g_machine.master_count = 0xA1B2C3D4u;
  g_machine.z80.pc = 0x1234;
  ASSERT_EQ(machine_rb_save(sec.data(), sec.size()), 90648u);
  // Offsets are written as record start plus field offset: the bus at 0x10120 and the Z80 at
  // 0x161A8. Changing a structure's layout moves these fields and makes older sections unreadable.
  const struct { size_t off; std::vector<uint8_t> bytes; } fields[] = {
      {0x10120 + 0x2038, {8, 7, 6, 5, 4, 3, 2, 1}},
      {0x10120 + 0x6074, {0x00, 0x00, 0x20, 0x00}},
      {0x10120 + 0x204A, {0xCD, 0xAB}},
      {0x161F8, {0x11, 0, 0, 0}},
      {0x161FC, {0xD4, 0xC3, 0xB2, 0xA1}},
      {0x161A8 + 0x2C, {0x34, 0x12}},
  };
  for (const auto& f : fields)
    EXPECT_EQ(std::vector<uint8_t>(sec.begin() + long(f.off), sec.begin() + long(f.off + f.bytes.size())), f.bytes)
        << std::hex << f.off;
  // These two settings travel in the trailer and not in the machine block, so they are put back to
  // 0 by hand for the tests that follow.
  gvdp_rb_set_pending_stall(0);
  gvdp_set_unlimited_sprites(0);
}

TEST_F(MachineTest, RollbackRoundTripKeepsHostFieldsAndSramGeometry) {
  gbus_sram_set_geometry(bus, 0x200000, 0x2003FF, 0x100000);
  busy_frame();
  bus->sram[5] = 0x5A;
  bus->sram_enabled = 1;
  g_snd_line = 12;
  gvdp_rb_set_pending_stall(33);
  gvdp_set_unlimited_sprites(1);
  std::vector<uint8_t> sec(machine_rb_save(nullptr, 0));
  ASSERT_EQ(machine_rb_save(sec.data(), sec.size()), sec.size());
  // Cleared after the save, so the values 33 and 1 checked later can only come from the loaded
  // section.
  gvdp_rb_set_pending_stall(0);
  gvdp_set_unlimited_sprites(0);
  std::vector<uint8_t> before = image_of_machine();
  uint32_t frame = g_snd_frame;

  // Change everything, including the cartridge's SRAM geometry.
  busy_frame();
  busy_frame();
  cram_write(1, 0x0000);
  bus->sram[5] = 0;
  bus->sram_enabled = 0;
  bus->sram_present = 0;
  // A different range from the one saved, so the test can tell whether loading keeps the current
  // geometry or brings back the stored one.
  gbus_sram_set_geometry(bus, 0x300000, 0x3000FF, 0x100000);
  g_snd_line = 99;

  // Refusals change nothing.
  std::vector<uint8_t> changed = image_of_machine();
  testing::internal::CaptureStderr();
  EXPECT_EQ(machine_rb_load(sec.data(), sec.size() - 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[machine] rollback section refused: 90647 bytes, expected 90648\n");
  EXPECT_EQ(machine_rb_load(nullptr, sec.size()), 0);
  // The size and null checks must come before the first write to the machine; otherwise a refused
  // load would leave it half replaced.
  EXPECT_EQ(image_of_machine(), changed);
  EXPECT_EQ(g_snd_line, 99);

  int resets = g_fake.hd_resets;
  ASSERT_EQ(machine_rb_load(sec.data(), sec.size()), 1);
  EXPECT_EQ(g_fake.hd_resets, resets + 1);
  EXPECT_EQ(g_snd_frame, frame);
  EXPECT_EQ(g_snd_line, 12);
  EXPECT_EQ(gvdp_rb_pending_stall(), 33) << "the owed DMA stall travels with the section";
  EXPECT_EQ(gvdp_unlimited_sprites(), 1u);
  EXPECT_EQ(bus->sram[5], 0x5A) << "SRAM bytes travel with the state";
  EXPECT_EQ(bus->sram_enabled, 1);
  EXPECT_EQ(bus->sram_start, 0x300000u) << "the cartridge's geometry stays";
  // The end address is inclusive: 0x3000FF - 0x300000 + 1 = 0x100.
  EXPECT_EQ(bus->sram_size, 0x100u);
  EXPECT_EQ(bus->vdp, &g_machine.vdp);
  EXPECT_EQ(g_machine.z80.user, bus);
  EXPECT_NE(vdp().dma_read, nullptr);
  // CRAM 1 was overwritten with black after the save, so this colour shows that the cache was
  // recomputed from the loaded CRAM and not left as it was.
  EXPECT_EQ(machine_row_palette()[1], genesis_dac_colors[0][5 * 64 + 6 * 8 + 7]) << "colour cache rebuilt";
  // Apart from the geometry, the block is what was saved.
  std::vector<uint8_t> after = image_of_machine();
  // The 16 geometry bytes are meant to differ, so the saved ones are copied in before the blocks
  // are compared whole. That way a difference in any other byte still fails.
  std::memcpy(after.data() + 0x10120 + 0x6074, before.data() + 0x10120 + 0x6074, 16);
  EXPECT_EQ(after, before);
  std::vector<uint8_t> again(sec.size());
  // Saving again right after loading must reproduce the section, trailer included, apart from the
  // same 16 bytes.
  machine_rb_save(again.data(), again.size());
  std::memcpy(again.data() + 0x10120 + 0x6074, sec.data() + 0x10120 + 0x6074, 16);
  EXPECT_EQ(again, sec);
  gvdp_rb_set_pending_stall(0);
  gvdp_set_unlimited_sprites(0);
}

TEST_F(MachineTest, StateFileRoundTripAndShortFile) {
  busy_frame();
  // Set after the frame, because running a frame advances the counter.
  g_snd_frame = 0xCAFE;
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(machine_save_state(f), 1);
  EXPECT_EQ(std::ftell(f), long(MACHINE_STATE_SIZE));
  std::vector<uint8_t> file(MACHINE_STATE_SIZE);
  std::rewind(f);
  ASSERT_EQ(std::fread(file.data(), 1, file.size(), f), file.size());
  // The file is the raw machine block followed by the frame counter as 8 little-endian bytes.
  EXPECT_EQ(std::memcmp(file.data() + MACHINE_IMAGE_SIZE, "\xFE\xCA\0\0\0\0\0\0", 8), 0);
  std::vector<uint8_t> saved = image_of_machine();

  busy_frame();
  g_snd_frame = 7;
  std::vector<uint8_t> changed = image_of_machine();

  // A file cut inside the frame counter: refused, nothing changed.
  for (size_t len : {size_t(MACHINE_STATE_SIZE - 4), size_t(100), size_t(0)}) {
    FILE* s = std::tmpfile();
    std::fwrite(file.data(), 1, len, s);
    std::rewind(s);
    testing::internal::CaptureStderr();
    EXPECT_EQ(machine_load_state(s), 0) << len;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[machine] state load refused: short machine section\n");
    // With the last 4 bytes cut off, the whole block is still present in the file. The loader
    // therefore has to read everything before it replaces anything.
    EXPECT_EQ(image_of_machine(), changed);
    EXPECT_EQ(g_snd_frame, 7u);
    std::fclose(s);
  }

  // The host fields stored in the file are never used.
  std::memset(file.data() + 0x10100, 0xAB, 32);
  // The stored pointers are overwritten with junk. Since the loaded image must equal the saved
  // one, pointers included, the loader has to supply the live values itself.
  std::memset(file.data() + 0x161A8, 0xAB, 40);
  FILE* g = std::tmpfile();
  std::fwrite(file.data(), 1, file.size(), g);
  std::rewind(g);
  ASSERT_EQ(machine_load_state(g), 1);
  std::fclose(g);
  std::fclose(f);
  EXPECT_EQ(image_of_machine(), saved);
  EXPECT_EQ(g_snd_frame, 0xCAFEu);
}

// Runs without the fixture, since the stubs need no machine. The exact match also shows that the
// argument does not appear in the message.
TEST(MachineDiagnostics, DumpStubsExplainThemselves) {
  testing::internal::CaptureStderr();
  snd_trace_dump("x");
  z80_ram_dump("y");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[SND] trace not compiled in: this build keeps no sound trace and writes no file\n"
            "[SND] z80 dump not compiled in: this build writes no Z80 RAM dump\n");
}

}  // namespace
