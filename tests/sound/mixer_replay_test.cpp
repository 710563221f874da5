// The mixer's drain against recording stand-ins of the YM2612 glue, the PSG
// and the enhanced FM path (same names, linked in place of the real ones): one
// table of frames to the advances and writes the chips get and the events put
// back; the executor path and its buffer test; the applied-write dump on both
// paths; the FM cross-fade held while the enhanced output is in use.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/sound/audio_event.h"
#include "runtime/sound/fm_shadow.h"
#include "runtime/sound/mixer.h"
#include "runtime/sound/mixer_internal.h"
#include "runtime/sound/sn76489.h"
#include "runtime/sound/ym2612.h"

// ---- recording stand-ins ---------------------------------------------------------

namespace {

// The tests compare these entries as one joined string, so the interleaving of the two chips is
// checked along with the arguments. Advances carry a plus sign and the cycle count, writes the
// port and the value in hex.
std::vector<std::string> s_log;         // glue and PSG calls, in order
// Kept apart from s_log because thread_executor appends here from a worker while the main job
// appends to s_log. One shared vector would be a data race, and the order of its entries would
// vary from run to run.
std::vector<std::string> s_shadow_log;  // enhanced-path calls (its own thread on the executor path)
// Set directly by the tests and independent of each other: the first answers fm_shadow_init and
// fm_shadow_enabled, the second fm_shadow_active. The cross-fade test has the output in use with
// nothing armed.
bool s_shadow_armed, s_shadow_in_use;
size_t s_fm_pending, s_psg_pending;     // frames / samples the stand-in rings hold
size_t s_verified;                      // frames handed to the verifier

std::string hex(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", v);
  return b;
}

}  // namespace

void ym2612_init(void) {}
void ym2612_advance(uint32_t n) { s_log.push_back("fm+" + std::to_string(n)); }
void ym2612_write(uint8_t port, uint8_t value) { s_log.push_back("fm" + std::to_string(port) + ":" + hex(value)); }
size_t ym2612_samples_available(void) { return s_fm_pending; }
// Writes interleaved stereo, so n frames need 2 * n samples in a buffer, and null buffers are
// skipped. The two constants differ so that a blend shows in the result: 100 is purely filtered,
// 200 purely raw, and a value between them is a mix.
size_t ym2612_render_pair(int16_t* filtered, int16_t* raw, size_t n) {
  const size_t k = n < s_fm_pending ? n : s_fm_pending;
  for (size_t i = 0; i < 2 * k; ++i) {
    if (filtered) filtered[i] = 100;
    if (raw) raw[i] = 200;
  }
  s_fm_pending -= k;
  return k;
}
uint32_t ym2612_sample_rate(void) { return 53267; }
void ym2612_set_audition_channels(uint32_t) {}
size_t ym2612_peek_audition(int16_t*, int16_t*, size_t) { return 0; }

void psg_init(void) {}
void psg_write(uint8_t value) { s_log.push_back("psg" + hex(value)); }
void psg_advance(uint32_t n) { s_log.push_back("psg+" + std::to_string(n)); }
void psg_reset_leftover(void) { s_log.push_back("psg-left"); }
size_t psg_samples_available(void) { return s_psg_pending; }
// Mono, unlike the FM side: one sample per frame, with 10 for filtered and 20 for raw.
size_t psg_render_pair(int16_t* filtered, int16_t* raw, size_t n) {
  const size_t k = n < s_psg_pending ? n : s_psg_pending;
  for (size_t i = 0; i < k; ++i) {
    if (filtered) filtered[i] = 10;
    if (raw) raw[i] = 20;
  }
  s_psg_pending -= k;
  return k;
}
uint32_t psg_sample_rate(void) { return 223721; }
void psg_set_audition_channels(uint32_t) {}
size_t psg_peek_audition(int16_t*, int16_t*, size_t) { return 0; }

int fm_shadow_init(void) { return s_shadow_armed; }
int fm_shadow_enabled(void) { return s_shadow_armed; }
int fm_shadow_active(void) { return s_shadow_in_use; }
void fm_shadow_write(uint8_t port, uint8_t value) {
  s_shadow_log.push_back("sh" + std::to_string(port) + ":" + hex(value));
}
void fm_shadow_advance(uint32_t n) { s_shadow_log.push_back("sh+" + std::to_string(n)); }
// Leaves the samples untouched and adds up the frame counts, so a test can check that the rendered
// length reached the verifier.
void fm_shadow_verify_and_substitute(int16_t*, size_t n) { s_verified += n; }
void fm_shadow_reset(void) {}

