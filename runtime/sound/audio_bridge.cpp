// Rate-adapting audio bridge: the f32 ring, the polyphase windowed-sinc
// filter bank, the fill controller, and the pull with its start-up, underrun
// fade and pitch-period concealment.
//
// Sections: set-up; push; interpolation; concealment; pull.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/sound/audio_internal.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxFrames = 9007199254740992.0;  // 2^53: positions stay exact in f64

// Slot of absolute frame i; a negative index reads frame 0. Positions stay
// below 2^53, so the quotient in f64 is off by at most one (cheaper than an
// integer division on the audio thread).
inline int64_t slot_of(const RabBridge* b, int64_t i) {
  if (i <= 0) return 0;
  const int64_t cap = b->capacity;
  int64_t r = i - cap * int64_t(double(i) / double(cap));
  if (r < 0) r += cap;
  if (r >= cap) r -= cap;
  return r;
}

// One phase of the bank: a Blackman-windowed sinc with cutoff h (of the input
// Nyquist band) centred `frac` past tap half - 1, scaled to unity gain.
void build_phase(float* c, int32_t taps, int32_t half, double frac, double h) {
  double sum = 0.0;
  for (int32_t t = 0; t < taps; ++t) {
    const double d = double(t + 1 - half) - frac;
    const double u = d / half;
    const double w = (u > -1.0 && u < 1.0) ? 0.42 - 0.5 * std::cos(kPi * (u + 1)) + 0.08 * std::cos(2 * kPi * (u + 1))
                                           : 0.0;
    const double x = kPi * d * h;
    const double s = std::fabs(d * h) < 1e-9 ? h : std::sin(x) / x * h;
    c[t] = float(w * s);
    sum += c[t];
  }
  if (sum > 1e-12) {
    const float scale = float(1.0 / sum);
    for (int32_t t = 0; t < taps; ++t) c[t] *= scale;
  }
}

}  // namespace

// ---- set-up ------------------------------------------------------------------

void rab_config_defaults(RabConfig* out) {
  if (!out) return;
  out->channels = 2;
  out->input_rate = 48000.0;
  out->output_rate = 48000.0;
  out->taps = 32;
  out->phases = 512;
  out->target_ms = 50.0;
  out->limit_ms = 150.0;
  out->gain = 0.02;
  out->max_correction = 0.005;
  out->smoothing_ms = 75.0;
  out->slew = 0.75;
  out->deadband_ms = 1.0;
  out->preroll_ms = 0.0;
  out->conceal = 1;
  out->conceal_window_ms = 5.0;
  out->conceal_search_ms = 25.0;
  out->crossfade_ms = 4.0;
}

int rab_init(RabBridge* b, const RabConfig* cfg) {
  if (!b || !cfg) return 1;
  if (cfg->channels != 1 && cfg->channels != 2) return 2;
  if (cfg->taps < 4 || cfg->taps % 2 != 0) return 3;
  if (cfg->phases < 16) return 4;
  if (!(cfg->input_rate > 0.0) || !(cfg->output_rate > 0.0)) return 5;

  // Sizes beyond the address space count as allocation failures.
  const double bank_bytes = double(cfg->phases) * double(cfg->taps) * sizeof(float);
  if (bank_bytes > double(PTRDIFF_MAX)) return 6;
  float* bank = static_cast<float*>(std::calloc(size_t(cfg->phases) * size_t(cfg->taps), sizeof(float)));
  if (!bank) return 6;

  double ms = cfg->target_ms + 40.0;
  if (cfg->limit_ms > ms) ms = cfg->limit_ms;
  if (cfg->preroll_ms + 40.0 > ms) ms = cfg->preroll_ms + 40.0;
  double frames = std::floor(ms * cfg->input_rate / 1000.0);
  if (!(frames >= 0.0)) frames = 0.0;
  float* ring = nullptr;
  if (frames + cfg->taps + 2 <= kMaxFrames &&
      (frames + cfg->taps + 2) * cfg->channels * sizeof(float) <= double(PTRDIFF_MAX))
    ring = static_cast<float*>(std::calloc(size_t(frames) + size_t(cfg->taps) + 2, cfg->channels * sizeof(float)));
  if (!ring) {
    std::free(bank);
    return 7;
  }

  std::memset(b, 0, sizeof *b);
  b->cfg = *cfg;
  b->half = cfg->taps / 2;
  b->bank = bank;
  b->ring = ring;
  b->capacity = int64_t(frames) + cfg->taps + 2;
  const double h = cfg->input_rate > cfg->output_rate ? 0.92 * cfg->output_rate / cfg->input_rate : 0.92;
  for (int32_t p = 0; p < cfg->phases; ++p)
    build_phase(bank + size_t(p) * size_t(cfg->taps), cfg->taps, b->half, double(p) / cfg->phases, h);
  rab_reset(b);
  return 0;
}

