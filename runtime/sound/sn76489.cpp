// SN76489 PSG model: port writes, the per-tick tone, noise and filter steps
// (one by one, or as constant runs between counter events), the closed-form
// skip of silent blocks, the four output rings with audition, and the
// state-file part, rollback section "psg" and digest.
//
// Sections: state; tick; silent skip; ports and advance; rings and audition;
// stored forms; digest.
#include "runtime/sound/sn76489.h"

#include <bit>
#include <cstring>

#include "runtime/sound/sn76489_internal.h"

static_assert(std::endian::native == std::endian::little, "the record is stored as it lies in memory");

const int16_t SN_VOL[16] = {8191, 6506, 5168, 4105, 3261, 2590, 2057, 1634,
                            1298, 1031, 819,  650,  516,  410,  326,  0};

namespace {

// ---- state -----------------------------------------------------------------

constexpr uint32_t kRingMask = PSG_RING_SAMPLES - 1;
static_assert((PSG_RING_SAMPLES & kRingMask) == 0);

PsgState s_psg;
uint32_t s_leftover_master_cycles;

struct Audition {
  uint32_t mask;  // PSG_AUDITION_ALL, or the selected channels
  int32_t x;      // previous raw sample of the audition mix
  int32_t y;      // last filtered sample of the audition mix
};
Audition s_aud = {PSG_AUDITION_ALL, 0, 0};
bool s_aud_separate;           // the audition rings hold their own samples
bool s_aud_canonical_history;  // the filter ran in normal mode since the mask changed

int16_t s_scratch[PSG_RING_SAMPLES];      // filtered
int16_t s_raw_scratch[PSG_RING_SAMPLES];  // raw
int16_t s_aud_scratch[PSG_RING_SAMPLES];
int16_t s_aud_raw[PSG_RING_SAMPLES];
uint64_t s_scratch_read, s_scratch_write;  // linear; slot = index mod ring size

bool s_inited;
bool s_reference_ticking;  // tests: every block ticked one by one

// Noise shift register after 2^k white-noise shifts: column b is the image of
// bit b (the shift is linear over GF(2)).
uint16_t s_white_jump[13][16];

constexpr uint64_t kFnvBasis = 0x14650FB0739D0383ull;  // system basis of every state digest
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

inline uint16_t white_shift(uint16_t r) {
  const uint16_t fb = (r ^ (r >> 3)) & 1;
  return uint16_t((r >> 1) | (fb << 15));
}

void build_white_jumps() {
  for (int b = 0; b < 16; ++b) s_white_jump[0][b] = white_shift(uint16_t(1u << b));
  for (int k = 1; k < 13; ++k)
    for (int b = 0; b < 16; ++b) {
      // Applying the 2^(k-1) map twice.
      const uint16_t once = s_white_jump[k - 1][b];
      uint16_t twice = 0;
      for (int i = 0; i < 16; ++i)
        if (once & (1u << i)) twice ^= s_white_jump[k - 1][i];
      s_white_jump[k][b] = twice;
    }
}

void power_on() {
  std::memset(&s_psg, 0, sizeof s_psg);
  for (int c = 0; c < 3; ++c) {
    s_psg.period[c] = 1;
    s_psg.counter[c] = 1;
  }
  for (int c = 0; c < 4; ++c) s_psg.atten[c] = 15;
  s_psg.noise_counter = 16;
  s_psg.shift = 0x8000;
}

inline void ensure_init() {
  if (!s_inited) psg_init();
}

inline int32_t eff_period(uint16_t p) { return p ? p : 1; }

inline int32_t noise_reload(const PsgState& st) {
  const uint32_t rate = st.noise_ctrl & 3;
  return rate == 3 ? eff_period(st.period[2]) : int32_t(16u << rate);
}

// The console's low-pass. 2 x 2,517 + 60,504 = 65,538 is a gain just above 1
// at 0 Hz, which the truncation of each step outweighs (1,000 settles at 988).
inline int32_t lowpass(int32_t x_prev, int32_t x, int32_t y_prev) {
  const int64_t s = 2517 * (int64_t(x_prev) + x) + 60504 * int64_t(y_prev);
  if (s > 2147483647) return 32767;
  if (s < -2147549183) return -32768;
  return int32_t(s / 65536);
}

// ---- tick ------------------------------------------------------------------

// What stays fixed for a block: writes come between advances.
struct Voice {
  int32_t vol[4];
  int32_t reload[3];
  int32_t noise_period;
  bool white;
};

inline Voice voice_of(const PsgState& st) {
  Voice v;
  for (int c = 0; c < 4; ++c) v.vol[c] = SN_VOL[st.atten[c] & 15];
  for (int c = 0; c < 3; ++c) v.reload[c] = eff_period(st.period[c]);
  v.noise_period = noise_reload(st);
  v.white = st.noise_ctrl & 4;
  return v;
}

// Steps 1 and 2 of a tick: tone counters and flip-flops, then the noise
// counter, divider and shift register; the four levels out. Channels in
// `apart` (bit 3 the noise) are not stepped and give level 0.
inline void step_channels(PsgState& st, const Voice& v, int32_t level[4], unsigned apart = 0) {
  for (int c = 0; c < 3; ++c) {
    if ((apart >> c) & 1) {
      level[c] = 0;
      continue;
    }
    if (st.counter[c] <= 1) {
      st.counter[c] = v.reload[c];
      st.flipflop[c] ^= 1;
    } else {
      --st.counter[c];
    }
    level[c] = st.flipflop[c] ? v.vol[c] : -v.vol[c];
  }
  if (apart & 8) {
    level[3] = 0;
    return;
  }
  if (st.noise_counter <= 1) {
    st.noise_counter = v.noise_period;
    if (st.divider) {
      st.divider = 0;
    } else {
      st.divider = 1;
      const uint16_t fb = v.white ? ((st.shift ^ (st.shift >> 3)) & 1) : (st.shift & 1);
      st.shift = uint16_t((st.shift >> 1) | (fb << 15));
      st.noise_out = st.shift & 1;
    }
  } else {
    --st.noise_counter;
  }
  level[3] = st.noise_out ? v.vol[3] : -v.vol[3];
}

// Runs n ticks (n <= free ring space) one by one into the rings from linear
// index `at`: the reference form, and the only one with an audition mix.
template <bool kAudition>
void tick_block(uint32_t n, uint64_t at) {
  PsgState st = s_psg;
  Audition aud = s_aud;
  const bool copy_aud = !kAudition && s_aud_separate;
  const Voice v = voice_of(st);
  for (uint32_t i = 0; i < n; ++i) {
    int32_t level[4];
    step_channels(st, v, level);
    const int32_t x = level[0] + level[1] + level[2] + level[3];
    const int32_t y = lowpass(st.x, x, st.y);
    st.x = x;
    st.y = y;
    const uint32_t slot = uint32_t(at + i) & kRingMask;
    s_raw_scratch[slot] = int16_t(x);
    s_scratch[slot] = int16_t(y);
    if constexpr (kAudition) {
      int32_t xa = 0;
      for (int c = 0; c < 4; ++c)
        if (aud.mask & (1u << c)) xa += level[c];
      const int32_t ya = lowpass(aud.x, xa, aud.y);
      aud.x = xa;
      aud.y = ya;
      s_aud_raw[slot] = int16_t(xa);
      s_aud_scratch[slot] = int16_t(ya);
    } else if (copy_aud) {
      s_aud_raw[slot] = int16_t(x);
      s_aud_scratch[slot] = int16_t(y);
    }
  }
  s_psg = st;
  s_aud = aud;
}

// While the filter history lies in the range the chip itself produces, the
// filter never saturates: 2,517 x 65,528 + 60,504 x 32,768 stays inside both
// bounds.
inline bool history_in_range(const PsgState& st) {
  return st.x >= -32764 && st.x <= 32764 && st.y >= -32768 && st.y <= 32768;
}

// count copies of v from p, four samples a store.
inline void fill16(int16_t* p, uint32_t count, int16_t v) {
  const uint64_t word = uint64_t(uint16_t(v)) * 0x0001000100010001ull;
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) std::memcpy(p + i, &word, 8);
  for (; i < count; ++i) p[i] = v;
}

