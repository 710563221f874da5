// FM chip state image: save into a caller's buffer and restore with every
// field checked before anything changes. Layout: fm_state.md.
#include <cstring>

#include "runtime/sound/fm/fm_chip.h"
#include "runtime/sound/fm/fm_internal.h"

namespace fm {

namespace {

using namespace image;

// Bytes are placed one at a time, low byte first, so the layout depends on neither the host's byte
// order nor its alignment; bits above 15 are dropped. put32 builds on this: 884 (0x374) is stored
// as 74 03 00 00.
inline void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}
inline uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }
// The int16_t step restores the sign: bytes FF FF read as 65,535 and become -1.
inline int32_t get_i16(const uint8_t* p) { return int32_t(int16_t(uint16_t(get16(p)))); }

inline bool zero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

inline bool valid_frequency(const uint8_t* p) { return get16(p) <= 0x7FF && p[2] <= 7 && p[3] == 0; }

// Every field of an image of exactly kSize bytes within its range.
bool valid(const uint8_t* b) {
  if (std::memcmp(b, kMagic, 4) != 0 || get16(b + kVersionAt) != kVersion || get16(b + kFlagsAt) != 0 ||
      get32(b + kLengthAt) != kSize)
    return false;
  const uint8_t* l = b + kLatchesAt;
  // A latch holds the upper 3 F-number bits and 3 block bits, hence 6 bits. The two address
  // latches need no check, as any byte value indexes the 256 registers of a part.
  if (l[2] > 0x3F || l[3] > 0x3F) return false;
  const uint8_t* c = b + kCountersAt;
  // step_sample tests the sub-tick for equality with 3 after incrementing it, so a restored 3
  // would hold back the envelope for 256 samples, until the byte wrapped round.
  if (get16(c) > 0x3FFF || c[2] > 2 || c[3] > 127 || !zero(c + 5, 3)) return false;
  // The LFO is held at its start while off; running, its divider is below the rate's period.
  uint8_t lfo = b[kRegsAt + 0x22];
  if (lfo & 8 ? c[4] >= kLfoPeriod[lfo & 7] : (c[3] | c[4]) != 0) return false;
  for (int ch = 0; ch < kChannels; ++ch) {
    const uint8_t* p = b + kChannelsAt + ch * kChannelSize;
    if (!valid_frequency(p)) return false;
    for (int k = 0; k < 2; ++k) {
      // Operator outputs are 14-bit signed, which bounds both history entries.
      int32_t fb = get_i16(p + 4 + 2 * k);
      if (fb < -8192 || fb > 8191) return false;
    }
  }
  for (int k = 0; k < 3; ++k)
    if (!valid_frequency(b + kCh3At + k * kCh3Size)) return false;
  for (int i = 0; i < kChannels * 4; ++i) {
    const uint8_t* p = b + kOperatorsAt + i * kOperatorSize;
    uint32_t eg_phase = p[6], key = p[7];
    // The envelope phase indexes the four-entry rate array in eg_step, so a value above kRelease
    // would read past it.
    if (get32(p) > 0xFFFFF || get16(p + 4) > kAttMax || eg_phase > kRelease || key > 1 || p[8] > 1 || p[9] != 0)
      return false;
    // Operator 2 keeps its last output for operator 3; the others hold 0 there.
    const int32_t out = get_i16(p + 10);
    if (i % 4 == 1 ? out < -8192 || out > 8191 : out != 0) return false;
    // Only a key-off (or reset) releases, and only a key-on leaves the release.
    if (key != (eg_phase != kRelease)) return false;
  }
  return true;
}

}  // namespace

size_t Chip::state_size() { return kSize; }

