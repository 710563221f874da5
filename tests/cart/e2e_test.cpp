// The end-to-end cartridge on the whole machine, in one process: its own
// verdict, pixel probes of known frames, the Z80's YM2612 writes in the
// chip-write queue, the two tones in the mixer's blocks, and an in-process
// rollback at frame 300 that re-runs to frame 600 with the same hashes (the
// sound hash covers the blocks and the chips' digests). (Separate processes
// and the direct state file: vask_e2e_processes.)
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "runtime/cpu/glue.h"
#include "runtime/host/game_spec.h"
#include "runtime/machine/machine.h"
#include "tests/cart/e2e_cart.h"
#include "tests/support/spectrum.h"

namespace {

enum : uint32_t {
  MASTER_PER_FRAME = 896040,
  MASTER_PER_LINE = 3420,
  TIMER_A_PERIOD = (1024 - 0x300) * 1008,  // the Z80 program's timer A
  TONE_FIRST = 100,         // frames whose blocks the tone test reads
  TONE_FRAMES = 60,
  ROW_WINDOW_END = 16,      // window on cell rows 0-1
  ROW_STRIPES = 80,         // plane A cell rows 10-11
  ROW_STRIPES_END = 96,
  INDEX_SHADOW = 64,
  BAND_PALETTE = 16,        // backdrop bands: palette 1 colours 1-4
};

struct Snapshot {
  std::vector<uint8_t> index;  // E2E_FRAME_MAX_W per row
  std::vector<uint32_t> argb;
  int width = 0;
  int height = 0;
  uint32_t frame_counter = 0;  // the cartridge's own, after the frame
  uint8_t at(int x, int y) const { return index[size_t(y) * E2E_FRAME_MAX_W + size_t(x)]; }
  uint32_t argb_at(int x, int y) const { return argb[size_t(y) * E2E_FRAME_MAX_W + size_t(x)]; }
};

struct TimedEvent {
  uint64_t time;  // frame x 896040 + stamp
  AudioEvent event;
};

// One 600-frame run shared by the tests, with what they look at recorded.
struct Run {
  bool started = false;
  std::map<uint64_t, E2eHashes> hashes;
  std::map<uint64_t, Snapshot> snapshots;
  std::map<uint64_t, uint16_t> verdicts;
  std::vector<TimedEvent> ym;       // Z80 writes to ports 0-3, queue order within each frame
  std::vector<TimedEvent> psg;
  bool ym_in_order = true;
  uint64_t ym_out_of_order_frame = 0;
  std::vector<uint8_t> rollback;    // taken after frame 300
  std::vector<uint8_t> rollback_poll;  // after frame 410, the fiber inside a read
  std::map<uint64_t, uint32_t> yield_sites;
  std::map<uint64_t, uint32_t> idle_counts;  // the busy wait's passes
  std::map<uint64_t, uint32_t> vint_counts;
  std::vector<int16_t> fm_left;     // frames TONE_FIRST.. of the FM block, left side
  std::vector<int16_t> psg_block;   // and of the PSG block
  std::vector<size_t> fm_sizes, psg_sizes;  // block sizes, every frame
};

Run s_run;

Snapshot take_snapshot() {
  Snapshot s;
  const uint32_t* argb = e2e_frame_argb(&s.width, &s.height);
  s.argb.assign(argb, argb + size_t(E2E_FRAME_MAX_W) * E2E_FRAME_MAX_H);
  s.index.resize(size_t(E2E_FRAME_MAX_W) * E2E_FRAME_MAX_H);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.index[size_t(y) * E2E_FRAME_MAX_W + size_t(x)] = e2e_frame_index(x, y);
  s.frame_counter = e2e_peek32(E2E_RAM_FRAME_COUNT);
  return s;
}

void record_blocks(uint64_t frame) {
  size_t fm_n = 0, psg_n = 0;
  const int16_t* fm = e2e_frame_fm(&fm_n);
  const int16_t* psg = e2e_frame_psg(&psg_n);
  s_run.fm_sizes.push_back(fm_n);
  s_run.psg_sizes.push_back(psg_n);
  if (frame < TONE_FIRST || frame >= TONE_FIRST + TONE_FRAMES) return;
  for (size_t i = 0; i < fm_n; ++i) s_run.fm_left.push_back(fm[2 * i]);
  s_run.psg_block.insert(s_run.psg_block.end(), psg, psg + psg_n);
}

void record_events(uint64_t frame) {
  size_t count = 0, carried = 0;
  const AudioEvent* ev = e2e_frame_events(&count, &carried);
  uint32_t last = 0;
  for (size_t i = carried; i < count; ++i) {
    TimedEvent t = {(frame - 1) * MASTER_PER_FRAME + ev[i].stamp, ev[i]};
    if (ev[i].port < 4) {
      if (ev[i].stamp < last && s_run.ym_in_order) {
        s_run.ym_in_order = false;
        s_run.ym_out_of_order_frame = frame;
      }
      last = ev[i].stamp;
      s_run.ym.push_back(t);
    } else {
      s_run.psg.push_back(t);
    }
  }
}

class E2e : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (s_run.started) return;
    s_run.started = true;
    ASSERT_EQ(e2e_start(VASK_E2E_IMAGE), 1);
    for (uint64_t n = 1; n <= 600; ++n) {
      e2e_run_frame(e2e_pad_script(n));
      ASSERT_EQ(e2e_frame_number(), n);
      record_events(n);
      record_blocks(n);
      if (n == 1 || n == 60 || n == 300 || n == 301 || n == 411 || n == 430 || n == 600)
        s_run.hashes[n] = e2e_hashes();
      s_run.yield_sites[n] = glue_yield_site();
      s_run.idle_counts[n] = e2e_peek32(E2E_RAM_IDLE_COUNT);
      s_run.vint_counts[n] = e2e_peek32(E2E_RAM_FRAME_COUNT);
      if (n == 60 || n == 200) s_run.snapshots[n] = take_snapshot();
      if (n == 60 || n == 600) s_run.verdicts[n] = e2e_peek16(E2E_RAM_RESULT);
      if (n == 300) {
        s_run.rollback.resize(e2e_rb_save(nullptr, 0));
        ASSERT_EQ(e2e_rb_save(s_run.rollback.data(), s_run.rollback.size()), s_run.rollback.size());
      }
      if (n == 410) {
        s_run.rollback_poll.resize(e2e_rb_save(nullptr, 0));
        ASSERT_EQ(e2e_rb_save(s_run.rollback_poll.data(), s_run.rollback_poll.size()), s_run.rollback_poll.size());
      }
    }
  }
};

