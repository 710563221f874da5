// Shadow verifier: envelopes and records, the window's level, flatness and
// lagged correlation, the calibration step, pass and fail with strikes.
//
// Sections: set-up; window statistics; outcomes; calibration; judging.
#include "runtime/sound/audio_shadow.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kEnvelopeRate = 0.0075f;  // one-pole follower of |x|, about 2.5 ms at 53 kHz
constexpr double kQuietLevel = 0.002;     // a window below this native level is not judged
constexpr double kFlatVariance = 1e-10;   // native envelope variance at or below: a steady tone
constexpr double kSideVariance = 1e-12;   // a side with less variance has no correlation
constexpr uint32_t kLagFirst = 56;        // records 56-1,023 are compared ...
constexpr uint32_t kLags = 29;            // ... against the enhanced ones 0-28 steps of two earlier
constexpr double kCalibrateCorrelation = 0.7;
constexpr double kPassCorrelation = 0.5;
constexpr double kRatioLow = 0.55, kRatioHigh = 1.6;

}  // namespace

// ---- set-up ------------------------------------------------------------------

void shadow_verifier_init(ShadowVerifier* vf) {
  std::memset(vf, 0, sizeof *vf);
  vf->gain = 1.0f;
  vf->required = 1;
}

namespace {

// ---- window statistics -------------------------------------------------------

double mean(const float (*records)[2], uint32_t from, uint32_t count, int side) {
  double s = 0;
  for (uint32_t i = 0; i < count; ++i) s += records[from + i][side];
  return s / count;
}

// Pearson correlation of native records from a with enhanced records from b,
// count pairs of one side; false when either side's variance is too small.
bool pearson(const ShadowVerifier& vf, uint32_t a, uint32_t b, uint32_t count, int side, double* r) {
  const double ma = mean(vf.native_records, a, count, side), mb = mean(vf.enhanced_records, b, count, side);
  double saa = 0, sbb = 0, sab = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const double da = vf.native_records[a + i][side] - ma, db = vf.enhanced_records[b + i][side] - mb;
    saa += da * da;
    sbb += db * db;
    sab += da * db;
  }
  if (!(saa / count > kSideVariance) || !(sbb / count > kSideVariance)) return false;
  *r = sab / std::sqrt(saa * sbb);
  return true;
}

// The best mean correlation over the lags; false when no lag had a usable side.
bool best_correlation(const ShadowVerifier& vf, double* best) {
  const uint32_t count = SHADOW_WINDOW_RECORDS - kLagFirst;
  bool any = false;
  for (uint32_t lag = 0; lag < kLags; ++lag) {
    double sum = 0;
    int sides = 0;
    for (int side = 0; side < 2; ++side) {
      double r;
      if (pearson(vf, kLagFirst, kLagFirst - 2 * lag, count, side, &r)) {
        sum += r;
        ++sides;
      }
    }
    if (!sides) continue;
    const double score = sum / sides;
    if (!any || score > *best) *best = score;
    any = true;
  }
  return any;
}

// ---- outcomes ----------------------------------------------------------------

int pass(ShadowVerifier* vf) {
  if (vf->active) {
    if (vf->strikes > 0) vf->strikes -= 1;
  } else if (++vf->passed >= vf->required) {
    vf->active = 1;
    vf->strikes = 0;
  }
  vf->last_bad = 0;
  return SHADOW_PASS;
}

// kind 0: level ratio out of range; 1: the envelopes do not follow each other.
int fail(ShadowVerifier* vf, uint8_t kind) {
  vf->last_bad = kind;
  if (!vf->active) {
    vf->passed = 0;
    return SHADOW_FAIL;
  }
  if (++vf->strikes <= 2) return SHADOW_FAIL;
  std::snprintf(vf->message, sizeof vf->message,
                "shadow/canon correlation %.2f, level ratio %.2f (driver variant or unsupported feature)",
                double(vf->last_correlation), double(vf->last_ratio));
  vf->required = vf->required * 2 < SHADOW_REQUIRED_MAX ? vf->required * 2 : SHADOW_REQUIRED_MAX;
  vf->active = 0;
  vf->passed = 0;
  vf->strikes = 0;
  vf->degradations += 1;
  return SHADOW_FAIL;
}

