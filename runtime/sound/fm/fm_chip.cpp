// FM chip registers: reset, the two-part register interface, key on/off and the
// derived operator and channel values every register write refreshes.
//
// Sections: register layout helpers; reset; writes; key on/off; refresh.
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

Chip::Chip(Variant variant) : variant_(variant) {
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
  fnum_latch_ = 0;
  eg_sub_ = 0;
  eg_counter_ = 0;
  active_ = 0;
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
    case 0xA0:
      // The low byte applies the latched block and F-number high bits.
      ch_[ch].fnum = uint16_t(((fnum_latch_ & 7) << 8) | data);
      ch_[ch].block = uint8_t(fnum_latch_ >> 3);
      refresh_channel(ch);
      break;
    case 0xB0:
    case 0xB4: refresh_channel(ch); break;
    default: break;  // $A8-$AF and above $B6
  }
}

void Chip::key(int ch, uint8_t op_bits) {
  Channel& c = ch_[ch];
  for (int k = 0; k < 4; ++k) {
    if (op_bits & (1u << k))
      key_on(c.op[k]);
    else
      key_off(c.op[k]);
  }
  update_active(ch);
}

void Chip::key_on(Operator& o) {
  if (o.key) return;
  o.key = 1;
  o.phase = 0;
  o.eg_phase = kAttack;
  o.ssg_inv = 0;
  if (o.rate[kAttack] >= 62) o.att = 0;
  o.eg_out = envelope_output(o);
}

void Chip::key_off(Operator& o) {
  if (!o.key) return;
  o.key = 0;
  o.eg_phase = kRelease;
  o.eg_out = envelope_output(o);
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
  static const uint8_t ams_shift[4] = {8, 3, 1, 0};
  c.ams_shift = ams_shift[(b4 >> 4) & 3];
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

  uint32_t fnum = c.fnum, block = c.block;
  uint32_t ksr = key_code(fnum, block) >> (3 - ks);
  o.rate[kAttack] = eg_rate(2 * ar, ksr);
  o.rate[kDecay] = eg_rate(2 * d1r, ksr);
  o.rate[kSustain] = eg_rate(2 * d2r, ksr);
  o.rate[kRelease] = eg_rate(2 * rr + 1, ksr);
  o.inc = phase_step(fnum, block, dt1, mul);
  o.eg_out = envelope_output(o);
}

void Chip::refresh_all() {
  for (int ch = 0; ch < kChannels; ++ch) {
    refresh_channel(ch);
    update_active(ch);
  }
}

}  // namespace fm
