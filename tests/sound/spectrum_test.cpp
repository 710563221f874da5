// The tests' spectrum routine on synthetic blocks whose answers are known: a
// pure tone, a tone with one harmonic at a set level, a band-limited square
// wave, a tone between FFT bins, i16 samples read from an interleaved block,
// and a weaker tone found in its own band beside a stronger one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/spectrum.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Case {
  const char* name;
  double rate, f0, amplitude;
  std::vector<double> harmonics;  // relative amplitude of harmonic 2, 3, ...
  // Root of the summed squares of the harmonics, relative to the fundamental: one harmonic at 0.01
  // gives 0.01.
  double thd;
};

TEST(Spectrum, SyntheticBlocks) {
  const Case cases[] = {
      {"pure", 48000.0, 1000.0, 0.5, {}, 0.0},
      {"second harmonic at 1 %", 48000.0, 440.0, 1.0, {0.01}, 0.01},
      {"band-limited square", 223721.0, 1746.9, 8000.0, {0, 1 / 3.0, 0, 1 / 5.0, 0, 1 / 7.0, 0, 1 / 9.0},
       std::sqrt(1 / 9.0 + 1 / 25.0 + 1 / 49.0 + 1 / 81.0)},
      {"between bins", 44100.0, 1234.567, 2.0, {}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t n = 20000;
    std::vector<double> x(n);
    // A sine of amplitude A has a mean square of A²/2, and sines at different frequencies add in
    // mean square. Amplitude 0.5 alone gives 0.125, an rms near 0.354.
    double power = c.amplitude * c.amplitude / 2;
    for (size_t h = 0; h < c.harmonics.size(); ++h) power += std::pow(c.amplitude * c.harmonics[h], 2) / 2;
    for (size_t i = 0; i < n; ++i) {
      const double t = double(i) / c.rate;
      x[i] = c.amplitude * std::sin(2 * kPi * c.f0 * t);
      // Index h stands for harmonic h + 2, so the zeros in the square wave's list hold the even
      // places and 1/3 at index 1 lands on harmonic 3.
      for (size_t h = 0; h < c.harmonics.size(); ++h)
        x[i] += c.amplitude * c.harmonics[h] * std::sin(2 * kPi * c.f0 * double(h + 2) * t + 0.3);
    }
    SpectrumResult r = spectrum_analyse(x.data(), n, c.rate);
    // Far finer than a bin: 44,100 / 20,000 is 2.205 Hz, which puts 1,234.567 Hz at bin 559.89,
    // while the tolerance there is about 0.012 Hz. Taking the nearest bin would fail.
    EXPECT_NEAR(r.peak_hz, c.f0, c.f0 * 1e-5);
    EXPECT_NEAR(r.peak_amplitude, c.amplitude, c.amplitude * 1e-3);
    EXPECT_NEAR(r.rms, std::sqrt(power), std::sqrt(power) * 2e-3);
    // The fixed 1e-4 is needed where the expected distortion is 0 and a relative tolerance would
    // vanish.
    EXPECT_NEAR(r.thd, c.thd, 1e-4 + c.thd * 1e-3);
  }
}

TEST(Spectrum, StrideAndOffsetPickOneChannel) {
  const size_t frames = 8192;
  std::vector<int16_t> stereo(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    stereo[2 * i] = int16_t(std::lround(10000 * std::sin(2 * kPi * 500.0 * double(i) / 48000.0)));
    stereo[2 * i + 1] = int16_t(std::lround(3000 * std::sin(2 * kPi * 3000.0 * double(i) / 48000.0)));
  }
  SpectrumResult left = spectrum_analyse(stereo.data(), frames, 48000.0, 2, 0);
  SpectrumResult right = spectrum_analyse(stereo.data(), frames, 48000.0, 2, 1);
  EXPECT_NEAR(left.peak_hz, 500.0, 0.01);
  EXPECT_NEAR(right.peak_hz, 3000.0, 0.01);
  EXPECT_NEAR(right.peak_amplitude, 3000.0, 3.0);
  EXPECT_LT(left.thd, 1e-4);  // i16 rounding only
}

TEST(Spectrum, BandFindsTheWeakerTone) {
  const size_t n = 30000;
  std::vector<double> x(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / 223721.0;
    x[i] = 5000 * std::sin(2 * kPi * 999.7 * t) + 300 * std::sin(2 * kPi * 440.4 * t + 1.0);
  }
  EXPECT_NEAR(spectrum_analyse(x.data(), n, 223721.0).peak_hz, 999.7, 0.01);
  const SpectrumResult weak = spectrum_analyse_band(x.data(), n, 223721.0, 400.0, 480.0);
  EXPECT_NEAR(weak.peak_hz, 440.4, 0.01);
  EXPECT_NEAR(weak.peak_amplitude, 300.0, 1.0);
  // The bounds are swapped, so no frequency lies between them and the peak stays 0.
  EXPECT_EQ(spectrum_analyse_band(x.data(), n, 223721.0, 480.0, 400.0).peak_hz, 0.0) << "an empty band";
}

TEST(Spectrum, ShortBlockGivesZeros) {
  // The other twelve values are 0, but the rms of these samples would be near 0.97, so a result of
  // 0 comes from the block's length and not from silence.
  const double x[15] = {1, 2, 3};
  SpectrumResult r = spectrum_analyse(x, 15, 48000.0);
  EXPECT_EQ(r.peak_hz, 0.0);
  EXPECT_EQ(r.rms, 0.0);
}

}  // namespace
