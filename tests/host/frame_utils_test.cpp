// Host frame utilities: the frame-buffer hash and the FNV fold against a
// byte-wise FNV-1a, the absolute-path table, the step hooks of the runner
// (the guest frame counter into the sound diagnostics, the pre-resample dump
// through its two streams, the re-simulation table) and the process CPU
// measures. The program's descriptor and game layout are the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/host_frame_utils.h"
#include "runtime/host/host_stream.h"
#include "runtime/host/runner_present.h"
#include "runtime/host/sim_step.h"
#include "runtime/machine/machine.h"
#include "runtime/state/chip_trace.h"

const GameSpec g_game_spec = {};
// The frame counter and the game-mode byte in work RAM.
const GameLayout g_game_layout = [] {
  GameLayout l = {};
  l.frame_counter_addr = 0xFF0100;
  l.game_mode_addr = 0xFF0104;
  return l;
}();

namespace {

const uint64_t kBasis = 0xCBF29CE484222325ull;

uint64_t fnv_bytes(uint64_t h, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(FrameUtils, FrameBufferHash) {
  const int32_t w = s_screen_width, h = s_screen_height;
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < s_frame_stride; ++x)
      s_framebuf[y * s_frame_stride + x] = uint32_t(0x01020304u * (x + 7 * y));
  s_screen_width = 5;
  s_screen_height = 3;
  uint64_t expected = kBasis;
  for (int32_t y = 0; y < 3; ++y) expected = fnv_bytes(expected, &s_framebuf[y * s_frame_stride], 5 * 4);
  EXPECT_EQ(framebuf_active_hash(), expected);
  s_framebuf[10] ^= 1;  // past the width: not part of the picture
  EXPECT_EQ(framebuf_active_hash(), expected);
  s_screen_height = 0;
  EXPECT_EQ(framebuf_active_hash(), kBasis);
  s_screen_height = 3;
  s_screen_width = -1;
  EXPECT_EQ(framebuf_active_hash(), kBasis);
  s_screen_width = w;
  s_screen_height = h;
}

TEST(FrameUtils, FnvFoldTakesTheLowByteFirst) {
  const uint8_t zeros[8] = {};
  EXPECT_EQ(cosim_fnv_u64(kBasis, 0), fnv_bytes(kBasis, zeros, 8));
  const uint8_t bytes[8] = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
  EXPECT_EQ(cosim_fnv_u64(0x14650FB0739D0383ull, 0x0123456789ABCDEFull), fnv_bytes(0x14650FB0739D0383ull, bytes, 8));
}

TEST(FrameUtils, AbsolutePaths) {
  struct Case {
    const char* text;
    int absolute;
  };
  const Case cases[] = {
      {"/home/a", 1}, {"\\share\\x", 1}, {"C:", 1},       {"c:\\saves", 1}, {"z:rel", 1},
      {"1:x", 0},     {"saves/a", 0},    {"./a", 0},      {"", 0},          {nullptr, 0},
      {"@:", 0},      {"C", 0},          {"::", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(path_is_absolute(c.text), c.absolute) << (c.text ? c.text : "(null)");
}

TEST(FrameUtils, PreRasterMarksTheGuestFrame) {
  machine_init();
  glue_poke16(0xFF0100, 0x0001);
  glue_poke16(0xFF0102, 0x2345);
  g_snd_vint = 0;
  live_pre_raster(nullptr);
  EXPECT_EQ(g_snd_vint, 0x00012345u);
  const SimStepHooks* resim = genesis_main_resim_hooks();
  EXPECT_EQ(resim->pre_raster, widescreen_pre_raster);
  EXPECT_EQ(resim->row_sink, nullptr);
  EXPECT_EQ(resim->post_drain, nullptr);
  EXPECT_EQ(resim->custom_rows, nullptr);
  EXPECT_EQ(rdb_post_drain(nullptr), 1u);
}

TEST(FrameUtils, PreResampleDumpThroughTwoStreams) {
  char dir[] = "/tmp/predrc_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string prefix = std::string(dir) + "/mix";
  setenv("GENESIS_AUDIO_PREDRC", prefix.c_str(), 1);
  int16_t fm[2 * 3] = {1, -1, 2, -2, 3, -3};
  int16_t psg[5] = {10, 20, 30, 40, 50};
  uint64_t fm_count = 3, psg_count = 5;
  SimAudioOut audio = {fm, 4, &fm_count, psg, 5, &psg_count};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(live_post_drain(&audio), 1u);  // the first call opens the files
  psg_count = 0;  // an empty block writes nothing
  EXPECT_EQ(live_post_drain(&audio), 1u);
  EXPECT_EQ(live_post_drain(nullptr), 1u);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[PREDRC] dumping pre-resample mixer output to " + prefix + ".{fm,psg}.s16\n");
  unsetenv("GENESIS_AUDIO_PREDRC");
  ASSERT_EQ(genesis_host_stream_flush_all(), 1);
  const std::string fm_bytes = slurp(prefix + ".fm.s16"), psg_bytes = slurp(prefix + ".psg.s16");
  ASSERT_EQ(fm_bytes.size(), 2u * sizeof fm);
  EXPECT_EQ(memcmp(fm_bytes.data(), fm, sizeof fm), 0);
  EXPECT_EQ(memcmp(fm_bytes.data() + sizeof fm, fm, sizeof fm), 0);
  ASSERT_EQ(psg_bytes.size(), sizeof psg);
  EXPECT_EQ(memcmp(psg_bytes.data(), psg, sizeof psg), 0);
}

TEST(FrameUtils, ProcessCpuMeasures) {
  benchmark_process_cpu_cycles();  // opens the counter
  const double before = benchmark_process_cpu_seconds();
  const uint64_t cycles = benchmark_process_cpu_cycles();
  volatile uint64_t sink = 0;
  for (uint64_t i = 0; i < 50000000; ++i) sink = sink + i;
  EXPECT_GT(before, 0.0);
  EXPECT_GT(benchmark_process_cpu_seconds(), before);
  // The cycle counter is there where the system permits it, else 0.
  const uint64_t later = benchmark_process_cpu_cycles();
  if (cycles) EXPECT_GT(later, cycles);
  else EXPECT_EQ(later, 0u);
}