// Where the pad script has put the sprite by the end of frame n: the vertical
// interrupt of each frame first stores the position into the sprite table and
// then moves it by that frame's pad, so frame F shows the moves of frames
// 1..F-2.
void sprite_shown(uint64_t frame, int* x, int* y) {
  *x = E2E_SPRITE_X0;
  *y = E2E_SPRITE_Y0;
  for (uint64_t f = 1; f + 2 <= frame; ++f) {
    uint16_t p = e2e_pad_script(f);
    if (p & 0x001) --*y;
    if (p & 0x002) ++*y;
    if (p & 0x004) --*x;
    if (p & 0x008) ++*x;
  }
}

// Backdrop band of row y: the horizontal interrupt every 8 lines moves to the
// next band; from band 14 on the frame is in shadow/highlight mode.
uint8_t band_index(int y) {
  int band = y / 8;
  uint8_t index = uint8_t(BAND_PALETTE + 1 + (band & 3));
  return band >= 14 ? uint8_t(index + INDEX_SHADOW) : index;
}

// The work-RAM routine overwritten behind its rows while the game runs: the
// retire hook finds no row whose words match memory there, reports it, and
// the step main loop ends the run. Work RAM's rows are compared on every
// run, also those the lookup cache holds from the frames before (the loop's
// SUBQ runs 100 times a frame). (Death tests run first, in a child of their own.)
TEST(E2eDeathTest, OverwrittenWorkRamCodeEndsTheRun) {
  const struct {
    uint32_t address;
    uint16_t word;
    const char* expected;
  } cases[] = {
      {0xFF8000, 0x4E71,  // NOP where the routine's MOVEQ was
       "\\[AOT\\] missing/invalid operation PC=\\$FF8000 opcode=\\$4E71 result=1\n"
       "native main program miss at \\$FF8000"},
      {0xFF8006, 0x5541,  // SUBQ.W #2,D1 where the loop's SUBQ.W #1,D1 was
       "\\[AOT\\] missing/invalid operation PC=\\$FF8006 opcode=\\$5541 result=1\n"
       "native main program miss at \\$FF8006"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_DEATH(
        {
          if (e2e_start(VASK_E2E_IMAGE) != 1) return;
          for (uint64_t n = 1; n <= 3; ++n) e2e_run_frame(0);
          e2e_poke16(c.address, c.word);
          for (uint64_t n = 4; n <= 6; ++n) e2e_run_frame(0);
        },
        c.expected);
  }
}

TEST_F(E2e, CartridgeChecksPass) {
  EXPECT_EQ(s_run.verdicts[60], E2E_RESULT_PASS) << std::hex << s_run.verdicts[60];
  EXPECT_EQ(s_run.verdicts[600], E2E_RESULT_PASS) << std::hex << s_run.verdicts[600];
  EXPECT_EQ(e2e_peek16(0xFFF000), 0x600D) << "vdp_selftest";
  EXPECT_EQ(e2e_peek16(0xFFF020), 0x600D) << "move_selftest";
  EXPECT_EQ(e2e_peek16(0xFFF050), 0x600D) << "arith_selftest";
  EXPECT_EQ(e2e_peek16(E2E_RAM_RAM_RESULT), 5050) << "work-RAM routine";
  EXPECT_NE(e2e_peek16(0xFF0014) >> 8, 0) << "the Z80 counter had moved by frame 60";
  // One vertical interrupt per frame once the start-up is through, and the
  // work-RAM routine once per frame after it.
  const uint32_t vints = e2e_peek32(E2E_RAM_FRAME_COUNT);
  EXPECT_GE(vints, 595u);
  EXPECT_LE(vints, 600u);
  EXPECT_GE(e2e_peek16(E2E_RAM_RAM_CALLS), vints - 2);
  // The main loop writes the frame counter's low byte into SRAM ($200001).
  EXPECT_EQ(e2e_sram_byte(1), uint8_t(vints));
}

TEST_F(E2e, PixelProbes) {
  const Snapshot& s = s_run.snapshots[60];
  ASSERT_EQ(s.width, 320);
  ASSERT_EQ(s.height, 224);
  struct Probe {
    int x, y;
    uint8_t index;
    const char* what;
  } probes[] = {
      {5, 3, 3, "window, cell rows 0-1"},
      {310, 12, 3, "window, right edge"},
      {8, 40, 2, "plane B, high priority"},
      {8, 200, 2, "plane B, high priority, not shadowed"},
      {100, 40, 2, "plane B, low priority"},
      {100, 200, 2 + INDEX_SHADOW, "plane B, low priority, shadowed"},
      {300, 40, band_index(40), "backdrop band 5"},
      {300, 150, band_index(150), "backdrop band 18, shadowed"},
  };
  for (const Probe& p : probes) EXPECT_EQ(s.at(p.x, p.y), p.index) << p.what << " at " << p.x << "," << p.y;
}

// The sink turns indices into colours through the row palette: CRAM $0E00
// (blue), $00E0 (green) at full channel, the shadowed green at about half.
TEST_F(E2e, ProbedColours) {
  const Snapshot& s = s_run.snapshots[60];
  auto channel = [](uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); };
  uint32_t blue = s.argb_at(5, 3), green = s.argb_at(8, 40), dark = s.argb_at(100, 200);
  EXPECT_EQ(blue >> 24, 0xFFu);
  EXPECT_EQ(channel(blue, 16), 0);
  EXPECT_EQ(channel(blue, 8), 0);
  EXPECT_GE(channel(blue, 0), 0xE0);
  EXPECT_EQ(channel(green, 16), 0);
  EXPECT_GE(channel(green, 8), 0xE0);
  EXPECT_EQ(channel(green, 0), 0);
  EXPECT_EQ(channel(dark, 16), 0);
  EXPECT_GT(channel(dark, 8), channel(green, 8) / 3);
  EXPECT_LT(channel(dark, 8), channel(green, 8) * 2 / 3);
  EXPECT_EQ(channel(dark, 0), 0);
}