size_t Chip::save_state(uint8_t* buffer, size_t capacity) const {
  if (!buffer) return kSize;
  if (capacity < kSize) return 0;
  uint8_t* b = buffer;
  // Clears the flags word and the reserved bytes, which nothing below writes and valid() requires
  // to be 0.
  std::memset(b, 0, kSize);
  std::memcpy(b, kMagic, 4);
  put16(b + kVersionAt, kVersion);
  put32(b + kLengthAt, kSize);
  std::memcpy(b + kRegsAt, regs_, sizeof regs_);
  uint8_t* l = b + kLatchesAt;
  l[0] = addr_[0];
  l[1] = addr_[1];
  l[2] = fnum_latch_;
  l[3] = ch3_latch_;
  uint8_t* c = b + kCountersAt;
  put16(c, eg_counter_);
  c[2] = eg_sub_;
  c[3] = lfo_counter_;
  c[4] = lfo_div_;
  for (int ch = 0; ch < kChannels; ++ch) {
    uint8_t* p = b + kChannelsAt + ch * kChannelSize;
    put16(p, ch_[ch].fnum);
    p[2] = ch_[ch].block;
    put16(p + 4, uint16_t(ch_[ch].fb[0]));
    put16(p + 6, uint16_t(ch_[ch].fb[1]));
  }
  for (int k = 0; k < 3; ++k) {
    uint8_t* p = b + kCh3At + k * kCh3Size;
    put16(p, ch3_fnum_[k]);
    p[2] = ch3_block_[k];
  }
  // Operators are stored channel by channel: i = 5 is the second channel's operator 2, the one
  // whose slot also carries mod2.
  for (int i = 0; i < kChannels * 4; ++i) {
    const Operator& o = ch_[i / 4].op[i % 4];
    uint8_t* p = b + kOperatorsAt + i * kOperatorSize;
    put32(p, o.phase);
    put16(p + 4, o.att);
    p[6] = o.eg_phase;
    p[7] = o.key;
    p[8] = o.ssg_inv;
    if (i % 4 == 1) put16(p + 10, uint16_t(ch_[i / 4].mod2));
  }
  return kSize;
}

bool Chip::restore_state(const uint8_t* bytes, size_t length) {
  // The order matters: valid() reads at fixed offsets up to kSize, so the length must be settled
  // first.
  if (!bytes || length != kSize || !valid(bytes)) return false;
  const uint8_t* b = bytes;
  std::memcpy(regs_, b + kRegsAt, sizeof regs_);
  const uint8_t* l = b + kLatchesAt;
  addr_[0] = l[0];
  addr_[1] = l[1];
  fnum_latch_ = l[2];
  ch3_latch_ = l[3];
  const uint8_t* c = b + kCountersAt;
  eg_counter_ = uint16_t(get16(c));
  eg_sub_ = c[2];
  lfo_counter_ = c[3];
  lfo_div_ = c[4];
  for (int ch = 0; ch < kChannels; ++ch) {
    const uint8_t* p = b + kChannelsAt + ch * kChannelSize;
    ch_[ch].fnum = uint16_t(get16(p));
    ch_[ch].block = p[2];
    ch_[ch].fb[0] = int16_t(get_i16(p + 4));
    ch_[ch].fb[1] = int16_t(get_i16(p + 6));
    // The last output is not in the image. run_channel rewrites it for active channels only, so an
    // idle one would otherwise keep its value from before the restore.
    ch_[ch].out = 0;
  }
  for (int k = 0; k < 3; ++k) {
    const uint8_t* p = b + kCh3At + k * kCh3Size;
    ch3_fnum_[k] = uint16_t(get16(p));
    ch3_block_[k] = p[2];
  }
  for (int i = 0; i < kChannels * 4; ++i) {
    Operator& o = ch_[i / 4].op[i % 4];
    const uint8_t* p = b + kOperatorsAt + i * kOperatorSize;
    o.phase = get32(p);
    o.att = uint16_t(get16(p + 4));
    o.eg_phase = p[6];
    o.key = p[7];
    o.ssg_inv = p[8];
    if (i % 4 == 1) ch_[i / 4].mod2 = int16_t(get_i16(p + 10));
  }
  // The active set is not stored either, since it follows from the envelope phases and
  // attenuations. update_active rebuilds the list only when a channel differs from its bit here.
  active_ = 0;
  active_count_ = 0;
  // Comes last because derived fields mix registers with restored state: eg_out, for one, needs TL
  // as well as the attenuation, envelope phase and SSG inversion.
  refresh_all();
  return true;
}

}  // namespace fm