// count copies of v into a ring from linear index `at`.
void ring_fill(int16_t* ring, uint64_t at, uint32_t count, int16_t v) {
  const uint32_t slot = uint32_t(at) & kRingMask;
  const uint32_t first = count < PSG_RING_SAMPLES - slot ? count : PSG_RING_SAMPLES - slot;
  fill16(ring + slot, first, v);
  fill16(ring, count - first, v);
}

// Filters `count` samples of one constant raw value x into the rings from
// linear index `at`. A constant input drives the truncating filter
// monotonically to a fixed point, after which the rest of the run is a fill.
// Once y has the sign of x, every sum keeps that sign, so the truncating
// division is a shift of the magnitude (one step shorter per sample).
void constant_run(uint64_t at, uint32_t count, int32_t x, int32_t* x_prev, int32_t* y_prev) {
  int32_t y = *y_prev;
  int32_t xp = *x_prev;
  uint32_t i = 0;
  bool settled = false;
  while (i < count && !settled) {
    const int32_t next = int32_t((2517 * (int64_t(xp) + x) + 60504 * int64_t(y)) / 65536);
    const uint32_t slot = uint32_t(at + i) & kRingMask;
    s_scratch[slot] = int16_t(next);
    s_raw_scratch[slot] = int16_t(x);
    ++i;
    settled = next == y && xp == x;
    const bool was_first = xp != x;
    y = next;
    xp = x;
    if (!was_first && ((x >= 0 && y >= 0) || (x <= 0 && y <= 0))) break;
  }
  if (i < count && !settled) {
    const int64_t sign = x < 0 || (x == 0 && y < 0) ? -1 : 1;
    const int64_t c = 5034 * sign * int64_t(x);
    int64_t z = sign * int64_t(y);
    while (i < count) {
      const int64_t next = (c + 60504 * z) >> 16;
      const uint32_t slot = uint32_t(at + i) & kRingMask;
      s_scratch[slot] = int16_t(sign * next);
      s_raw_scratch[slot] = int16_t(x);
      ++i;
      const bool done = next == z;
      z = next;
      if (done) break;
    }
    y = int32_t(sign * z);
  }
  if (i < count) {
    ring_fill(s_scratch, at + i, count - i, int16_t(y));
    ring_fill(s_raw_scratch, at + i, count - i, int16_t(x));
  }
  *y_prev = y;
  *x_prev = xp;
}

