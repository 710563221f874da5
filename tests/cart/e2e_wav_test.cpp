// cart_run --wav: 300 frames of the cartridge's mixed sound in a WAV file (a
// process without an audio device), its header, and the two tones of game.s
// in the stream at their register formulas.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/host/host_test_files.h"
#include "tests/support/child_process.h"
#include "tests/support/spectrum.h"

namespace {

constexpr uint32_t kFrames = 300, kPsgPerFrame = 3732, kRate = 223721;

uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

TEST(CartWav, HoldsTheCartridgesTwoTones) {
  TempDir dir;
  const std::string wav = dir.file("cart.wav");
  const ChildResult r = run_child(VASK_CART_RUN, {"--frames", std::to_string(kFrames), "--wav", wav, "--png",
                                                  dir.file("cart.png"), "--quiet"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("[audio] WAV capture started: " + wav + "\n"), std::string::npos) << r.output;
  const uint32_t data = kFrames * kPsgPerFrame * 4;
  EXPECT_NE(r.output.find("[audio] WAV capture stopped: " + std::to_string(data) + " bytes\n"), std::string::npos)
      << r.output;
  EXPECT_EQ(list_folder(dir.path()).count("cart.wav"), 1u);

  const std::string bytes = read_file(wav);
  ASSERT_EQ(bytes.size(), 44u + data);
  EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
  EXPECT_EQ(le32(bytes, 4), data + 36);
  EXPECT_EQ(le32(bytes, 24), kRate);
  EXPECT_EQ(le32(bytes, 40), data);

  // One second from frame 100 on (the FM voice is keyed at start-up, PSG tone
  // 1 from the first vertical interrupt), left channel.
  std::vector<int16_t> frames(data / 2);
  memcpy(frames.data(), bytes.data() + 44, data);
  const size_t first = 100 * kPsgPerFrame, count = 60 * kPsgPerFrame;
  const int16_t* block = frames.data() + 2 * first;
  // A console frame's FM block (888.67 frames at 53,267 Hz) is stretched over
  // its 3,732 PSG samples, 3,732.42 ticks of console time (the PSG drops the
  // rest each frame): the FM tone comes out 1.1e-4 high, the PSG tone exact.
  const double fm_hz = 1230.0 * 32.0 * 53267.0 / 2097152.0;
  const double psg_hz = 3579545.0 / (32.0 * 0x0FE);
  const SpectrumResult fm = spectrum_analyse_band(block, count, double(kRate), 900.0, 1100.0, 2, 0);
  const SpectrumResult psg = spectrum_analyse_band(block, count, double(kRate), 400.0, 480.0, 2, 0);
  EXPECT_NEAR(fm.peak_hz, fm_hz, fm_hz * 3e-4);
  EXPECT_NEAR(psg.peak_hz, psg_hz, psg_hz * 1e-4);
  EXPECT_GT(fm.peak_amplitude, 2000.0);
  EXPECT_GT(psg.peak_amplitude, 600.0);  // divided by 8 in the mix
}

}  // namespace
