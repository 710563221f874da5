// FM sound chip: our own model of the YM2612 (OPN2) and its ladder-free CMOS
// sibling YM3438, one sample per 144 chip clocks (master / 7 / 144 = 53,267 Hz).
//
// The chip has no host interface: the buses keep the timers, the busy flag and
// the status register; this model keeps the timer registers only as stored bytes.
// Everything on the per-sample path is integer arithmetic on fixed arrays; no
// call allocates. Register map and bit widths: fm_chip.md; the state image:
// fm_state.md.
//
// Per-sample pieces: `clock` runs one sample of every channel; `term` then gives
// one channel's contribution to one side of the mix (pan gating, the DAC on
// channel 6 and the variant's output offsets applied), and `scale` turns a side's
// sum into the chip's output value. `generate` is exactly that loop, so a caller
// that mixes a subset of channels (an audition mix) shares the same clock step.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fm {

enum class Variant : uint8_t {
  ym2612,  // NMOS: the 9-bit output ladder adds its offsets (v < 0: v - 3, else v + 4)
  ym3438,  // CMOS: no ladder offsets
};

struct StereoSample {
  int32_t left, right;
};

constexpr uint32_t kMasterCyclesPerSample = 1008;  // 7 (68000 clock) x 144 (chip clocks)
constexpr int kChannels = 6;

// One operator; derived fields are recomputed from the registers on every write
// and after a restore, so only the first group is machine state.
struct Operator {
  uint32_t phase;     // 20-bit phase counter
  uint16_t att;       // 10-bit envelope attenuation, 0 = loudest
  uint8_t eg_phase;   // EgPhase
  uint8_t key;        // 1 while keyed on
  uint8_t ssg_inv;    // SSG-EG output inversion of the current cycle
  // derived
  uint8_t ssg;        // $90 bits 0-3
  uint8_t am;         // 1 when $60 bit 7 is set
  uint8_t rate[4];    // effective envelope rate (0-63) by EgPhase
  uint16_t tl;        // TL << 3
  uint16_t sl;        // sustain level in attenuation units
  uint16_t eg_out;    // envelope output with SSG inversion and TL, before AM, at most 0x3FF
  uint16_t att4;      // attenuation the operator uses (eg_out plus AM, at most 0x3FF) << 2
  uint16_t eg_wait;   // envelope ticks with (counter & eg_wait) != 0 pass it over: its rate's
                      // wait mask after a step that changed nothing, 0 after any change
  uint32_t inc;       // phase step per sample
};

struct Channel {
  Operator op[4];     // operators 1, 2, 3, 4
  int16_t fb[2];      // operator 1's last two outputs (feedback history; what it modulates hears them)
  int16_t mod2;       // operator 2's last output: what it modulates hears it a sample late
  uint16_t fnum;      // applied 11-bit F-number
  uint8_t block;      // applied 3-bit block
  // derived
  uint8_t alg, fb_shift, pan, ams_shift, fms;
  uint8_t am;         // the LFO's attenuation at this channel's AMS
  uint16_t eg_wait;   // the AND of its operators' eg_wait: the tick passes the channel over
  int32_t side_mask[2];  // -1 where the output is heard on the left, right side (not under the DAC)
  int16_t out;        // last clock's output, -256..255
};

class Chip {
 public:
  explicit Chip(Variant variant);

  // Power-on state: every register 0 except the pan bits (both sides on),
  // every operator released at full attenuation, LFO and DAC off.
  void reset();
  // offset 0 / 2: latch the part I / part II register address; 1 / 3: write data
  // to the latched register of part I / II (bits above 1 of offset are ignored).
  void write(uint32_t offset, uint8_t data);
  // n samples of the full mix, one i32 pair each.
  void generate(StereoSample* out, size_t n);

  // One sample of the LFO, the envelopes and every active channel.
  void clock();
  // Channel ch's (0-5) contribution to side (0 left, 1 right) after the last
  // clock: its output when the pan bit is set, else 0, with the variant's offset;
  // channel 6 gives the DAC while the DAC is enabled.
  int32_t term(int ch, int side) const;
  // A side's sum of terms to the chip's output value: trunc(sum x 8,192 / 390).
  static int32_t scale(int32_t sum) { return sum * 8192 / 390; }
  // The variant's offset applied to one side value (what a silent side adds).
  int32_t offset(int32_t v) const { return v + ladder_pos_ - ((v >> 31) & ladder_neg_); }