TEST_F(E2e, RasterBandsOnTheirLines) {
  const Snapshot& s = s_run.snapshots[60];
  for (int y = ROW_WINDOW_END; y < s.height; ++y) {
    if (y >= int(ROW_STRIPES) && y < int(ROW_STRIPES_END)) continue;
    ASSERT_EQ(s.at(300, y), band_index(y)) << "row " << y;
  }
}

TEST_F(E2e, PlaneAScrollsWithTheFrameCounter) {
  for (uint64_t n : {60u, 200u}) {
    const Snapshot& s = s_run.snapshots[n];
    // The vertical interrupt of the previous frame set the scroll to its count.
    const int scroll = int(s.frame_counter - 1);
    for (int x = 160; x < 320; ++x) {
      int plane_x = (x - scroll) & 511;
      bool stripe = (plane_x & 7) < 4;
      uint8_t got = s.at(x, ROW_STRIPES + 3);
      if (stripe) EXPECT_EQ(got, 4) << "frame " << n << " x " << x;
      else EXPECT_EQ(got, band_index(ROW_STRIPES + 3)) << "frame " << n << " x " << x;
    }
  }
}

TEST_F(E2e, SpriteFollowsThePad) {
  for (uint64_t n : {60u, 200u}) {
    const Snapshot& s = s_run.snapshots[n];
    int sx, sy;
    sprite_shown(n, &sx, &sy);
    for (int y = sy - 1; y <= sy + 16; ++y)
      for (int x = sx - 1; x <= sx + 16; ++x) {
        bool inside = x >= sx && x < sx + 16 && y >= sy && y < sy + 16;
        if (inside) ASSERT_EQ(s.at(x, y), 5) << "frame " << n << " sprite pixel " << x << "," << y;
        else ASSERT_NE(s.at(x, y), 5) << "frame " << n << " outside the sprite " << x << "," << y;
      }
  }
}

