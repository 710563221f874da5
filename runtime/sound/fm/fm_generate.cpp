// FM chip per-sample path: the LFO, the envelope generator (one tick every
// three samples) with SSG-EG, the phase generators, the operator chains of the
// eight algorithms with operator-1 feedback, and the full mix.
//
// Sections: envelope; channels; clock and mix.
#include "runtime/sound/fm/fm_chip.h"
#include "runtime/sound/fm/fm_internal.h"

namespace fm {

// --- envelope ---------------------------------------------------------------

// SSG-EG (modes 8-15: bit 2 attack/inverted start, bit 1 alternate, bit 0
// hold): decay, sustain and release run four times faster and stop at $200.
// There a decaying cycle ends: alternate flips the inversion (hold sets it),
// a plain repeat restarts the phase counter, and unless holding the envelope
// attacks again; a hold whose output is not inverted goes silent. A release
// that reaches $200 goes silent.
inline void Chip::eg_step(Operator& o, uint32_t counter) const {
  const bool ssg = o.ssg & 8;
  if (ssg && o.att >= kSsgTop) {
    if (o.eg_phase == kDecay || o.eg_phase == kSustain) {
      const bool alternate = o.ssg & 2, hold = o.ssg & 1;
      if (alternate) o.ssg_inv = hold ? 1 : o.ssg_inv ^ 1;
      if (!alternate && !hold) o.phase = 0;
      if (!hold) {
        o.eg_phase = kAttack;
        if (o.rate[kAttack] >= 62) o.att = 0;
      } else if (!ssg_inverted(o)) {
        o.att = kAttMax;
      }
    } else if (o.eg_phase == kRelease) {
      o.att = kAttMax;
    }
  }
  if (o.eg_phase == kAttack && o.att == 0) o.eg_phase = kDecay;
  if (o.eg_phase == kDecay && o.att >= o.sl) o.eg_phase = kSustain;

  // The increment is 0 unless the rate's wait (2^shift ticks) is over.
  const uint32_t rate = o.rate[o.eg_phase];
  const uint32_t shift = g_eg_shift[rate];
  const uint32_t inc = (counter & g_eg_mask[rate]) ? 0 : g_eg_inc[rate][(counter >> shift) & 7];
  const uint32_t att = o.att;
  if (o.eg_phase == kAttack) {
    // Exponential approach to 0: att += (~att x inc) >> 4; the top two rates are instant.
    o.att = rate >= 62 ? 0 : uint16_t(int32_t(att) + ((~int32_t(att) * int32_t(inc)) >> 4));
  } else if (ssg) {
    const uint32_t a = att + 4 * inc;
    o.att = uint16_t(att >= kSsgTop ? att : a > kSsgTop ? kSsgTop : a);
  } else {
    const uint32_t a = att + inc;
    o.att = uint16_t(a > kAttMax ? kAttMax : a);
  }
}

// An operator whose rate waits this tick and whose last step changed nothing
// (no attenuation, phase or inversion change, no register write or key event
// since) would step to the same state: it is passed over.
void Chip::eg_tick() {
  eg_counter_ = (eg_counter_ + 1) & 0x3FFF;
  const uint32_t counter = eg_counter_;
  for (int i = 0; i < active_count_; ++i) {
    const int ch = active_list_[i];
    Channel& c = ch_[ch];
    // The operators' wait masks are all 2^k - 1, so the smallest one decides
    // whether any of them steps.
    if (counter & c.eg_wait) continue;
    bool changed = false;
    uint32_t wait = 0xFFFF;
    for (Operator& o : c.op) {
      if (counter & o.eg_wait) {
        wait &= o.eg_wait;
        continue;
      }
      const uint16_t att = o.att;
      const uint8_t phase = o.eg_phase, inv = o.ssg_inv;
      eg_step(o, counter);
      if (o.att != att || o.eg_phase != phase || o.ssg_inv != inv) {
        settle(o, c.am);
        changed = true;
      } else {
        o.eg_wait = g_eg_mask[o.rate[o.eg_phase]];
      }
      wait &= o.eg_wait;
    }
    c.eg_wait = uint16_t(wait);
    if (changed && update_active(ch)) --i;  // the list lost this channel
  }
}

// A channel whose four operators are released to full attenuation is silent:
// it is skipped until a key-on, and its feedback history is cleared (an
// operator at full attenuation outputs exactly 0, so the history would be 0 two
// samples later anyway). True when the channel left the active list.
bool Chip::update_active(int ch) {
  Channel& c = ch_[ch];
  bool on = false;
  for (const Operator& o : c.op) on |= !(o.eg_phase == kRelease && o.att >= kAttMax);
  const uint8_t bit = uint8_t(1u << ch);
  const bool was = active_ & bit;
  if (on == was) return false;
  if (on) {
    active_ |= bit;
  } else {
    active_ &= uint8_t(~bit);
    c.fb[0] = c.fb[1] = 0;
    c.mod2 = 0;
    c.out = 0;
  }
  active_count_ = 0;
  for (int k = 0; k < kChannels; ++k)
    if (active_ & (1u << k)) active_list_[active_count_++] = uint8_t(k);
  return !on;
}

// --- channels ---------------------------------------------------------------

namespace {

// Steps the operator's phase counter and gives its sample: every algorithm
// runs each operator exactly once a sample.
inline int32_t op_sample(Operator& o, int32_t mod) {
  const uint32_t phase = (o.phase + o.inc) & 0xFFFFF;
  o.phase = phase;
  return operator_output((phase >> 10) + uint32_t(mod), o.att4);
}

}  // namespace

inline int32_t Chip::run_channel(Channel& c) {
  Operator* o = c.op;

  // The chip computes a channel's operators in the order 1, 3, 2, 4, and an
  // operator's output leaves the pipeline too late for the next one in that
  // order: what operator 1 feeds hears its previous output (m1), operator 3
  // hears operator 2's previous one (m2), and only operator 4 hears operator 3
  // in the same sample. Through the chip's one-sample modulation memory,
  // operator 3 hears operator 1's output of two samples back (m1b; algorithms
  // 1 and 5) and operator 4 hears operator 2's previous one (algorithm 3).
  // Feedback is the sum of operator 1's last two outputs, shifted by 10 - FB.
  const int32_t m1 = c.fb[0], m1b = c.fb[1];
  const int32_t fb = c.fb_shift ? (m1 + m1b) >> c.fb_shift : 0;
  const int32_t o1 = op_sample(o[0], fb);
  c.fb[1] = int16_t(m1);
  c.fb[0] = int16_t(o1);
  const int32_t m2 = c.mod2;

  // A modulator's 14-bit output enters the next phase shifted right once;
  // modulators feeding one operator are summed first. Each carrier reaches
  // the channel's 9-bit accumulator as its top 9 bits (>> 5), as operator 1
  // does in algorithm 7 a sample late.
  int32_t o2, sum;
  switch (c.alg) {
    case 0:  // 1 > 2 > 3 > 4
      o2 = op_sample(o[1], m1 >> 1);
      sum = op_sample(o[3], op_sample(o[2], m2 >> 1) >> 1) >> 5;
      break;
    case 1:  // (1 + 2) > 3 > 4
      o2 = op_sample(o[1], 0);
      sum = op_sample(o[3], op_sample(o[2], (m1b + m2) >> 1) >> 1) >> 5;
      break;
    case 2:  // (1 + (2 > 3)) > 4
      o2 = op_sample(o[1], 0);
      sum = op_sample(o[3], (m1 + op_sample(o[2], m2 >> 1)) >> 1) >> 5;
      break;
    case 3:  // ((1 > 2) + 3) > 4
      o2 = op_sample(o[1], m1 >> 1);
      sum = op_sample(o[3], (m2 + op_sample(o[2], 0)) >> 1) >> 5;
      break;
    case 4:  // (1 > 2) + (3 > 4)
      o2 = op_sample(o[1], m1 >> 1);
      sum = (o2 >> 5) + (op_sample(o[3], op_sample(o[2], 0) >> 1) >> 5);
      break;
    case 5:  // 1 > each of 2, 3, 4
      o2 = op_sample(o[1], m1 >> 1);
      sum = (o2 >> 5) + (op_sample(o[2], m1b >> 1) >> 5) + (op_sample(o[3], m1 >> 1) >> 5);
      break;
    case 6:  // (1 > 2) + 3 + 4
      o2 = op_sample(o[1], m1 >> 1);
      sum = (o2 >> 5) + (op_sample(o[2], 0) >> 5) + (op_sample(o[3], 0) >> 5);
      break;
    default:  // 1 + 2 + 3 + 4
      o2 = op_sample(o[1], 0);
      sum = (m1 >> 5) + (o2 >> 5) + (op_sample(o[2], 0) >> 5) + (op_sample(o[3], 0) >> 5);
      break;
  }
  c.mod2 = int16_t(o2);
  // The channel's 9-bit output.
  sum = sum < -256 ? -256 : sum > 255 ? 255 : sum;
  c.out = int16_t(sum);
  return sum;
}

// --- clock and mix ----------------------------------------------------------

void Chip::lfo_step() {
  if (++lfo_div_ < lfo_period_) return;
  lfo_div_ = 0;
  lfo_counter_ = (lfo_counter_ + 1) & 127;
  const int8_t pm = lfo_pm_;
  const uint8_t am = lfo_am_;
  lfo_refresh();
  for (int ch = 0; ch < kChannels; ++ch) {
    Channel& c = ch_[ch];
    if (lfo_am_ != am) {
      c.am = uint8_t(lfo_am_ >> c.ams_shift);
      for (Operator& o : c.op)
        if (o.am) settle(o, c.am);
      c.eg_wait = 0;
    }
    if (lfo_pm_ != pm && c.fms) refresh_steps(ch);
  }
}

inline void Chip::step_sample() {
  if (lfo_period_) lfo_step();
  if (++eg_sub_ == 3) {
    eg_sub_ = 0;
    eg_tick();
  }
}

// Runs every active channel and adds each one's side values' difference from
// silence to l and r: v, less 7 below zero on the YM2612 (v - 3 against 4).
// The sides are summed in locals: through the references the compiler would
// have to assume every add could change the chip's own fields.
void Chip::run_channels(int32_t& l, int32_t& r) {
  const int32_t neg = ladder_neg_;
  const int count = active_count_;
  int32_t sl = l, sr = r;
  for (int k = 0; k < count; ++k) {
    Channel& c = ch_[active_list_[k]];
    const int32_t v = run_channel(c);
    const int32_t w = v - ((v >> 31) & neg);
    sl += w & c.side_mask[0];
    sr += w & c.side_mask[1];
  }
  l = sl;
  r = sr;
}

void Chip::clock() {
  step_sample();
  int32_t l = 0, r = 0;
  if (active_count_) run_channels(l, r);
}

void Chip::generate(StereoSample* out, size_t n) {
  // Each side starts from what the silent channels and the DAC add (nothing a
  // register write changes can change within one call).
  int32_t base_l = 0, base_r = 0;
  for (int ch = 0; ch < kChannels; ++ch) {
    const bool fm = !(ch == 5 && dac_enabled());
    base_l += fm ? offset(0) : term(ch, 0);
    base_r += fm ? offset(0) : term(ch, 1);
  }
  for (size_t i = 0; i < n; ++i) {
    step_sample();
    int32_t l = base_l, r = base_r;
    if (active_count_) run_channels(l, r);
    out[i].left = scale(l);
    out[i].right = scale(r);
  }
}

}  // namespace fm