void run_apart(PsgState& st, uint32_t n, unsigned channels);

// The same samples as tick_block<false> for a normal-mode block whose history
// is in range: between counter events the levels hold, and most events leave
// the sum of the levels as it was, so the block is a few constant runs; only
// the event ticks take the full step. A channel at attenuation 15 adds 0 in
// either state, so its events change nothing: its counter runs apart, in
// closed form over the whole block (a never-written tone at period 1 would
// otherwise make every tick an event).
void run_block(uint32_t n, uint64_t at) {
  PsgState st = s_psg;
  const Voice v = voice_of(st);
  unsigned apart = 0;
  for (int c = 0; c < 4; ++c)
    if (!v.vol[c]) apart |= 1u << c;
  int32_t x = 0;  // the levels' sum as the flip-flops and output bit stand
  for (int c = 0; c < 3; ++c) x += st.flipflop[c] ? v.vol[c] : -v.vol[c];
  x += st.noise_out ? v.vol[3] : -v.vol[3];
  int32_t xp = st.x, y = st.y;
  uint32_t run_from = 0;  // first tick of the run of x not yet filtered
  uint32_t done = 0;      // ticks stepped
  while (done < n) {
    // A counter at c steps its channel on tick max(c, 1) from now.
    int64_t next_event = apart & 8 ? INT64_MAX : st.noise_counter;
    for (int c = 0; c < 3; ++c)
      if (!((apart >> c) & 1) && st.counter[c] < next_event) next_event = st.counter[c];
    const uint32_t left = n - done;
    const uint32_t quiet = next_event <= 1 ? 0 : next_event - 1 < left ? uint32_t(next_event - 1) : left;
    for (int c = 0; c < 3; ++c)
      if (!((apart >> c) & 1)) st.counter[c] -= int32_t(quiet);
    if (!(apart & 8)) st.noise_counter -= int32_t(quiet);
    done += quiet;
    if (done == n) break;
    int32_t level[4];
    step_channels(st, v, level, apart);
    const int32_t now = level[0] + level[1] + level[2] + level[3];
    if (now != x) {
      constant_run(at + run_from, done - run_from, x, &xp, &y);
      run_from = done;
      x = now;
    }
    ++done;
  }
  constant_run(at + run_from, n - run_from, x, &xp, &y);
  run_apart(st, n, apart);
  st.x = xp;
  st.y = y;
  s_psg = st;
  if (s_aud_separate) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t slot = uint32_t(at + i) & kRingMask;
      s_aud_scratch[slot] = s_scratch[slot];
      s_aud_raw[slot] = s_raw_scratch[slot];
    }
  }
}