  // Channels whose operators run (bit 0 = channel 1); a channel with every
  // operator released to full attenuation is skipped and outputs exactly 0.
  uint8_t active_mask() const { return active_; }
  int16_t channel_output(int ch) const { return ch_[ch].out; }
  bool dac_enabled() const { return regs_[0][0x2B] & 0x80; }
  // The 9-bit DAC value ($2A with the sign bit flipped, shifted left once), -256..254.
  int32_t dac_value() const { return (int32_t(regs_[0][0x2A]) - 128) * 2; }
  // Channel ch's pan bits: bit 1 left, bit 0 right.
  uint8_t pan(int ch) const { return ch_[ch].pan; }
  Variant variant() const { return variant_; }

  // State image: every byte the next samples depend on, in a fixed little-endian
  // layout (fm_state.md); the variant is not part of it, so an image restores
  // into either variant. Save: a null buffer gives the size; a smaller capacity
  // gives 0; else the bytes written.
  static size_t state_size();
  size_t save_state(uint8_t* buffer, size_t capacity) const;
  // Checks everything first (magic, version, exact length, every field in
  // range) and reads nothing past length; false leaves the chip unchanged.
  bool restore_state(const uint8_t* bytes, size_t length);

  // Read-only views for tests and diagnostics.
  const Channel& channel(int ch) const { return ch_[ch]; }
  uint8_t reg(int part, int address) const { return regs_[part & 1][address & 0xFF]; }

 private:
  void write_reg(int part, uint8_t address, uint8_t data);
  void key(int ch, uint8_t op_bits);
  void key_on(Operator& o, uint32_t am);
  void key_off(Operator& o, uint32_t am);
  void op_frequency(int ch, int op, uint32_t* fnum, uint32_t* block) const;
  void refresh_steps(int ch);
  void refresh_channel(int ch);
  void refresh_operator(int ch, int op);
  void refresh_all();
  void write_ch3_fnum(int op, uint8_t low);
  void lfo_step();
  void lfo_refresh();
  void eg_tick();
  void eg_step(Operator& o, uint32_t counter) const;
  void step_sample();
  bool update_active(int ch);
  int32_t run_channel(Channel& c);
  void run_channels(int32_t& l, int32_t& r);
  void refresh_side_masks();

  Variant variant_;
  int32_t ladder_pos_, ladder_neg_;  // YM2612 ladder: v + 4 for v >= 0, v - 3 below; YM3438: none
  uint8_t active_ = 0;
  uint8_t active_count_ = 0;
  uint8_t active_list_[kChannels] = {};  // the active channels in order
  uint8_t addr_[2] = {0, 0};      // latched register address of part I, II
  uint8_t fnum_latch_ = 0;        // $A4-$A6 high byte, applied by the next $A0-$A2 write
  uint8_t ch3_latch_ = 0;         // $AC-$AE high byte, applied by the next $A8-$AA write
  uint8_t eg_sub_ = 0;            // samples since the last envelope tick, 0-2
  uint16_t eg_counter_ = 0;       // envelope tick counter, 14 bits
  uint8_t lfo_counter_ = 0;       // 7-bit LFO position
  uint8_t lfo_div_ = 0;           // samples since the last LFO step
  uint16_t ch3_fnum_[3] = {0, 0, 0};  // channel-3 mode F-numbers of operators 1, 2, 3
  uint8_t ch3_block_[3] = {0, 0, 0};
  // derived
  uint8_t lfo_period_ = 0;        // samples per LFO step; 0 while the LFO is off
  uint8_t lfo_am_ = 0;            // LFO attenuation, 0-126
  int8_t lfo_pm_ = 0;             // LFO vibrato level, -7..7
  bool ch3_special_ = false;      // $27 bits 6-7 other than 00
  uint8_t regs_[2][256];          // last byte written to each register of part I, II
  Channel ch_[kChannels];
};

inline int32_t Chip::term(int ch, int side) const {
  const Channel& c = ch_[ch];
  bool on = (c.pan >> (1 - side)) & 1;
  if (ch == 5 && dac_enabled()) return offset(on ? dac_value() : 0);
  return offset(on ? c.out : 0);
}

}  // namespace fm