void rab_reset(RabBridge* b) {
  if (!b) return;
  if (b->ring) std::memset(b->ring, 0, size_t(b->capacity) * size_t(b->cfg.channels) * sizeof(float));
  b->write_pos = 0;
  b->read_pos = double(b->half - 1);
  b->step = b->cfg.input_rate / b->cfg.output_rate;
  b->smoothed_error = 0.0;
  b->correction = 0.0;
  b->gain = 0.0;
  b->started = 0;
  b->start_threshold_ms = b->cfg.preroll_ms > b->cfg.target_ms ? b->cfg.preroll_ms : b->cfg.target_ms;
  b->last[0] = b->last[1] = 0.0f;
  b->conceal_active = 0;
  b->conceal_start = b->conceal_period = b->conceal_pos = 0.0;
  std::memset(&b->stats, 0, sizeof b->stats);
}

void rab_free(RabBridge* b) {
  if (!b) return;
  std::free(b->bank);
  std::free(b->ring);
  b->bank = nullptr;
  b->ring = nullptr;
}

double rab_fill_ms(const RabBridge* b) {
  if (!b) return 0.0;
  const double unread = double(b->write_pos) - b->read_pos;
  return (unread > 0.0 ? unread : 0.0) * 1000.0 / b->cfg.input_rate;
}

void rab_get_stats(const RabBridge* b, RabStats* out) {
  if (b && out) *out = b->stats;
}

// ---- push ----------------------------------------------------------------------

void rab_push(RabBridge* b, const int16_t* frames, int count) {
  if (!b || !frames || count <= 0) return;
  const int ch = b->cfg.channels;
  const double full = double(b->capacity - 1);
  int64_t slot = int64_t(b->write_pos % uint64_t(b->capacity));
  for (int i = 0; i < count; ++i) {
    if (double(b->write_pos) - b->read_pos >= full) {  // drop the oldest frame
      b->read_pos += 1.0;
      ++b->stats.overflow_frames;
    }
    float* dst = b->ring + slot * ch;
    for (int c = 0; c < ch; ++c) dst[c] = float(frames[i * ch + c]) * (1.0f / 32768.0f);
    ++b->write_pos;
    if (++slot == b->capacity) slot = 0;
  }
  b->stats.frames_pushed += uint64_t(count);
}

int rab_try_push_prepared(RabBridge* b, const float* frames, int count) {
  if (!b || !frames || count < 0) return 0;
  const int64_t cap = b->capacity;
  if (cap < count || cap < 2 || double(cap) > kMaxFrames) return 0;
  if (double(b->write_pos) + count > kMaxFrames) return 0;
  if (!(double(cap - 1) > double(b->write_pos) + count - 1 - b->read_pos)) return 0;
  const size_t ch = size_t(b->cfg.channels);
  const int64_t slot = int64_t(b->write_pos % uint64_t(cap));
  const int64_t first = count < cap - slot ? count : cap - slot;
  std::memcpy(b->ring + slot * int64_t(ch), frames, size_t(first) * ch * sizeof(float));
  std::memcpy(b->ring, frames + first * int64_t(ch), size_t(count - first) * ch * sizeof(float));
  b->write_pos += uint64_t(count);
  b->stats.frames_pushed += uint64_t(count);
  return 1;
}

// ---- interpolation ---------------------------------------------------------------