inline bool in_range(double h) { return h >= kRatioLow && h <= kRatioHigh; }

// ---- calibration -------------------------------------------------------------

// Brings the enhanced level to the native one: a ratio near 1 passes; three
// ratios within 10 % of their mean set the gain; after six recorded ratios
// the plain range decides.
int calibrate(ShadowVerifier* vf, double h) {
  if (h >= 0.85 && h <= 1.15) return pass(vf);
  if (h > 5.0 || h < 0.2) return fail(vf, 0);
  if (vf->history_count >= 6) return (h > 1.15 ? h <= kRatioHigh : h >= kRatioLow) ? pass(vf) : fail(vf, 0);
  vf->ratio_history[vf->history_count % 3] = float(h);
  vf->history_count += 1;
  if (vf->history_count >= 3) {
    const double u = (double(vf->ratio_history[0]) + vf->ratio_history[1] + vf->ratio_history[2]) / 3.0;
    auto near = [u](float x) { return std::fabs(x / u - 1.0) < 0.1; };
    if (near(vf->ratio_history[2]) && near(vf->ratio_history[0]) && near(vf->ratio_history[1])) {
      double g = vf->gain / u;
      vf->gain = float(g < 0.25 ? 0.25 : g > 4.0 ? 4.0 : g);
      vf->calibrated = 1;
      vf->strikes = 0;
    }
  }
  return SHADOW_NO_DECISION;
}

// ---- judging -----------------------------------------------------------------

int judge_window(ShadowVerifier* vf) {
  const uint32_t n = SHADOW_WINDOW_RECORDS;
  const double nl = mean(vf->native_records, 0, n, 0), nr = mean(vf->native_records, 0, n, 1);
  const double g = (nl + nr) / 2;
  if (!(g >= kQuietLevel)) return SHADOW_NO_DECISION;
  const double h = ((mean(vf->enhanced_records, 0, n, 0) + mean(vf->enhanced_records, 0, n, 1)) / 2) / g;

  double v = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const double dl = vf->native_records[i][0] - nl, dr = vf->native_records[i][1] - nr;
    v += dl * dl + dr * dr;
  }
  v /= n;
  vf->last_ratio = float(h);
  if (v <= kFlatVariance) {  // a steady tone: the level alone decides
    vf->last_correlation = 1.0f;
    if (!vf->calibrated) return calibrate(vf, h);
    return in_range(h) ? pass(vf) : fail(vf, 0);
  }

  double m = 0;
  if (!best_correlation(*vf, &m)) {
    vf->last_correlation = 0.0f;
    return fail(vf, in_range(h) ? 1 : 0);
  }
  vf->last_correlation = float(m);
  if (!vf->calibrated && m >= kCalibrateCorrelation) return calibrate(vf, h);
  if (!in_range(h)) return fail(vf, 0);
  return m >= kPassCorrelation ? pass(vf) : fail(vf, 1);
}

}  // namespace

int shadow_verifier_judge(ShadowVerifier* vf, float native_left, float native_right, float enhanced_left,
                          float enhanced_right) {
  const float x[4] = {native_left, native_right, enhanced_left, enhanced_right};
  for (int i = 0; i < 4; ++i) vf->envelope[i] += (std::fabs(x[i]) - vf->envelope[i]) * kEnvelopeRate;
  if (++vf->step_count < SHADOW_RECORD_STEP) return SHADOW_NO_DECISION;
  vf->step_count = 0;
  const uint32_t r = vf->record_count++;
  vf->native_records[r][0] = vf->envelope[0];
  vf->native_records[r][1] = vf->envelope[1];
  vf->enhanced_records[r][0] = vf->envelope[2];
  vf->enhanced_records[r][1] = vf->envelope[3];
  if (vf->record_count < SHADOW_WINDOW_RECORDS) return SHADOW_NO_DECISION;
  vf->record_count = 0;
  return judge_window(vf);
}