TEST_F(E2e, Z80WritesTheYm2612OnItsTimer) {
  EXPECT_TRUE(s_run.ym_in_order) << "frame " << s_run.ym_out_of_order_frame;
  // Per timer-A overflow: register $A0 with the counter, then $27 = $15.
  std::vector<TimedEvent> data;
  for (size_t i = 0; i + 1 < s_run.ym.size(); ++i) {
    const AudioEvent& a = s_run.ym[i].event;
    const AudioEvent& d = s_run.ym[i + 1].event;
    if (a.port == 0 && d.port == 1 && a.value == 0xA0) data.push_back(s_run.ym[i + 1]);
  }
  ASSERT_GT(data.size(), 600u * 3);
  for (const TimedEvent& t : s_run.ym) ASSERT_LT(t.event.stamp, MASTER_PER_FRAME);
  int regular = 0;
  for (size_t i = 1; i < data.size(); ++i) {
    EXPECT_EQ(uint8_t(data[i].event.value - data[i - 1].event.value), 1) << i;
    uint64_t gap = data[i].time - data[i - 1].time;
    // The Z80 polls the flag in a loop of a few dozen cycles; only the bus
    // hold of the 68000 at frame 60 may delay one overflow further.
    EXPECT_GE(gap, TIMER_A_PERIOD - 2000) << i;
    EXPECT_LE(gap, TIMER_A_PERIOD + 20000) << i;
    if (gap >= TIMER_A_PERIOD - 1000 && gap <= TIMER_A_PERIOD + 1000) ++regular;
  }
  EXPECT_GE(regular, int(data.size()) - 3);
}

// 68000 writes are stamped by the cycles the 68000 has run in the frame. While
// the game spends every line's budget that is the line's own time; in the
// mailbox-poll frames (cartridge frames 400-419) each line ends at the first
// poll, the count falls behind the lines, and the stamps with it.
TEST_F(E2e, PsgWritesComeFromTheVerticalInterrupt) {
  ASSERT_GE(s_run.psg.size(), 3u * 590);
  for (const TimedEvent& t : s_run.psg) {
    uint32_t line = t.event.stamp / MASTER_PER_LINE;
    uint64_t frame = t.time / MASTER_PER_FRAME + 1;
    if (t.event.value == 0x9F) continue;  // the start-up's silence
    if (frame >= 400 && frame <= 425) continue;
    ASSERT_GE(line, 224u) << std::hex << int(t.event.value) << std::dec << " frame " << frame;
    ASSERT_LT(line, 262u);
  }
}