// ---- the table ---------------------------------------------------------------------

namespace {

constexpr uint32_t kFrame = 895780;

struct Push {
  uint32_t stamp;
  uint8_t port, value;
};

struct Frame {
  std::vector<Push> pushes;  // into the queue before the drain
  // Advances are relative to the chip's previous position, not absolute stamps: writes at 300 and
  // 500 read "psg+300 ... psg+200".
  const char* calls;         // the chips' calls, space-separated
  const char* put_back;      // the queue afterwards: stamp:port:value ...
};

struct Case {
  const char* name;
  const char* toggle;  // environment switch set for the case, or null
  std::vector<Frame> frames;
};

std::string join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : " ") + x;
  return s;
}

// Reads the queue through its save image, which leaves the events in place for the next frame. The
// first call, with a null buffer, gets the size. The image is a 4-byte header followed by 8-byte
// records: the stamp in bytes 0 to 3, the port in byte 4 and the value in byte 5.
std::string queue_text() {
  std::vector<uint8_t> b(audio_event_rb_save(nullptr, 0));
  audio_event_rb_save(b.data(), b.size());
  std::vector<std::string> out;
  for (size_t i = 4; i + 8 <= b.size(); i += 8) {
    uint32_t stamp;
    std::memcpy(&stamp, b.data() + i, 4);
    out.push_back(std::to_string(stamp) + ":" + std::to_string(b[i + 4]) + ":" + hex(b[i + 5]));
  }
  return join(out);
}

// SetUp and TearDown clear the switches listed here. A switch used by a test belongs in this list,
// because the environment is shared by the whole process and a setting left behind would change
// later tests.
const char* const kToggles[] = {"GENESIS_MIXER_NO_SPREAD", "GENESIS_MIXER_NO_PAIRGUARD", "GENESIS_MIXER_NO_LEFTOVER",
                                "GENESIS_MIXER_NO_CLAMP", "GENESIS_AUDIO_APPLIEDDUMP"};

class MixerReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* t : kToggles) unsetenv(t);
    // The switches take effect when the mixer reads them here, not when the environment changes,
    // so this has to follow the unsetenv loop.
    mixer_read_environment();
    audio_event_queue_reset();
    // The mixer keeps the installed executor and its context between tests. The context is a
    // record on a test's stack, so it has to be dropped before another test drains.
    audio_mixer_set_shadow_executor(nullptr, nullptr);
    s_shadow_armed = s_shadow_in_use = false;
    s_fm_pending = s_psg_pending = s_verified = 0;
    audio_mixer_set_filter_bypass(0);
    audio_mixer_init();
    // Cleared after audio_mixer_init so that calls made while setting up don't count towards a
    // test's expected log.
    s_log.clear();
    s_shadow_log.clear();
  }
  void TearDown() override {
    for (const char* t : kToggles) unsetenv(t);
    mixer_read_environment();
  }
};

