// The audio output on a real SDL device (the dummy driver, set by CTest): the
// bridge line and the callback's pulls, the buffer trace switch and its lines
// at a double close, turbo flushes, the playback switch and the discard, the
// capture taken before the master volume, and a device that cannot be opened.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/sound/audio.h"
#include "runtime/sound/audio_internal.h"
#include "tests/host/host_test_files.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr int kMixRate = 223721;

class AudioDevice : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_STREQ(getenv("SDL_AUDIODRIVER"), "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    audio_reset_statistics();
    audio_set_output_rate(48000);
    audio_set_master_volume(100);
    audio_set_psg_vol_div(8);
    unsetenv("GENESIS_AUDIO_BUFFER_TRACE");
  }
  void TearDown() override {
    audio_close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    unsetenv("GENESIS_AUDIO_BUFFER_TRACE");
  }

  // One console frame's blocks: 3,732 PSG samples and 889 FM frames.
  std::vector<int16_t> psg_ = std::vector<int16_t>(3732, 800);
  std::vector<int16_t> fm_ = std::vector<int16_t>(2 * 889, 0);
  void flush(int deliver, uint32_t frame = 1) {
    audio_flush(frame, deliver, fm_.data(), 889, psg_.data(), psg_.size());
  }
  static uint64_t pushed() {
    uint64_t p = 0, o = 0;
    audio_get_bridge_counts(&p, &o);
    return p;
  }
};

TEST_F(AudioDevice, OpensAndTheCallbackPulls) {
  setenv("GENESIS_AUDIO_BUFFER_TRACE", "1", 1);
  CaptureStderr();
  ASSERT_EQ(audio_init(kMixRate), 0);
  EXPECT_EQ(GetCapturedStderr(),
            "[audio device] driver=dummy rate=48000 samples=1024 channels=2 format=32784\n"
            "[audio] DRC bridge: 223721 Hz internal -> 48000 Hz device (preroll 200 ms, conceal on)\n");
  RabStats stats{};
  for (int i = 0; i < 500 && stats.frames_pulled == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(audio_bridge_stats(&stats), 1);
  }
  EXPECT_GT(stats.frames_pulled, 0u) << "the device never called back";
  EXPECT_EQ(stats.frames_pulled % 1024, 0u);

  // The shutdown closes twice; the second close does nothing.
  CaptureStderr();
  audio_close();
  audio_close();
  const std::string err = GetCapturedStderr();
  EXPECT_EQ(err.rfind("[audio buffer ownership] prepared=0 fallback=0 prepare_us=0.000 publish_body_us=0.000 "
                      "publish_max_us=0.000 exclusion_us=0.000\n[audio callback ownership] callbacks=",
                      0),
            0u)
      << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_EQ(audio_bridge_stats(&stats), 0);
}

TEST_F(AudioDevice, BufferTraceSwitch) {
  struct Case {
    const char* value;  // null: unset
    bool on;
  };
  const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"00", true}, {"1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value)
      setenv("GENESIS_AUDIO_BUFFER_TRACE", c.value, 1);
    else
      unsetenv("GENESIS_AUDIO_BUFFER_TRACE");
    CaptureStderr();
    ASSERT_EQ(audio_init(kMixRate), 0);
    audio_close();
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(err.find("[audio device] driver=dummy") != std::string::npos, c.on) << err;
    EXPECT_EQ(err.find("[audio callback ownership]") != std::string::npos, c.on) << err;
  }
}

