// A small rig for the FM chip tests: register writes by name, plain voices, and
// blocks of output with the level measures the tests compare.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/sound/fm/fm_chip.h"

namespace fmtest {

constexpr double kRate = 7670453.0 / 144.0;  // 53,267 Hz
constexpr uint8_t kSlot[4] = {0, 8, 4, 12};   // register offset of operators 1-4

struct Rig {
  fm::Chip chip;
  explicit Rig(fm::Variant v = fm::Variant::ym3438) : chip(v) {}

  void reg(int part, uint8_t a, uint8_t d) {
    chip.write(uint32_t(part * 2), a);
    chip.write(uint32_t(part * 2 + 1), d);
  }
  void op(int ch, int op, uint8_t base, uint8_t d) { reg(ch / 3, uint8_t(base + kSlot[op] + ch % 3), d); }
  void chan(int ch, uint8_t base, uint8_t d) { reg(ch / 3, uint8_t(base + ch % 3), d); }
  void freq(int ch, uint32_t fnum, uint32_t block) {
    chan(ch, 0xA4, uint8_t((block << 3) | (fnum >> 8)));
    chan(ch, 0xA0, uint8_t(fnum));
  }
  void key(int ch, uint8_t ops) { reg(0, 0x28, uint8_t((ops << 4) | (ch < 3 ? ch : ch + 1))); }

  // A plain voice: algorithm alg, operators in `audible` at TL 0 and the rest at
  // TL 127, MUL 1, AR 31, no decay, RR 15, both sides panned; not keyed.
  void voice(int ch, uint8_t alg, uint8_t audible, uint32_t fnum = 0x400, uint32_t block = 4) {
    for (int k = 0; k < 4; ++k) {
      op(ch, k, 0x30, 0x01);
      op(ch, k, 0x40, (audible >> k) & 1 ? 0 : 127);
      op(ch, k, 0x50, 0x1F);
      op(ch, k, 0x60, 0x00);
      op(ch, k, 0x70, 0x00);
      op(ch, k, 0x80, 0x0F);
      op(ch, k, 0x90, 0x00);
    }
    chan(ch, 0xB0, alg);
    chan(ch, 0xB4, 0xC0);
    freq(ch, fnum, block);
  }

  std::vector<fm::StereoSample> run(size_t n) {
    std::vector<fm::StereoSample> out(n);
    chip.generate(out.data(), n);
    return out;
  }
  // Left side of n samples, less the silent chip's level.
  std::vector<double> left(size_t n) {
    std::vector<fm::StereoSample> s = run(n);
    double silence = fm::Chip::scale(6 * chip.offset(0));
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = s[i].left - silence;
    return v;
  }
};

inline double rms(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x * x;
  return v.empty() ? 0.0 : std::sqrt(sum / double(v.size()));
}

inline double db(double ratio) { return 20.0 * std::log10(ratio); }

// Amplitude of the component at f (Hz) in v: a Hann-windowed projection.
inline double amplitude_at(const std::vector<double>& v, double f) {
  const double pi = 3.14159265358979323846;
  double re = 0, im = 0, wsum = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    double w = 0.5 - 0.5 * std::cos(2 * pi * double(i) / double(v.size()));
    double t = 2 * pi * f * double(i) / kRate;
    re += w * v[i] * std::cos(t);
    im += w * v[i] * std::sin(t);
    wsum += w;
  }
  return 2 * std::hypot(re, im) / wsum;
}

// Frequency (Hz) of the F-number and block at MUL 1, no detune.
inline double tone_hz(uint32_t fnum, uint32_t block) { return double((fnum << block) >> 1) * kRate / 1048576.0; }

// Largest |x| of each block of `block` samples.
inline std::vector<double> block_peaks(const std::vector<double>& v, size_t block) {
  std::vector<double> out;
  for (size_t i = 0; i + block <= v.size(); i += block) {
    double m = 0;
    for (size_t k = i; k < i + block; ++k) m = std::max(m, std::fabs(v[k]));
    out.push_back(m);
  }
  return out;
}

}  // namespace fmtest