// ---- silent skip -----------------------------------------------------------

// Every level is 0 and the filters are at rest, so every sample is 0.
bool block_is_silent() {
  const PsgState& st = s_psg;
  for (int c = 0; c < 4; ++c)
    if (st.atten[c] != 15) return false;
  if (st.x || st.y || st.divider > 1 || st.noise_out > 1) return false;
  return s_aud.mask == PSG_AUDITION_ALL || (s_aud.x == 0 && s_aud.y == 0);
}

// A counter that reloads to `period` and fires at every reload, after n ticks:
// the number of reloads; the counter is updated.
uint64_t run_counter(int32_t* counter, int32_t period, uint64_t n) {
  const int64_t c = *counter;
  const uint64_t first = c <= 1 ? 1 : uint64_t(c);  // tick of the first reload
  if (n < first) {
    *counter = int32_t(c - int64_t(n));
    return 0;
  }
  const uint64_t after = n - first;
  *counter = int32_t(period - int64_t(after % uint64_t(period)));
  return 1 + after / uint64_t(period);
}

uint16_t shift_noise(uint16_t r, bool white, uint64_t shifts) {
  if (!white) {
    const unsigned k = unsigned(shifts % 16);  // periodic noise rotates right
    return k ? uint16_t((r >> k) | (r << (16 - k))) : r;
  }
  for (int k = 0; shifts; ++k, shifts >>= 1) {
    if (!(shifts & 1)) continue;
    uint16_t next = 0;
    for (int b = 0; b < 16; ++b)
      if (r & (1u << b)) next ^= s_white_jump[k][b];
    r = next;
  }
  return r;
}

// n ticks of the channels in `channels` (bits 0-2 tones, bit 3 the noise),
// without their output.
void run_apart(PsgState& st, uint32_t n, unsigned channels) {
  for (int c = 0; c < 3; ++c) {
    if (!((channels >> c) & 1)) continue;
    const uint64_t toggles = run_counter(&st.counter[c], eff_period(st.period[c]), n);
    st.flipflop[c] ^= uint8_t(toggles & 1);
  }
  if (!(channels & 8)) return;
  const uint64_t expiries = run_counter(&st.noise_counter, noise_reload(st), n);
  // Expiries alternate the divider; those that find it at 0 shift.
  const uint64_t shifts = st.divider ? expiries / 2 : (expiries + 1) / 2;
  st.divider ^= uint8_t(expiries & 1);
  if (shifts) {
    st.shift = shift_noise(st.shift, st.noise_ctrl & 4, shifts);
    st.noise_out = st.shift & 1;
  }
}

void skip_block(uint32_t n, uint64_t at) {
  run_apart(s_psg, n, 15);
  ring_fill(s_scratch, at, n, 0);
  ring_fill(s_raw_scratch, at, n, 0);
  if (s_aud.mask != PSG_AUDITION_ALL || s_aud_separate) {
    ring_fill(s_aud_scratch, at, n, 0);
    ring_fill(s_aud_raw, at, n, 0);
  }
}

// ---- stored-form helpers ----------------------------------------------------