namespace {

// The filtered value at position x into out[channel]: taps frames from
// floor(x) - half + 1 weighted by the phase of x's fraction.
void interpolate(const RabBridge* b, double x, float out[2]) {
  const int32_t taps = b->cfg.taps, phases = b->cfg.phases;
  const int ch = b->cfg.channels;
  const double a = std::floor(x);
  int32_t phase = int32_t((x - a) * phases);
  if (phase > phases - 1) phase = phases - 1;
  if (phase < 0) phase = 0;
  const float* c = b->bank + size_t(phase) * size_t(taps);
  const int64_t first = int64_t(a) - b->half + 1;
  float l = 0.0f, r = 0.0f;
  const int64_t s0 = first >= 0 ? slot_of(b, first) : -1;
  if (s0 >= 0 && s0 + taps <= b->capacity) {
    // Independent partial sums keep the adds out of one long chain (and let
    // the four stereo lanes go as one vector).
    const float* src = b->ring + s0 * ch;
    if (ch == 2) {
      float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
      for (int32_t t = 0; t < taps; t += 2) {  // taps is even
        const float* f = src + 2 * t;
        a0 += f[0] * c[t];
        a1 += f[1] * c[t];
        a2 += f[2] * c[t + 1];
        a3 += f[3] * c[t + 1];
      }
      l = a0 + a2;
      r = a1 + a3;
    } else {
      float a0 = 0.0f, a1 = 0.0f;
      for (int32_t t = 0; t < taps; t += 2) {
        a0 += src[t] * c[t];
        a1 += src[t + 1] * c[t + 1];
      }
      l = a0 + a1;
    }
  } else {  // across the ring's end, or before frame 0
    for (int32_t t = 0; t < taps; ++t) {
      const float* src = b->ring + slot_of(b, first + t) * ch;
      l += src[0] * c[t];
      if (ch == 2) r += src[1] * c[t];
    }
  }
  out[0] = l;
  out[1] = ch == 2 ? r : 0.0f;
}

// ---- concealment -----------------------------------------------------------------

// Normalised correlation of channel 0 between the window ending at frame h and
// the one `lag` frames earlier, over m frames taken every `stride`.
double match(const RabBridge* b, int64_t h, int64_t lag, int64_t m, int64_t stride) {
  const int ch = b->cfg.channels;
  const int64_t cap = b->capacity;
  const int64_t back = stride % cap;
  int64_t sa = slot_of(b, h), sb = slot_of(b, h - lag);
  double ab = 0.0, aa = 0.0, bb = 0.0;
  for (int64_t s = 0; s < m; s += stride) {
    const double x = b->ring[sa * ch], y = b->ring[sb * ch];
    ab += x * y;
    aa += x * x;
    bb += y * y;
    sa = sa >= back ? sa - back : sa - back + cap;
    sb = sb >= back ? sb - back : sb - back + cap;
  }
  return ab / (std::sqrt(aa * bb) + 1e-9);
}

// Chooses the loop: the period K in [window, search] whose window best matches
// the newest window, by a coarse pass every ceil(input / 24,000) frames and a
// fine pass around its best.
void start_concealment(RabBridge* b) {
  const RabConfig& c = b->cfg;
  const int64_t half = b->half;
  const int64_t written = int64_t(b->write_pos);
  int64_t m = int64_t(std::trunc(c.conceal_window_ms * c.input_rate / 1000.0));
  if (m < 1) m = 1;
  int64_t q = int64_t(std::trunc(c.conceal_search_ms * c.input_rate / 1000.0));
  if (q < m) q = m;
  int64_t h = written - half - 1;  // newest frame with the filter's lookahead
  if (!(h > half + 1)) h = half + 2;
  int64_t e = written - b->capacity + half + 2;  // oldest frame not yet overwritten
  if (e < half) e = half;
  if (h - m - q < e) q = h - m - e > m ? h - m - e : m;

  int64_t best = m;
  if (!(q == m && h - 2 * m < e)) {
    const int64_t p = std::max<int64_t>(1, int64_t(std::ceil(c.input_rate / 24000.0)));
    double best_score = -1e30;
    for (int64_t u = m; u <= q; u += p) {
      const double score = match(b, h, u, m, p);
      if (score > best_score) {
        best_score = score;
        best = u;
      }
    }
    const int64_t from = best - p > m ? best - p : m;
    const int64_t to = best + p < q ? best + p : q;
    for (int64_t k = from; k <= to; ++k) {
      const double score = match(b, h, k, m, 1);
      if (score > best_score) {
        best_score = score;
        best = k;
      }
    }
  }
  b->conceal_period = double(best);
  b->conceal_start = double(h - best > half ? h - best : half);
  b->conceal_pos = b->conceal_start;
  ++b->stats.conceal_events;
  b->conceal_active = 1;
}

// One concealed frame: the loop read at its position, cross-faded into the
// frames one period earlier over the last C frames before each wrap.
void conceal_frame(RabBridge* b, float s[2]) {
  const RabConfig& c = b->cfg;
  const double j = b->conceal_start, k = b->conceal_period;
  double fade = c.crossfade_ms * c.input_rate / 1000.0;
  if (fade < 1.0) fade = 1.0;
  interpolate(b, b->conceal_pos, s);
  if (b->conceal_pos > j + k - fade && k > fade) {
    float other[2];
    interpolate(b, b->conceal_pos - k, other);
    double f = (b->conceal_pos - (j + k - fade)) / fade;
    if (f > 1.0) f = 1.0;
    for (int ch = 0; ch < 2; ++ch) s[ch] = float(s[ch] * (1.0 - f) + other[ch] * f);
  }
  b->conceal_pos += b->step;
  if (b->conceal_pos >= j + k) b->conceal_pos -= k;
}

inline int16_t to_i16(double v) {
  if (v > 32767.0) v = 32767.0;
  if (v < -32768.0) v = -32768.0;
  return int16_t(std::nearbyint(v));  // ties to even
}

}  // namespace

