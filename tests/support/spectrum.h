// Spectrum of one block of samples, for the sound tests: the frequency and
// amplitude of the strongest component, the RMS level and the total harmonic
// distortion.
//
//   SpectrumResult r = spectrum_analyse(mono, n, 223721.0);
//   SpectrumResult l = spectrum_analyse(stereo, frames, 48000.0, 2, 0);  // left of interleaved
//   SpectrumResult b = spectrum_analyse_band(mono, n, 223721.0, 400.0, 480.0);  // strongest in a band
//
// The block (mean removed) gets a 4-term Blackman-Harris window and a radix-2
// FFT zero-padded to at least twice its length; the strongest bin above DC
// (within the band, for spectrum_analyse_band) is then refined by a fine scan of the windowed spectrum between its neighbours.
// THD is sqrt(sum of the powers of harmonics 2..10 below Nyquist) over the
// fundamental's, each taken as the power of the bins within 5 window bins of
// the harmonic's frequency. Blocks of fewer than 16 samples give all zeros.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

struct SpectrumResult {
  double peak_hz;         // strongest component above DC
  double peak_amplitude;  // its amplitude, in the samples' unit
  double rms;             // of the block as given (DC included)
  double thd;             // ratio: 0.01 is 1 %
};

namespace spectrum_detail {

constexpr double kPi = 3.14159265358979323846;

inline void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double ang = -2.0 * kPi / double(len);
    for (size_t i = 0; i < n; i += len) {
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> w(std::cos(ang * double(k)), std::sin(ang * double(k)));
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// |sum x[i] e^(-j 2 pi f i / rate)| of the windowed block.
inline double dtft_magnitude(const std::vector<double>& xw, double f, double rate) {
  const double w = -2.0 * kPi * f / rate;
  const std::complex<double> turn(std::cos(w), std::sin(w));
  std::complex<double> phasor(1.0, 0.0), acc(0.0, 0.0);
  for (size_t i = 0; i < xw.size(); ++i) {
    acc += xw[i] * phasor;
    phasor *= turn;
  }
  return std::abs(acc);
}

template <typename T>
SpectrumResult analyse(const T* samples, size_t count, double rate, size_t stride, size_t offset, double lo_hz,
                       double hi_hz);

}  // namespace spectrum_detail

// count samples, taken at samples[offset + i * stride]; rate in Hz.
template <typename T>
SpectrumResult spectrum_analyse(const T* samples, size_t count, double rate, size_t stride = 1,
                                size_t offset = 0) {
  return spectrum_detail::analyse(samples, count, rate, stride, offset, 0.0, rate);
}

// The same with the strongest component sought between lo_hz and hi_hz only.
template <typename T>
SpectrumResult spectrum_analyse_band(const T* samples, size_t count, double rate, double lo_hz, double hi_hz,
                                     size_t stride = 1, size_t offset = 0) {
  return spectrum_detail::analyse(samples, count, rate, stride, offset, lo_hz, hi_hz);
}

template <typename T>
SpectrumResult spectrum_detail::analyse(const T* samples, size_t count, double rate, size_t stride, size_t offset,
                                        double lo_hz, double hi_hz) {
  SpectrumResult r{0.0, 0.0, 0.0, 0.0};
  if (!samples || count < 16 || stride == 0) return r;
  std::vector<double> x(count);
  double sum = 0.0, sum_sq = 0.0;
  for (size_t i = 0; i < count; ++i) {
    x[i] = double(samples[offset + i * stride]);
    sum += x[i];
    sum_sq += x[i] * x[i];
  }
  r.rms = std::sqrt(sum_sq / double(count));
  const double mean = sum / double(count);

  double wsum = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double t = 2.0 * kPi * double(i) / double(count);
    const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    x[i] = (x[i] - mean) * w;
    wsum += w;
  }
  size_t n = 1;
  while (n < 2 * count) n <<= 1;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < count; ++i) a[i] = x[i];
  fft(a);

  const double pad = double(n) / double(count);   // FFT bins per window bin
  const size_t lobe = size_t(std::ceil(5.0 * pad));  // beyond the window's main lobe (4 bins)
  const size_t half = n / 2;
  std::vector<double> power(half + 1);
  for (size_t k = 0; k <= half; ++k) power[k] = std::norm(a[k]);
  const double bin_hz = rate / double(n);
  const size_t first = std::max(lobe, size_t(std::ceil(lo_hz / bin_hz)));
  const size_t last = std::min(half - 1, size_t(hi_hz / bin_hz));
  if (first > last) return r;
  size_t peak = first;
  for (size_t k = first + 1; k <= last; ++k)
    if (power[k] > power[peak]) peak = k;

  // Golden-section scan of the continuous spectrum between the neighbour bins.
  double lo = (double(peak) - 1.0) * bin_hz, hi = (double(peak) + 1.0) * bin_hz;
  const double g = 0.5 * (std::sqrt(5.0) - 1.0);
  double c = hi - g * (hi - lo), d = lo + g * (hi - lo);
  double fc = dtft_magnitude(x, c, rate), fd = dtft_magnitude(x, d, rate);
  for (int it = 0; it < 40; ++it) {
    if (fc > fd) {
      hi = d, d = c, fd = fc;
      c = hi - g * (hi - lo);
      fc = dtft_magnitude(x, c, rate);
    } else {
      lo = c, c = d, fc = fd;
      d = lo + g * (hi - lo);
      fd = dtft_magnitude(x, d, rate);
    }
  }
  r.peak_hz = 0.5 * (lo + hi);
  r.peak_amplitude = 2.0 * dtft_magnitude(x, r.peak_hz, rate) / wsum;

  auto band_power = [&](double f) {
    const double centre = f / bin_hz;
    const size_t from = centre > double(lobe) ? size_t(centre - double(lobe)) : 0;
    const size_t to = std::min(half, size_t(centre + double(lobe)));
    double p = 0.0;
    for (size_t k = from; k <= to; ++k) p += power[k];
    return p;
  };
  const double fundamental = band_power(r.peak_hz);
  double harmonics = 0.0;
  for (int h = 2; h <= 10; ++h) {
    const double f = h * r.peak_hz;
    if (f / bin_hz + double(lobe) >= double(half)) break;
    harmonics += band_power(f);
  }
  r.thd = fundamental > 0.0 ? std::sqrt(harmonics / fundamental) : 0.0;
  return r;
}