inline void put_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint32_t get_u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The reason a stored record cannot be installed, or null.
const char* record_fault(const uint8_t* rec) {
  PsgState st;
  std::memcpy(&st, rec, sizeof st);
  for (int c = 0; c < 3; ++c) {
    if (st.period[c] > 0x3FF) return "tone period above $3FF";
    if (st.flipflop[c] > 1) return "tone flip-flop not 0 or 1";
  }
  for (int c = 0; c < 4; ++c)
    if (st.atten[c] > 15) return "attenuation above 15";
  if (st.noise_ctrl > 7) return "noise control above 7";
  if (st.divider > 1) return "noise divider not 0 or 1";
  if (st.noise_out > 1) return "noise output not 0 or 1";
  if (st.latch > 7) return "latch above 7";
  return nullptr;
}

void install_record(const uint8_t* rec) {
  std::memcpy(&s_psg, rec, sizeof s_psg);
  s_psg.padding0 = 0;
  std::memset(s_psg.padding1, 0, sizeof s_psg.padding1);
}

// Audition filter values as stored: the normal filter's while the audition
// filter has not run on its own since the mask last changed.
inline void stored_audition(int32_t* x, int32_t* y) {
  *x = s_aud_canonical_history ? s_psg.x : s_aud.x;
  *y = s_aud_canonical_history ? s_psg.y : s_aud.y;
}

// Record, leftover and audition record (the state-file part and the head of
// the rollback section).
void write_head(uint8_t* out) {
  std::memcpy(out, &s_psg, sizeof s_psg);
  put_u32(out + 48, s_leftover_master_cycles);
  int32_t ax, ay;
  stored_audition(&ax, &ay);
  put_u32(out + 52, s_aud.mask);
  put_u32(out + 56, uint32_t(ax));
  put_u32(out + 60, uint32_t(ay));
}

// The reason the head cannot be installed, or null.
const char* head_fault(const uint8_t* in) {
  if (get_u32(in + 48) >= PSG_MASTER_CYCLES_PER_TICK) return "leftover above 239";
  if (get_u32(in + 52) > PSG_AUDITION_ALL) return "audition mask above 15";
  return record_fault(in);
}

void install_head(const uint8_t* in) {
  install_record(in);
  s_leftover_master_cycles = get_u32(in + 48);
  s_aud.mask = get_u32(in + 52);
  s_aud.x = int32_t(get_u32(in + 56));
  s_aud.y = int32_t(get_u32(in + 60));
  s_aud_canonical_history = false;
}

// Copies k ring samples from linear index `from` to dst (any alignment).
void copy_out(void* dst, const int16_t* ring, uint64_t from, size_t k) {
  const uint32_t slot = uint32_t(from) & kRingMask;
  const size_t first = k < PSG_RING_SAMPLES - slot ? k : PSG_RING_SAMPLES - slot;
  std::memcpy(dst, ring + slot, first * 2);
  std::memcpy(static_cast<uint8_t*>(dst) + first * 2, ring, (k - first) * 2);
}

}  // namespace

// ---- ports and advance -------------------------------------------------------

void psg_init(void) {
  if (!s_white_jump[0][0]) build_white_jumps();
  s_inited = true;
  power_on();
  s_scratch_read = s_scratch_write = 0;
  s_leftover_master_cycles = 0;
  s_aud.x = s_aud.y = 0;
  s_aud_canonical_history = false;
  s_aud_separate = s_aud.mask != PSG_AUDITION_ALL;
}

void psg_write(uint8_t b) {
  ensure_init();
  PsgState& st = s_psg;
  const bool latch_byte = b & 0x80;
  if (latch_byte) st.latch = (b >> 4) & 7;
  const unsigned channel = (st.latch >> 1) & 3;
  if (st.latch & 1) {
    st.atten[channel] = b & 15;
  } else if (channel == 3) {
    st.noise_ctrl = b & 7;
    st.shift = 0x8000;
  } else if (latch_byte) {
    st.period[channel] = uint16_t((st.period[channel] & 0x3F0) | (b & 15));
  } else {
    st.period[channel] = uint16_t(((b << 4) & 0x3F0) | (st.period[channel] & 15));
  }
}