// game.s: an FM voice at F-number 1,230 in block 5 and PSG tone 1 at period
// $0FE, each the strongest component of its block; every frame's blocks are
// 888 or 889 FM frames and 3,732 PSG samples.
TEST_F(E2e, CartridgeMakesItsTwoTones) {
  ASSERT_EQ(s_run.fm_sizes.size(), 600u);
  for (size_t i = 0; i < s_run.fm_sizes.size(); ++i) {
    ASSERT_TRUE(s_run.fm_sizes[i] == 888 || s_run.fm_sizes[i] == 889) << "frame " << i + 1;
    ASSERT_EQ(s_run.psg_sizes[i], 3732u) << "frame " << i + 1;
  }
  const double fm_hz = 1230.0 * 32.0 * 53267.0 / 2097152.0;
  const double psg_hz = 3579545.0 / (32.0 * 0x0FE);
  const SpectrumResult fm = spectrum_analyse(s_run.fm_left.data(), s_run.fm_left.size(), 53267.0);
  const SpectrumResult psg = spectrum_analyse(s_run.psg_block.data(), s_run.psg_block.size(), 223721.0);
  EXPECT_NEAR(fm.peak_hz, fm_hz, fm_hz * 1e-4);
  EXPECT_NEAR(psg.peak_hz, psg_hz, psg_hz * 1e-4);
  EXPECT_GT(fm.peak_amplitude, 1000.0);
  EXPECT_GT(psg.peak_amplitude, 1000.0);
}

TEST_F(E2e, RollbackAtFrame300ReplaysToTheSameHashes) {
  ASSERT_FALSE(s_run.rollback.empty());
  ASSERT_EQ(e2e_rb_load(s_run.rollback.data(), s_run.rollback.size()), 1);
  ASSERT_EQ(e2e_frame_number(), 300u);
  for (uint64_t n = 301; n <= 600; ++n) {
    e2e_run_frame(e2e_pad_script(n));
    if (n == 301 || n == 600) {
      E2eHashes h = e2e_hashes();
      EXPECT_EQ(h.frame, s_run.hashes[n].frame) << n;
      EXPECT_EQ(h.ram, s_run.hashes[n].ram) << n;
      EXPECT_EQ(h.sound, s_run.hashes[n].sound) << n;
    }
  }
  // A wrong length is refused before anything is loaded.
  EXPECT_EQ(e2e_rb_load(s_run.rollback.data(), s_run.rollback.size() - 1), 0);
  EXPECT_EQ(e2e_frame_number(), 600u);
}

// The cartridge's Z80 program polls the timer flag between its writes: from
// frame 300 to 600 with the idle polls run one by one and then counted in
// closed form, the hashes and the whole rollback state are the same.
TEST_F(E2e, Z80IdlePollsCountedAsIfEachRan) {
  ASSERT_FALSE(s_run.rollback.empty());
  std::vector<uint8_t> state[2];
  for (const bool counted : {false, true}) {
    ASSERT_EQ(e2e_rb_load(s_run.rollback.data(), s_run.rollback.size()), 1);
    g_machine_z80_idle_skip = counted;
    const uint64_t before = g_machine_z80_idle_counted;
    for (uint64_t n = 301; n <= 600; ++n) e2e_run_frame(e2e_pad_script(n));
    g_machine_z80_idle_skip = true;
    if (counted) {
      EXPECT_GT(g_machine_z80_idle_counted - before, 10000u) << "the closed form was taken";
    }
    const E2eHashes h = e2e_hashes();
    EXPECT_EQ(h.frame, s_run.hashes[600].frame) << counted;
    EXPECT_EQ(h.ram, s_run.hashes[600].ram) << counted;
    EXPECT_EQ(h.sound, s_run.hashes[600].sound) << counted;
    state[counted].resize(e2e_rb_save(nullptr, 0));
    ASSERT_EQ(e2e_rb_save(state[counted].data(), state[counted].size()), state[counted].size());
  }
  EXPECT_TRUE(state[0] == state[1]);
}