// ---- pull --------------------------------------------------------------------------

int rab_pull(RabBridge* b, int16_t* out, int frames) {
  if (!b || (frames > 0 && !out)) return 0;
  const RabConfig& c = b->cfg;

  // Once per call: fill, start-up, controller, step, concealment exit.
  const double unread = double(b->write_pos) - b->read_pos;
  const double fill = (unread > 0.0 ? unread : 0.0) * 1000.0 / c.input_rate;
  b->stats.fill_ms = fill;
  if (!b->started && fill >= b->start_threshold_ms) b->started = 1;
  const double error =
      (fill > c.target_ms - c.deadband_ms && fill < c.target_ms + c.deadband_ms) ? 0.0 : (fill - c.target_ms) / c.target_ms;
  b->smoothed_error += 12.0 / (c.smoothing_ms + 12.0) * (error - b->smoothed_error);
  double desired = c.gain * b->smoothed_error;
  if (desired > c.max_correction) desired = c.max_correction;
  if (desired < -c.max_correction) desired = -c.max_correction;
  const double slew = c.slew / 100.0 * 0.012;
  if (desired > b->correction + slew)
    b->correction += slew;
  else if (desired < b->correction - slew)
    b->correction -= slew;
  else
    b->correction = desired;
  b->stats.correction = b->correction;
  b->step = c.input_rate / c.output_rate * (1.0 + b->correction);
  if (b->conceal_active && !(c.target_ms * c.input_rate / 1000.0 > unread)) b->conceal_active = 0;
  if (frames <= 0) return frames;

  const int ch = c.channels;
  const double gain_step = 1.0 / (c.output_rate * 0.003);  // a 3 ms fade
  const uint64_t conceal_needs = uint64_t(2 * b->half + 4);
  for (int i = 0; i < frames; ++i) {
    float s[2] = {b->last[0], b->last[1]};
    double goal = 0.0;
    if (b->started) {
      const int64_t a = int64_t(std::floor(b->read_pos));
      const int64_t written = int64_t(b->write_pos);
      if (!b->conceal_active && a + b->half < written && a - b->half >= -1) {
        interpolate(b, b->read_pos, s);
        b->read_pos += b->step;
        goal = 1.0;
      } else if (!c.conceal || b->write_pos < conceal_needs) {
        if (a + b->half >= written) ++b->stats.underrun_frames;
      } else {
        if (!b->conceal_active) start_concealment(b);
        conceal_frame(b, s);
        ++b->stats.concealed_frames;
        goal = 1.0;
      }
      if (goal == 1.0) {
        b->last[0] = s[0];
        b->last[1] = s[1];
      }
    }
    // The gain walks toward the goal and stops there (rounding of the steps
    // must not leave it one frame short).
    if (std::fabs(goal - b->gain) <= gain_step * (1.0 + 1e-9))
      b->gain = goal;
    else
      b->gain += goal > b->gain ? gain_step : -gain_step;
    for (int k = 0; k < ch; ++k) out[i * ch + k] = to_i16(double(s[k]) * b->gain * 32768.0);
  }
  b->stats.frames_pulled += uint64_t(frames);
  return frames;
}