void psg_advance(uint32_t master_cycles) {
  ensure_init();
  if (!master_cycles) return;
  const uint64_t total = uint64_t(s_leftover_master_cycles) + master_cycles;
  s_leftover_master_cycles = uint32_t(total % PSG_MASTER_CYCLES_PER_TICK);
  uint64_t ticks = total / PSG_MASTER_CYCLES_PER_TICK;
  const uint64_t room = PSG_RING_SAMPLES - (s_scratch_write - s_scratch_read);
  if (ticks > room) ticks = room;  // the rest is lost; the chip does not run for it
  if (!ticks) return;
  const uint32_t n = uint32_t(ticks);
  const uint64_t at = s_scratch_write;
  if (s_aud.mask != PSG_AUDITION_ALL && (s_reference_ticking || !block_is_silent()))
    tick_block<true>(n, at);
  else if (s_reference_ticking)
    tick_block<false>(n, at);
  else if (block_is_silent())
    skip_block(n, at);
  else if (history_in_range(s_psg))
    run_block(n, at);
  else
    tick_block<false>(n, at);
  s_scratch_write += n;
  s_aud_canonical_history = s_aud.mask == PSG_AUDITION_ALL;
}

void psg_reset_leftover(void) {
  ensure_init();
  s_leftover_master_cycles = 0;
}

uint32_t psg_sample_rate(void) { return 223721; }

// ---- rings and audition --------------------------------------------------------

size_t psg_render_pair(int16_t* filtered, int16_t* raw, size_t n) {
  ensure_init();
  if ((!filtered && !raw) || !n) return 0;
  const uint64_t avail = s_scratch_write - s_scratch_read;
  const size_t k = n < avail ? n : size_t(avail);
  if (filtered) copy_out(filtered, s_scratch, s_scratch_read, k);
  if (raw) copy_out(raw, s_raw_scratch, s_scratch_read, k);
  s_scratch_read += k;
  if (s_scratch_read == s_scratch_write) {
    s_scratch_read = s_scratch_write = 0;
    s_aud_separate = s_aud.mask != PSG_AUDITION_ALL;
  }
  return k;
}

size_t psg_render(int16_t* filtered, size_t n) { return psg_render_pair(filtered, nullptr, n); }

size_t psg_samples_available(void) {
  ensure_init();
  return size_t(s_scratch_write - s_scratch_read);
}

void psg_set_audition_channels(uint32_t mask) {
  ensure_init();
  if (s_aud_canonical_history) {
    s_aud.x = s_psg.x;
    s_aud.y = s_psg.y;
  }
  s_aud_canonical_history = false;
  mask &= PSG_AUDITION_ALL;
  if (mask != PSG_AUDITION_ALL && !s_aud_separate) {
    for (uint64_t i = s_scratch_read; i < s_scratch_write; ++i) {
      const uint32_t slot = uint32_t(i) & kRingMask;
      s_aud_scratch[slot] = s_scratch[slot];
      s_aud_raw[slot] = s_raw_scratch[slot];
    }
    s_aud_separate = true;
  }
  s_aud.mask = mask;
}

size_t psg_peek_audition(int16_t* filtered, int16_t* raw, size_t n) {
  ensure_init();
  const uint64_t avail = s_scratch_write - s_scratch_read;
  const size_t k = n < avail ? n : size_t(avail);
  if (filtered) copy_out(filtered, s_aud_separate ? s_aud_scratch : s_scratch, s_scratch_read, k);
  if (raw) copy_out(raw, s_aud_separate ? s_aud_raw : s_raw_scratch, s_scratch_read, k);
  return k;
}

PsgState psg_state_record(void) {
  ensure_init();
  return s_psg;
}

void psg_set_reference_ticking(int on) { s_reference_ticking = on != 0; }

// ---- stored forms ----------------------------------------------------------------

int psg_save_state(FILE* file) {
  ensure_init();
  if (!file) return 0;
  uint8_t out[PSG_STATE_FILE_SIZE];
  write_head(out);
  return std::fwrite(out, 1, sizeof out, file) == sizeof out ? 1 : 0;
}