// Frames 400-419 wait polling the Z80 mailbox: the frame ends with the game
// fiber parked inside that read, halfway through an instruction. The "exec"
// section brings that fiber stack back and the adapter's part its step CPU,
// so the replay matches; the direct state file cannot hold it and refuses.
TEST_F(E2e, RollbackInsideAnInstruction) {
  EXPECT_EQ(s_run.yield_sites[300], uint32_t(YIELD_BUDGET));
  ASSERT_EQ(s_run.yield_sites[410], uint32_t(YIELD_Z80_POLL));
  ASSERT_FALSE(s_run.rollback_poll.empty());
  ASSERT_EQ(e2e_rb_load(s_run.rollback_poll.data(), s_run.rollback_poll.size()), 1);
  ASSERT_EQ(e2e_frame_number(), 410u);
  EXPECT_EQ(e2e_state_save("e2e_poll.state"), 0);
  for (uint64_t n = 411; n <= 430; ++n) {
    e2e_run_frame(e2e_pad_script(n));
    if (n == 411 || n == 430) {
      E2eHashes h = e2e_hashes();
      EXPECT_EQ(h.frame, s_run.hashes[n].frame) << n;
      EXPECT_EQ(h.ram, s_run.hashes[n].ram) << n;
      EXPECT_EQ(h.sound, s_run.hashes[n].sound) << n;
    }
  }
}

// In the cartridge's frames 450-459 the main loop sleeps in STOP: the busy
// wait stops counting while the vertical interrupt keeps waking the CPU.
TEST_F(E2e, StopSleepsUntilTheInterrupts) {
  uint64_t first = 0, last = 0;
  for (const auto& [n, vints] : s_run.vint_counts) {
    if (vints == 452) first = n;
    if (vints == 458) last = n;
  }
  ASSERT_NE(first, 0u);
  ASSERT_EQ(last, first + 6) << "one vertical interrupt a frame while stopped";
  EXPECT_EQ(s_run.idle_counts[last], s_run.idle_counts[first]);
  EXPECT_GT(s_run.idle_counts[first], s_run.idle_counts[first - 60]);
  EXPECT_GT(s_run.idle_counts[last + 10], s_run.idle_counts[last]) << "busy again after frame 460";
}

// A direct state file is refused before anything is loaded when it is
// missing, has another magic or the wrong length.
TEST_F(E2e, StateFileRefusals) {
  const std::string dir = ::testing::TempDir();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  std::vector<uint8_t> magic = {'G', 'F', 'O', 'W', 'N', 'S', '3', 0};
  std::vector<uint8_t> short_file = magic;
  short_file.resize(8 + 94 + 65536, 0);
  std::vector<uint8_t> other = short_file;
  other[6] = '2';
  const Case cases[] = {
      {"e2e_missing.state", {}, "[LOAD] empty/missing "},
      {"e2e_other.state", other, "is not an own-backend save"},
      {"e2e_short.state", short_file, "[LOAD] failed/truncated "},
  };
  const E2eHashes before = e2e_hashes();
  const uint64_t frame = e2e_frame_number();
  for (const Case& c : cases) {
    std::string path = dir + c.name;
    std::remove(path.c_str());
    if (!c.bytes.empty()) {
      FILE* f = fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(fwrite(c.bytes.data(), 1, c.bytes.size(), f), c.bytes.size());
      fclose(f);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(e2e_state_load(path.c_str()), 0) << c.name;
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    std::remove(path.c_str());
  }
  EXPECT_EQ(e2e_frame_number(), frame);
  EXPECT_EQ(e2e_hashes().ram, before.ram);
}

// The descriptor's vint, as the core's native delivery uses it: with the
// exception frame pushed and the mask raised, the cartridge's handler runs on
// a private step CPU up to its RTE, which returns to the interrupted PC.
TEST_F(E2e, VintRunsTheHandlerToItsRte) {
  std::vector<uint8_t> before(e2e_rb_save(nullptr, 0));
  ASSERT_EQ(e2e_rb_save(before.data(), before.size()), before.size());
  const M68kCpu saved = g_cpu;
  const uint32_t vints = e2e_peek32(E2E_RAM_FRAME_COUNT);
  g_cpu.a[7] -= 6;
  glue_poke16(g_cpu.a[7], saved.sr);
  glue_poke32(g_cpu.a[7] + 2, saved.pc);
  g_cpu.sr = uint16_t((saved.sr & ~0x0700) | 0x0600);
  ASSERT_NE(g_game_spec.vint, nullptr);
  g_game_spec.vint();
  EXPECT_EQ(e2e_peek32(E2E_RAM_FRAME_COUNT), vints + 1);
  EXPECT_EQ(g_cpu.pc, saved.pc);
  EXPECT_EQ(g_cpu.sr, saved.sr);
  EXPECT_EQ(g_cpu.a[7], saved.a[7]);
  ASSERT_EQ(e2e_rb_load(before.data(), before.size()), 1);
}

}  // namespace
