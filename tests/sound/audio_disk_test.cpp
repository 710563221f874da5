// The audio output on SDL's disk driver (set by CTest with the driver's file):
// a 1 kHz tone pushed at the mix rate reaches the device's file at the device
// rate, at its own pitch, once the start-up fill is queued.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "runtime/sound/audio.h"
#include "tests/host/host_test_files.h"
#include "tests/support/spectrum.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMixRate = 223721;

TEST(AudioDisk, ToneReachesTheDeviceFileAtTheDeviceRate) {
  ASSERT_STREQ(getenv("SDL_AUDIODRIVER"), "disk");
  // The device's file goes into the test's own user folder when CTest gives
  // it one, not into the build tree.
  if (const char* user = getenv("GENESIS_USER_DIR"); user && user[0])
    setenv("SDL_DISKAUDIOFILE", (std::string(user) + "/audio_disk_test.raw").c_str(), 1);
  const char* file = getenv("SDL_DISKAUDIOFILE");
  ASSERT_NE(file, nullptr);
  std::error_code ec;
  std::filesystem::remove(file, ec);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  audio_set_output_rate(48000);
  audio_set_master_volume(100);
  audio_set_psg_vol_div(1);
  ASSERT_EQ(audio_init(kMixRate), 0);

  // 14 console frames of a 1 kHz tone (233 ms, past the 200 ms start).
  const double tone_hz = 1000.0, amplitude = 8000.0;
  std::vector<int16_t> psg(3732);
  size_t t = 0;
  for (int frame = 0; frame < 14; ++frame) {
    for (int16_t& s : psg) s = int16_t(std::lround(amplitude * std::sin(2 * kPi * tone_hz * double(t++) / kMixRate)));
    audio_flush(uint32_t(frame), 1, nullptr, 0, psg.data(), psg.size());
  }
  // The driver writes in real time: wait for 0.6 s of output.
  const uintmax_t want = 48000 * 4 * 6 / 10;
  for (int i = 0; i < 1500 && std::filesystem::file_size(file, ec) < want; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  audio_close();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);

  const std::string bytes = read_file(file);
  ASSERT_GE(bytes.size(), want);
  std::vector<int16_t> out(bytes.size() / 2);
  memcpy(out.data(), bytes.data(), out.size() * 2);
  size_t start = 0;  // silence until the bridge starts
  while (start < out.size() / 2 && out[2 * start] == 0) ++start;
  const size_t from = start + 500, count = 8192;  // past the 3 ms fade-in, inside the queued 233 ms
  ASSERT_LE(2 * (from + count), out.size()) << "playback started at frame " << start;
  const SpectrumResult left = spectrum_analyse(out.data() + 2 * from, count, 48000.0, 2, 0);
  const SpectrumResult right = spectrum_analyse(out.data() + 2 * from, count, 48000.0, 2, 1);
  // The fill controller speeds playback up by at most 0.5 % while the queue
  // is above its 50 ms target.
  EXPECT_NEAR(left.peak_hz, tone_hz, tone_hz * 6e-3);
  EXPECT_NEAR(right.peak_hz, tone_hz, tone_hz * 6e-3);
  EXPECT_NEAR(left.peak_amplitude, amplitude, amplitude * 0.02);
  EXPECT_LT(left.thd, 0.01);
}

}  // namespace