TEST_F(MixerReplay, FramesToCalls) {
  // Both chips are advanced to the frame end even with nothing to replay. Rows whose events are
  // all put back expect this same string.
  const char* empty = "fm+895780 psg+895780 psg-left";
  // A chip is advanced when it has a write, and the rest of the frame follows at the end. With PSG
  // writes at 300 and 500 and FM writes at 500, the PSG moves by 300 and 200, the FM by 500 at
  // once, and both finish with 895780 - 500 = 895280. Put-back stamps are relative to the next
  // frame: 895900 becomes 895900 - 895780 = 120. A held address takes its data's stamp, or 0 when
  // that data has not arrived.
  const Case cases[] = {
      {"an empty frame", nullptr, {{{}, empty, ""}}},
      {"an address at 895,700 with its data at 895,900: both put back at 120",
       nullptr,
       {{{{895700, 0, 0x28}, {895900, 1, 0xF0}}, empty, "120:0:28 120:1:F0"},
        {{}, "fm+120 fm0:28 fm1:F0 fm+895660 psg+895780 psg-left", ""}}},
      {"the same without the pair guard: the trailing address waits at 0",
       "GENESIS_MIXER_NO_PAIRGUARD",
       {{{{895700, 0, 0x28}, {895900, 1, 0xF0}}, empty, "0:0:28 120:1:F0"},
        {{}, "fm0:28 fm+120 fm1:F0 fm+895660 psg+895780 psg-left", ""}}},
      {"without the pair guard an address not last in the frame is replayed alone",
       "GENESIS_MIXER_NO_PAIRGUARD",
       {{{{895700, 0, 0x28}, {895750, 4, 0x9F}, {895900, 1, 0xF0}},
         "fm+895700 fm0:28 psg+895750 psg9F fm+80 psg+30 psg-left",
         "120:1:F0"}}},
      {"a lone trailing address is held back frame after frame",
       nullptr,
       {{{{1000, 0, 0x2B}}, empty, "0:0:2B"},
        {{}, empty, "0:0:2B"},
        {{{5000, 1, 0x80}}, "fm+5000 fm0:2B fm1:80 fm+890780 psg+895780 psg-left", ""}}},
      {"equal stamps keep push order; earlier stamps sort first",
       nullptr,
       {{{{500, 4, 0x90}, {500, 0, 0x22}, {500, 1, 0x08}, {500, 4, 0x9F}, {300, 4, 0x80}},
         "psg+300 psg80 psg+200 psg90 fm+500 fm0:22 fm1:08 psg9F fm+895280 psg+895280 psg-left",
         ""}}},
      {"several runs merge stably",
       nullptr,
       {{{{50, 4, 0x85}, {30, 4, 0x83}, {40, 4, 0x84}, {10, 4, 0x81}, {50, 4, 0x86}, {20, 4, 0x82}, {10, 4, 0x80}},
         "psg+10 psg81 psg80 psg+10 psg82 psg+10 psg83 psg+10 psg84 psg+10 psg85 psg86 fm+895780 psg+895730 "
         "psg-left",
         ""}}},
      {"each address takes the stamp of its own part's data",
       nullptr,
       {{{{100, 0, 0xA0}, {200, 2, 0xA4}, {300, 1, 0x11}, {400, 3, 0x22}},
         "fm+300 fm0:A0 fm1:11 fm+100 fm2:A4 fm3:22 fm+895380 psg+895780 psg-left",
         ""}}},
      {"a write at the frame's last cycle is in the frame",
       nullptr,
       {{{{895780, 4, 0x9F}, {895781, 4, 0xBF}}, "psg+895780 psg9F fm+895780 psg-left", "1:4:BF"}}},
      {"no spread: everything now, the chips past the frame end",
       "GENESIS_MIXER_NO_SPREAD",
       {{{{1000, 4, 0x9F}, {900000, 4, 0xBF}, {900100, 0, 0x28}},
         "psg+1000 psg9F psg+899000 psgBF fm+900100 fm0:28 psg-left",
         ""}}},
      {"no leftover: the PSG keeps its carried cycles", "GENESIS_MIXER_NO_LEFTOVER",
       {{{}, "fm+895780 psg+895780", ""}}},
      {"no clamp is only reported", "GENESIS_MIXER_NO_CLAMP", {{{}, empty, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture ran this once for the whole test; running it again per row empties the queue and
    // clears the previous row's switch.
    SetUp();
    if (c.toggle) {
      setenv(c.toggle, "1", 1);
      ::testing::internal::CaptureStderr();
      // Read again because SetUp has already read the environment without the switch. Stderr is
      // captured around this call, since the notice is printed here and not during the drain.
      mixer_read_environment();
      EXPECT_NE(::testing::internal::GetCapturedStderr().find("[MIXER-TOGGLE]"), std::string::npos);
    }
    int n = 0;
    // The queue is not reset between frames of a row, so what one drain puts back is the input of
    // the next. That is how the held address at 120 comes to be replayed in the second frame.
    for (const Frame& f : c.frames) {
      SCOPED_TRACE(testing::Message() << "frame " << ++n);
      for (const Push& p : f.pushes) audio_event_push(p.stamp, p.port, p.value);
      s_log.clear();
      // Starting at 99 shows that the drain stores a count even when nothing is rendered; with 0
      // here, a drain that left them alone would pass too.
      size_t fm_count = 99, psg_count = 99;
      int16_t fm[2 * 16], psg[16];
      audio_mixer_drain(kFrame, fm, 16, &fm_count, psg, 16, &psg_count);
      EXPECT_EQ(join(s_log), f.calls);
      EXPECT_EQ(queue_text(), f.put_back);
      EXPECT_EQ(fm_count, 0u);
      EXPECT_EQ(psg_count, 0u);
    }
  }
}

// The inline path feeds the enhanced path the FM writes and advances too.
TEST_F(MixerReplay, InlineFeedsTheEnhancedPath) {
  audio_event_push(700, 0, 0x28);
  audio_event_push(700, 1, 0xF0);
  audio_event_push(800, 4, 0x9F);
  audio_mixer_drain(kFrame, nullptr, 0, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(join(s_shadow_log), "sh+700 sh0:28 sh1:F0 sh+895080");
}

// ---- executor path ---------------------------------------------------------------------

struct ExecutorRecord {
  int calls = 0;
  void* context = nullptr;
  bool shadow_on_other_thread = false;
};

// Runs the main job on the calling thread and the shadow job on a worker. The join has to come
// before the return: the lambda refers to this function's locals, and the caller reads the record
// and both logs straight afterwards.
void thread_executor(MixerJob main_job, void* main_arg, MixerJob shadow_job, void* shadow_arg, void* context) {
  ExecutorRecord* r = static_cast<ExecutorRecord*>(context);
  ++r->calls;
  r->context = context;
  const std::thread::id caller = std::this_thread::get_id();
  std::thread worker([&] {
    r->shadow_on_other_thread = std::this_thread::get_id() != caller;
    shadow_job(shadow_arg);
  });
  main_job(main_arg);
  worker.join();
}

// Pushed out of time order on purpose, so sorting is exercised and the pop index differs from the
// replay order. Both FM writes come before both PSG writes in time, so the inline path, which goes
// by time, and the executor path, which does FM first, give the same dump lines.
void push_mixed_frame() {
  audio_event_push(2000, 4, 0x8E);
  audio_event_push(1000, 0, 0xA0);
  audio_event_push(1000, 1, 0x44);
  audio_event_push(3000, 4, 0x0F);
  audio_event_push(3000, 2, 0x28);  // the trailing address: held back
}

TEST_F(MixerReplay, ExecutorRunsBothJobsWhenArmed) {
  ExecutorRecord rec;
  // Changed after audio_mixer_init and again at the end of this test, so both checks rely on the
  // drain looking at the flag each time instead of remembering it from init.
  s_shadow_armed = true;
  audio_mixer_set_shadow_executor(thread_executor, &rec);
  push_mixed_frame();
  s_fm_pending = 30;
  s_psg_pending = 40;
  int16_t fm[2 * 64], psg[64];
  size_t fm_count = 0, psg_count = 0;
  audio_mixer_drain(kFrame, fm, 64, &fm_count, psg, 64, &psg_count);
  EXPECT_EQ(rec.calls, 1);
  EXPECT_EQ(rec.context, &rec);
  EXPECT_TRUE(rec.shadow_on_other_thread);
  // The main job: the FM writes, then the PSG's, then the render.
  EXPECT_EQ(join(s_log), "fm+1000 fm0:A0 fm1:44 fm+894780 psg+2000 psg8E psg+1000 psg0F psg+892780 psg-left");
  // The enhanced path gets the same FM writes and advances as the chip, and the held address is
  // missing from both logs.
  EXPECT_EQ(join(s_shadow_log), "sh+1000 sh0:A0 sh1:44 sh+894780");
  EXPECT_EQ(queue_text(), "0:2:28");
  EXPECT_EQ(fm_count, 30u);
  EXPECT_EQ(psg_count, 40u);
  EXPECT_EQ(s_verified, 30u);

  // Overlapping or absurd buffers replay inline.
  struct Buffers {
    const char* name;
    int16_t* fm;
    size_t fm_cap;
    int16_t* psg;
    size_t psg_cap;
    int executor_calls;
  };
  // The rings were emptied by the drain above, so nothing is rendered in these cases and the huge
  // capacities cause no writes past the array.
  static int16_t one[256];
  // Extents are counted in samples, two per FM frame: 32 frames at one end at one + 64, so a PSG
  // buffer starting there touches without overlapping. With 64-bit sizes, 2^62 FM frames of 4
  // bytes make 2^64 bytes, which wraps to 0 and would look like an empty buffer to a plain overlap
  // test. A null buffer or zero capacity overlaps nothing, even at the same address.
  const Buffers cases[] = {
      {"apart", one, 32, one + 100, 64, 1},
      {"touching", one, 32, one + 64, 64, 1},
      {"PSG inside FM", one, 32, one + 10, 16, 0},
      {"FM inside PSG", one + 100, 8, one, 200, 0},
      {"FM capacity of 2^62", one, size_t(1) << 62, one + 200, 8, 0},
      {"PSG capacity above 2^63", one, 8, one + 200, ~size_t(0), 0},
      {"no PSG buffer", one, 32, nullptr, 64, 1},
      {"no FM capacity", one, 0, one, 64, 1},
  };
  for (const Buffers& b : cases) {
    SCOPED_TRACE(b.name);
    rec.calls = 0;
    audio_mixer_drain(kFrame, b.fm, b.fm_cap, nullptr, b.psg, b.psg_cap, nullptr);
    EXPECT_EQ(rec.calls, b.executor_calls);
  }
  // Disarmed, an installed executor is not used.
  s_shadow_armed = false;
  rec.calls = 0;
  audio_mixer_drain(kFrame, fm, 64, nullptr, psg, 64, nullptr);
  EXPECT_EQ(rec.calls, 0);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The applied-write dump: one line per replayed write with its time and pop
// index; the executor path writes the same lines after both jobs.
TEST_F(MixerReplay, AppliedDumpOnBothPaths) {
  const std::string inline_path = ::testing::TempDir() + "mixer_applied_inline.txt";
  const std::string executor_path = ::testing::TempDir() + "mixer_applied_executor.txt";
  // The pop index follows push order, not time: the PSG write at 2000 was pushed first and has
  // pi=0, though it is replayed third. The trailing address would be pi=4 and has no line because
  // it was not applied.
  const char* expected =
      "f=0 APP FM  p0 $A0 cyc=1000 pi=1\n"
      "f=0 APP FM  p1 $44 cyc=1000 pi=2\n"
      "f=0 APP PSG $8E cyc=2000 pi=0\n"
      "f=0 APP PSG $0F cyc=3000 pi=3\n";

  setenv("GENESIS_AUDIO_APPLIEDDUMP", inline_path.c_str(), 1);
  mixer_read_environment();
  push_mixed_frame();
  audio_mixer_drain(kFrame, nullptr, 0, nullptr, nullptr, 0, nullptr);
  // Drops the address held back by the first drain. Left in the queue, it would enter the second
  // run and upset the comparison with the same expected text.
  audio_event_queue_reset();

  ExecutorRecord rec;
  s_shadow_armed = true;
  audio_mixer_set_shadow_executor(thread_executor, &rec);
  setenv("GENESIS_AUDIO_APPLIEDDUMP", executor_path.c_str(), 1);
  mixer_read_environment();  // closes the inline dump
  push_mixed_frame();
  audio_mixer_drain(kFrame, nullptr, 0, nullptr, nullptr, 0, nullptr);
  unsetenv("GENESIS_AUDIO_APPLIEDDUMP");
  mixer_read_environment();  // closes the executor dump
  EXPECT_EQ(rec.calls, 1);

  // Compared once both dumps are closed, so buffered lines have reached the files. Both start at
  // f=0, so the frame number must restart with the new dump although the mixer has already drained
  // a frame.
  EXPECT_EQ(read_text(inline_path), expected);
  EXPECT_EQ(read_text(executor_path), expected);
  std::remove(inline_path.c_str());
  std::remove(executor_path.c_str());
}

// Bypass on from the start: every FM frame is raw, unless the enhanced output
// is in use, when the position still steps but the frames stay as rendered.
TEST_F(MixerReplay, FmCrossFadeLeavesTheEnhancedOutputAlone) {
  audio_mixer_set_filter_bypass(1);
  int16_t fm[2 * 8], psg[8];
  s_fm_pending = 8;
  s_psg_pending = 8;
  audio_mixer_drain(kFrame, fm, 8, nullptr, psg, 8, nullptr);
  // Already 200 at the first sample: a bypass set before the first drain is expected to apply at
  // once, without a fade.
  for (int16_t v : fm) EXPECT_EQ(v, 200);
  for (int16_t v : psg) EXPECT_EQ(v, 20);

  s_shadow_in_use = true;
  audio_mixer_set_filter_bypass(0);  // fades back from here
  s_fm_pending = 8;
  s_psg_pending = 8;
  audio_mixer_drain(kFrame, fm, 8, nullptr, psg, 8, nullptr);
  // The fade is still near its raw end, at 266 down to 259 of 266, so blended frames would be
  // close to 200. Plain 100 shows the rendered samples were left alone.
  for (int16_t v : fm) EXPECT_EQ(v, 100) << "the enhanced frames are not blended";
  uint32_t fm_pos = 0, psg_pos = 0;
  mixer_filter_positions(&fm_pos, &psg_pos);
  // One step per frame, also for the FM frames that are not blended. The full lengths, 266 and
  // 1,118, are each about 5 ms at the chip's own rate, 53,267 and 223,721 Hz.
  EXPECT_EQ(fm_pos, 266u - 8);
  EXPECT_EQ(psg_pos, 1118u - 8);
  EXPECT_EQ(psg[0], 20);  // position 1,118 of 1,118: all raw
  // Sample 7 is mixed at position 1118 - 7 = 1111, before the eighth step: (70 + 22220) / 1118 is
  // 19.9, cut to 19 by the integer division.
  EXPECT_EQ(psg[7], int16_t((10 * 7 + 20 * 1111) / 1118));
}

}  // namespace