// Nothing is pulled before 200 ms are queued, so the fill is what was pushed.
TEST_F(AudioDevice, TurboFlushesPushNothing) {
  ASSERT_EQ(audio_init(kMixRate), 0);
  for (int i = 0; i < 3; ++i) flush(0);
  AudioStats stats;
  audio_get_stats(&stats);
  EXPECT_EQ(stats.turbo_dropped_flushes, 3u);
  EXPECT_EQ(stats.flushes, 3u);
  EXPECT_EQ(pushed(), 0u);

  flush(1, 10);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  flush(1, 11);
  EXPECT_EQ(pushed(), 2u * 3732);
  audio_get_stats(&stats);
  EXPECT_EQ(stats.flushes, 5u);
  EXPECT_EQ(stats.turbo_dropped_flushes, 3u);
  EXPECT_EQ(stats.last_frames, 3732u);
  EXPECT_EQ(stats.last_fm_frames, 889u);
  EXPECT_EQ(stats.total_frames, 5u * 3732);
  EXPECT_EQ(stats.total_fm_frames, 5u * 889);
  EXPECT_EQ(stats.min_queued_ms, 0xFFFFFFFFu) << "not after the warm-up yet";
  AudioHostTiming timing;
  audio_get_host_timing(&timing);
  // One block at the second delivery, less the 15 frames the read position
  // starts ahead (half the taps less one).
  EXPECT_EQ(timing.fill_us, 16614u);

  TempDir dir;
  ASSERT_EQ(audio_delivery_dump(dir.file("d.txt").c_str()), 0);
  const std::string text = read_file(dir.file("d.txt"));
  EXPECT_NE(text.find("# stats: flushes=5 dropped=0 turbo_dropped=3 underruns=0 min_queued=4294967295\n"),
            std::string::npos)
      << text;
  const size_t second = text.find("DEPTH frame=11 queued=17 dt_us=");
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_NE(text.find("DEPTH frame=10 queued=0 dt_us=0\n"), std::string::npos) << text;
  EXPECT_GE(atoi(text.c_str() + second + 31), 20000) << text;
  EXPECT_EQ(audio_queued_bytes(), 0u) << "a callback device queues nothing with SDL";
}

TEST_F(AudioDevice, PlaybackSwitchAndDiscardEmptyTheBridge) {
  ASSERT_EQ(audio_init(kMixRate), 0);
  flush(1);
  EXPECT_EQ(pushed(), 3732u);
  audio_set_playback_enabled(1);  // already on: nothing changes
  EXPECT_EQ(pushed(), 3732u);
  audio_set_playback_enabled(0);
  EXPECT_EQ(pushed(), 0u);
  flush(1);
  EXPECT_EQ(pushed(), 0u) << "delivery off";
  audio_set_playback_enabled(1);
  flush(1);
  flush(1);
  EXPECT_EQ(pushed(), 2u * 3732);
  audio_discard_playback();
  EXPECT_EQ(pushed(), 0u);
  AudioStats stats;
  audio_get_stats(&stats);
  EXPECT_EQ(stats.flushes, 4u);
}

// The capture takes the mix before the master volume, delivered or not.
TEST_F(AudioDevice, CaptureIsTakenBeforeTheVolume) {
  ASSERT_EQ(audio_init(kMixRate), 0);
  audio_set_master_volume(50);
  TempDir dir;
  const std::string path = dir.file("v.wav");
  ASSERT_EQ(audio_wav_start(path.c_str()), 0);
  flush(1);
  flush(0);
  audio_wav_stop();
  EXPECT_EQ(pushed(), 3732u);
  const std::string b = read_file(path);
  ASSERT_EQ(b.size(), 44u + 2 * 3732 * 4);
  for (size_t at = 44; at < b.size(); at += 2) ASSERT_EQ(int16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8), 100);
}

TEST(AudioNoDevice, FailedOpenMakesEveryCallANoOp) {
  audio_reset_statistics();
  CaptureStderr();
  EXPECT_EQ(audio_init(kMixRate), -1);  // the audio subsystem was never started
  const std::string err = GetCapturedStderr();
  EXPECT_EQ(err.rfind("audio: SDL_OpenAudioDevice failed: ", 0), 0u) << err;
  const int16_t psg[4] = {1, 2, 3, 4};
  audio_flush(1, 1, nullptr, 0, psg, 4);
  AudioStats stats;
  audio_get_stats(&stats);
  EXPECT_EQ(stats.flushes, 0u);
  uint64_t pushed = 1, overflows = 1;
  audio_get_bridge_counts(&pushed, &overflows);
  EXPECT_EQ(pushed, 0u);
  EXPECT_EQ(overflows, 0u);
  EXPECT_EQ(audio_queued_bytes(), 0u);
  audio_close();
  audio_set_playback_enabled(0);
  audio_discard_playback();

  // The callback plays silence while no bridge is ready.
  uint8_t buffer[64];
  memset(buffer, 0x55, sizeof buffer);
  genesis_audio_callback(nullptr, buffer, sizeof buffer);
  for (uint8_t byte : buffer) ASSERT_EQ(byte, 0);
}

}  // namespace
