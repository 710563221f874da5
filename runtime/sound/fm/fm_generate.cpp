// FM chip per-sample path: the envelope generator (one tick every three
// samples), the phase generators, the operator chains of the eight algorithms
// with operator-1 feedback, and the full mix.
//
// Sections: envelope; channels; clock and mix.
#include "runtime/sound/fm/fm_chip.h"
#include "runtime/sound/fm/fm_internal.h"

namespace fm {

// --- envelope ---------------------------------------------------------------

void Chip::eg_step(Operator& o) const {
  if (o.eg_phase == kAttack && o.att == 0) o.eg_phase = kDecay;
  if (o.eg_phase == kDecay && o.att >= o.sl) o.eg_phase = kSustain;

  uint32_t rate = o.rate[o.eg_phase];
  uint32_t shift = g_eg_shift[rate];
  if (eg_counter_ & ((1u << shift) - 1)) return;
  uint32_t inc = g_eg_inc[rate][(eg_counter_ >> shift) & 7];
  if (o.eg_phase == kAttack) {
    // Exponential approach to 0: att += (~att x inc) >> 4; the top two rates are instant.
    if (rate >= 62)
      o.att = 0;
    else if (inc)
      o.att = uint16_t(int32_t(o.att) + ((~int32_t(o.att) * int32_t(inc)) >> 4));
  } else {
    uint32_t a = o.att + inc;
    o.att = uint16_t(a > kAttMax ? kAttMax : a);
  }
}

void Chip::eg_tick() {
  eg_counter_ = (eg_counter_ + 1) & 0x3FFF;
  for (int ch = 0; ch < kChannels; ++ch) {
    if (!(active_ & (1u << ch))) continue;
    for (Operator& o : ch_[ch].op) {
      eg_step(o);
      o.eg_out = envelope_output(o);
    }
    update_active(ch);
  }
}

// A channel whose four operators are released to full attenuation is silent:
// it is skipped until a key-on, and its feedback history is cleared (an
// operator at full attenuation outputs exactly 0, so the history would be 0 two
// samples later anyway).
void Chip::update_active(int ch) {
  Channel& c = ch_[ch];
  bool on = false;
  for (const Operator& o : c.op) on |= !(o.eg_phase == kRelease && o.att >= kAttMax);
  uint8_t bit = uint8_t(1u << ch);
  if (on) {
    active_ |= bit;
  } else if (active_ & bit) {
    active_ &= uint8_t(~bit);
    c.fb[0] = c.fb[1] = 0;
    c.out = 0;
  }
}

// --- channels ---------------------------------------------------------------

int16_t Chip::run_channel(Channel& c) {
  Operator* o = c.op;
  for (int k = 0; k < 4; ++k) o[k].phase = (o[k].phase + o[k].inc) & 0xFFFFF;
  auto calc = [o](int k, int32_t mod) {
    return operator_output((o[k].phase >> 10) + uint32_t(mod), o[k].eg_out);
  };

  // Feedback: the sum of operator 1's last two outputs, shifted by 10 - FB.
  int32_t fb = c.fb_shift ? (c.fb[0] + c.fb[1]) >> c.fb_shift : 0;
  int32_t o1 = calc(0, fb);
  c.fb[1] = c.fb[0];
  c.fb[0] = int16_t(o1);

  // A modulator's 14-bit output enters the next phase shifted right once.
  int32_t o2, o3, o4, sum;
  switch (c.alg) {
    case 0:  // 1 > 2 > 3 > 4
      o2 = calc(1, o1 >> 1);
      o3 = calc(2, o2 >> 1);
      sum = calc(3, o3 >> 1);
      break;
    case 1:  // (1 + 2) > 3 > 4
      o2 = calc(1, 0);
      o3 = calc(2, (o1 + o2) >> 1);
      sum = calc(3, o3 >> 1);
      break;
    case 2:  // (1 + (2 > 3)) > 4
      o2 = calc(1, 0);
      o3 = calc(2, o2 >> 1);
      sum = calc(3, (o1 + o3) >> 1);
      break;
    case 3:  // ((1 > 2) + 3) > 4
      o2 = calc(1, o1 >> 1);
      o3 = calc(2, 0);
      sum = calc(3, (o2 + o3) >> 1);
      break;
    case 4:  // (1 > 2) + (3 > 4)
      o2 = calc(1, o1 >> 1);
      o3 = calc(2, 0);
      o4 = calc(3, o3 >> 1);
      sum = o2 + o4;
      break;
    case 5:  // 1 > each of 2, 3, 4
      sum = calc(1, o1 >> 1) + calc(2, o1 >> 1) + calc(3, o1 >> 1);
      break;
    case 6:  // (1 > 2) + 3 + 4
      sum = calc(1, o1 >> 1) + calc(2, 0) + calc(3, 0);
      break;
    default:  // 1 + 2 + 3 + 4
      sum = o1 + calc(1, 0) + calc(2, 0) + calc(3, 0);
      break;
  }
  // The channel's 9-bit output.
  sum >>= 5;
  return int16_t(sum < -256 ? -256 : sum > 255 ? 255 : sum);
}

// --- clock and mix ----------------------------------------------------------

void Chip::clock() {
  if (++eg_sub_ == 3) {
    eg_sub_ = 0;
    eg_tick();
  }
  for (int ch = 0; ch < kChannels; ++ch)
    if (active_ & (1u << ch)) ch_[ch].out = run_channel(ch_[ch]);
}

void Chip::generate(StereoSample* out, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    clock();
    int32_t l = 0, r = 0;
    for (int ch = 0; ch < kChannels; ++ch) {
      l += term(ch, 0);
      r += term(ch, 1);
    }
    out[i].left = scale(l);
    out[i].right = scale(r);
  }
}

}  // namespace fm
