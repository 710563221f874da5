// FM chip registers: reset, the two-part register interface, key on/off (with
// the SSG-EG key-off rule), the LFO's derived levels, channel-3 mode and the
// derived operator and channel values every register write refreshes.
//
// Sections: register layout helpers; reset; writes; key on/off; LFO; refresh.
#include "runtime/sound/fm/fm_chip.h"

#include <cstring>

#include "runtime/sound/fm/fm_internal.h"

namespace fm {

namespace {

// Register offset of operators 1-4 within a $30-$9F group: the chip's slot
// order is operator 1, 3, 2, 4.
constexpr uint8_t kSlotOffset[4] = {0, 8, 4, 12};
// Operator index (0-3) of a slot (bits 2-3 of the register address).
constexpr uint8_t kSlotOperator[4] = {0, 2, 1, 3};

}  // namespace

Chip::Chip(Variant variant)
    : variant_(variant),
      ladder_pos_(variant == Variant::ym2612 ? 4 : 0),
      ladder_neg_(variant == Variant::ym2612 ? 7 : 0) {
  init_tables();
  reset();
}

void Chip::reset() {
  std::memset(regs_, 0, sizeof regs_);
  std::memset(ch_, 0, sizeof ch_);
  for (int part = 0; part < 2; ++part)
    for (int c = 0; c < 3; ++c) regs_[part][0xB4 + c] = 0xC0;
  for (Channel& c : ch_)
    for (Operator& o : c.op) {
      o.att = kAttMax;
      o.eg_phase = kRelease;
    }
  addr_[0] = addr_[1] = 0;
  fnum_latch_ = ch3_latch_ = 0;
  eg_sub_ = 0;
  eg_counter_ = 0;
  lfo_counter_ = lfo_div_ = 0;
  for (int k = 0; k < 3; ++k) {
    ch3_fnum_[k] = 0;
    ch3_block_[k] = 0;
  }
  active_ = 0;
  active_count_ = 0;
  refresh_all();
}

void Chip::write(uint32_t offset, uint8_t data) {
  switch (offset & 3) {
    case 0: addr_[0] = data; break;
    case 2: addr_[1] = data; break;
    case 1: write_reg(0, addr_[0], data); break;
    default: write_reg(1, addr_[1], data); break;
  }
}

void Chip::write_reg(int part, uint8_t a, uint8_t data) {
  if (a < 0x30) {
    // $21-$2F exist in part I only.
    if (part != 0 || a < 0x21) return;
    regs_[0][a] = data;
    if (a == 0x28) {
      uint32_t code = data & 7;
      if ((code & 3) != 3) key(int(code & 3) + ((code & 4) ? 3 : 0), data >> 4);
    } else if (a == 0x2B) {
      refresh_side_masks();
    } else if (a == 0x22) {
      if (!(data & 8)) lfo_counter_ = lfo_div_ = 0;  // held at its start while off
      lfo_refresh();
      for (int ch = 0; ch < kChannels; ++ch) refresh_steps(ch);
    } else if (a == 0x27) {
      // Channel-3 mode: any value but 00 gives its operators their own frequencies
      // (10, key-on by timer A, is not modelled: the chip has no timers here).
      bool special = (data >> 6) != 0;
      if (special != ch3_special_) {
        ch3_special_ = special;
        refresh_channel(2);
      }
    }
    return;
  }
  regs_[part][a] = data;
  uint32_t c = a & 3;
  if (a < 0xA0) {
    if (c == 3) return;
    refresh_operator(part * 3 + int(c), kSlotOperator[(a >> 2) & 3]);
    return;
  }
  if (c == 3) return;
  int ch = part * 3 + int(c);
  switch (a & 0xFC) {
    case 0xA4: fnum_latch_ = data & 0x3F; break;
    case 0xAC:
      if (part == 0) ch3_latch_ = data & 0x3F;
      break;
    case 0xA8:
      // $A8, $A9, $AA: operators 3, 1, 2 of channel 3 (operator 4 uses $A2).
      if (part == 0) write_ch3_fnum(c == 0 ? 2 : int(c) - 1, data);
      break;
    case 0xA0:
      // The low byte applies the latched block and F-number high bits.
      ch_[ch].fnum = uint16_t(((fnum_latch_ & 7) << 8) | data);
      ch_[ch].block = uint8_t(fnum_latch_ >> 3);
      refresh_channel(ch);
      break;
    case 0xB0:
    case 0xB4: refresh_channel(ch); break;
    default: break;  // above $B6
  }
}

void Chip::write_ch3_fnum(int op, uint8_t low) {
  ch3_fnum_[op] = uint16_t(((ch3_latch_ & 7) << 8) | low);
  ch3_block_[op] = uint8_t(ch3_latch_ >> 3);
  if (ch3_special_) refresh_operator(2, op);
}

void Chip::key(int ch, uint8_t op_bits) {
  Channel& c = ch_[ch];
  for (int k = 0; k < 4; ++k) {
    if (op_bits & (1u << k))
      key_on(c.op[k], c.am);
    else
      key_off(c.op[k], c.am);
  }
  c.eg_wait = 0;
  update_active(ch);
}

void Chip::key_on(Operator& o, uint32_t am) {
  if (o.key) return;
  o.key = 1;
  o.phase = 0;
  o.eg_phase = kAttack;
  o.ssg_inv = 0;
  if (o.rate[kAttack] >= 62) o.att = 0;
  settle(o, am);
}

void Chip::key_off(Operator& o, uint32_t am) {
  if (!o.key) return;
  o.key = 0;
  // An inverted SSG-EG output keeps its level into the release.
  if (ssg_inverted(o)) o.att = uint16_t((kSsgTop - o.att) & kAttMax);
  o.eg_phase = kRelease;
  settle(o, am);
}

void Chip::refresh_side_masks() {
  for (int ch = 0; ch < kChannels; ++ch) {
    Channel& c = ch_[ch];
    const bool fm = !(ch == 5 && dac_enabled());
    c.side_mask[0] = fm && (c.pan & 2) ? -1 : 0;
    c.side_mask[1] = fm && (c.pan & 1) ? -1 : 0;
  }
}

// --- LFO ----------------------------------------------------------------------

// The 7-bit LFO position gives a triangle of attenuation (0-126 units, 11.8 dB
// at AMS 3) and, from its top five bits, a vibrato level rising 0-7, falling
// 7-0, then the same below zero.
void Chip::lfo_refresh() {
  uint8_t r = regs_[0][0x22];
  lfo_period_ = (r & 8) ? kLfoPeriod[r & 7] : 0;
  uint32_t c = lfo_counter_;
  lfo_am_ = uint8_t(c < 64 ? 2 * c : 2 * (127 - c));
  uint32_t step = c >> 2, q = step & 7;
  int level = int((step & 8) ? 7 - q : q);
  lfo_pm_ = int8_t((step & 16) ? -level : level);
}

// --- refresh ------------------------------------------------------------------

// Frequency source of an operator: channel 3's operators 1-3 take their own in
// channel-3 mode.
void Chip::op_frequency(int ch, int op, uint32_t* fnum, uint32_t* block) const {
  if (ch == 2 && ch3_special_ && op < 3) {
    *fnum = ch3_fnum_[op];
    *block = ch3_block_[op];
  } else {
    *fnum = ch_[ch].fnum;
    *block = ch_[ch].block;
  }
}

void Chip::refresh_steps(int ch) {
  Channel& c = ch_[ch];
  const uint8_t* r = regs_[ch / 3] + ch % 3;
  int32_t pm = g_pm_scale[c.fms] * lfo_pm_;
  for (int k = 0; k < 4; ++k) {
    uint8_t r30 = r[0x30 + kSlotOffset[k]];
    uint32_t fnum, block;
    op_frequency(ch, k, &fnum, &block);
    c.op[k].inc = phase_step(fnum, block, (r30 >> 4) & 7, r30 & 15, pm);
  }
}

void Chip::refresh_channel(int ch) {
  Channel& c = ch_[ch];
  const uint8_t* r = regs_[ch / 3];
  uint32_t i = uint32_t(ch % 3);
  uint8_t b0 = r[0xB0 + i], b4 = r[0xB4 + i];
  c.alg = b0 & 7;
  uint32_t fb = (b0 >> 3) & 7;
  c.fb_shift = uint8_t(fb ? 10 - fb : 0);
  c.pan = b4 >> 6;
  refresh_side_masks();
  static const uint8_t ams_shift[4] = {8, 3, 1, 0};
  c.ams_shift = ams_shift[(b4 >> 4) & 3];
  c.am = uint8_t(lfo_am_ >> c.ams_shift);
  c.fms = b4 & 7;
  for (int k = 0; k < 4; ++k) refresh_operator(ch, k);
}

void Chip::refresh_operator(int ch, int op) {
  Channel& c = ch_[ch];
  Operator& o = c.op[op];
  const uint8_t* r = regs_[ch / 3] + kSlotOffset[op] + ch % 3;
  uint32_t dt1 = (r[0x30] >> 4) & 7, mul = r[0x30] & 15;
  o.tl = uint16_t((r[0x40] & 0x7F) << 3);
  uint32_t ks = r[0x50] >> 6, ar = r[0x50] & 31;
  o.am = r[0x60] >> 7;
  uint32_t d1r = r[0x60] & 31, d2r = r[0x70] & 31;
  uint32_t sl = r[0x80] >> 4, rr = r[0x80] & 15;
  o.sl = uint16_t(sl == 15 ? 0x3E0 : sl << 5);  // 3 dB steps; 15 is 93 dB
  o.ssg = r[0x90] & 15;

  uint32_t fnum, block;
  op_frequency(ch, op, &fnum, &block);
  uint32_t ksr = key_code(fnum, block) >> (3 - ks);
  o.rate[kAttack] = eg_rate(2 * ar, ksr);
  o.rate[kDecay] = eg_rate(2 * d1r, ksr);
  o.rate[kSustain] = eg_rate(2 * d2r, ksr);
  o.rate[kRelease] = eg_rate(4 * rr + 2, ksr);  // RR is 2 x RR + 1 on the 5-bit scale
  o.inc = phase_step(fnum, block, dt1, mul, g_pm_scale[c.fms] * lfo_pm_);
  settle(o, c.am);
  c.eg_wait = 0;
}

void Chip::refresh_all() {
  lfo_refresh();
  ch3_special_ = (regs_[0][0x27] >> 6) != 0;
  for (int ch = 0; ch < kChannels; ++ch) {
    refresh_channel(ch);
    update_active(ch);
  }
}

}  // namespace fm