int psg_load_state(FILE* file) {
  ensure_init();
  uint8_t in[PSG_STATE_FILE_SIZE];
  if (!file || std::fread(in, 1, sizeof in, file) != sizeof in) {
    std::fprintf(stderr, "[psg] state load refused: short PSG part\n");
    return 0;
  }
  if (const char* fault = head_fault(in)) {
    std::fprintf(stderr, "[psg] state load refused: %s\n", fault);
    return 0;
  }
  install_head(in);
  s_scratch_read = s_scratch_write = 0;
  s_aud_separate = s_aud.mask != PSG_AUDITION_ALL;
  return 1;
}

size_t psg_rb_save(void* buffer, size_t capacity) {
  ensure_init();
  const size_t pending = size_t(s_scratch_write - s_scratch_read);
  const size_t size = PSG_RB_HEADER_SIZE + 8 * pending;
  if (!buffer) return size;
  if (capacity < size) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  write_head(out);
  put_u32(out + 64, uint32_t(pending));
  uint8_t* samples = out + PSG_RB_HEADER_SIZE;
  const size_t bytes = 2 * pending;
  copy_out(samples, s_scratch, s_scratch_read, pending);
  copy_out(samples + bytes, s_raw_scratch, s_scratch_read, pending);
  copy_out(samples + 2 * bytes, s_aud_separate ? s_aud_scratch : s_scratch, s_scratch_read, pending);
  copy_out(samples + 3 * bytes, s_aud_separate ? s_aud_raw : s_raw_scratch, s_scratch_read, pending);
  return size;
}

int psg_rb_load(const void* buffer, size_t length) {
  ensure_init();
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  if (!in || length < PSG_RB_HEADER_SIZE) {
    std::fprintf(stderr, "[psg] rollback section refused: %zu bytes, shorter than %u\n", in ? length : 0,
                 unsigned(PSG_RB_HEADER_SIZE));
    return 0;
  }
  const uint32_t pending = get_u32(in + 64);
  if (pending > PSG_RING_SAMPLES || length != PSG_RB_HEADER_SIZE + 8 * size_t(pending)) {
    std::fprintf(stderr, "[psg] rollback section refused: %zu bytes for %u pending samples\n", length,
                 unsigned(pending));
    return 0;
  }
  if (const char* fault = head_fault(in)) {
    std::fprintf(stderr, "[psg] rollback section refused: %s\n", fault);
    return 0;
  }
  install_head(in);
  const uint8_t* samples = in + PSG_RB_HEADER_SIZE;
  const size_t bytes = 2 * size_t(pending);
  std::memcpy(s_scratch, samples, bytes);
  std::memcpy(s_raw_scratch, samples + bytes, bytes);
  std::memcpy(s_aud_scratch, samples + 2 * bytes, bytes);
  std::memcpy(s_aud_raw, samples + 3 * bytes, bytes);
  s_scratch_read = 0;
  s_scratch_write = pending;
  s_aud_separate = pending > 0 || s_aud.mask != PSG_AUDITION_ALL;
  return 1;
}

// ---- digest ----------------------------------------------------------------------

uint64_t psg_cosim_hash(void) {
  ensure_init();
  uint64_t h = kFnvBasis;
  auto mix = [&h](uint64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) {
      h ^= uint8_t(v >> (8 * k));
      h *= kFnvPrime;
    }
  };
  const PsgState& st = s_psg;
  for (int c = 0; c < 3; ++c) mix(st.period[c], 2);
  for (int c = 0; c < 3; ++c) mix(uint32_t(st.counter[c]), 4);
  for (int c = 0; c < 3; ++c) mix(st.flipflop[c], 1);
  for (int c = 0; c < 4; ++c) mix(st.atten[c], 1);
  mix(st.noise_ctrl, 1);
  mix(uint32_t(st.noise_counter), 4);
  mix(st.shift, 2);
  mix(st.divider, 1);
  mix(st.noise_out, 1);
  mix(st.latch, 1);
  mix(uint32_t(st.y), 4);
  mix(uint32_t(st.x), 4);
  mix(s_leftover_master_cycles, 4);
  return h;
}
