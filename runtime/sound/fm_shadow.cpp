// Enhanced FM path: the switches, the second core (our fm::Chip, YM2612 or
// YM3438) with its light one-pole output filter and f32 ring, verification
// and substitution, and following the native core through its restores.
//
// Sections: state; set-up; generation; verification; native restores; views.
//
// Threads: the mixer's shadow job (on the worker while the native replay runs)
// alone writes and advances the core and fills the ring; verification, the
// restores and set-up run on the emulation thread with the worker joined.
#include "runtime/sound/fm_shadow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/process.h"
#include "runtime/sound/audio_shadow.h"
#include "runtime/sound/fm/fm_chip.h"
#include "runtime/sound/fm_shadow_internal.h"

namespace {

// ---- state -----------------------------------------------------------------

constexpr size_t kChunk = 64;  // frames generated per core call

alignas(fm::Chip) unsigned char s_core_storage[sizeof(fm::Chip)];
fm::Chip* s_core;  // made at the first initialisation, never freed

bool s_enabled;         // armed
bool s_ladder_correct;  // YM3438 chosen
bool s_inited;

uint32_t s_master_accum;  // below 1,008
int32_t s_lpf_out[2];     // last filtered output, left and right

// Enhanced frames since the last verification (left, right). Verification
// empties the ring, so write never passes its end and read stays 0.
float s_scratch[FM_SHADOW_RING_FRAMES][2];
size_t s_scratch_read, s_scratch_write;

ShadowVerifier s_vf;

FmShadowTap s_tap;
void* s_tap_user;

// ---- set-up ----------------------------------------------------------------

void initialise() {
  const fm::Variant variant = s_ladder_correct ? fm::Variant::ym3438 : fm::Variant::ym2612;
  // fm::Chip is trivially destructible: a core of the other variant (a later
  // initialisation with the other switch) is simply made again in place.
  static_assert(std::is_trivially_destructible_v<fm::Chip>);
  if (!s_core || s_core->variant() != variant) s_core = new (s_core_storage) fm::Chip(variant);
  s_core->reset();
  s_scratch_read = s_scratch_write = 0;
  s_master_accum = 0;
  s_lpf_out[0] = s_lpf_out[1] = 0;
  shadow_verifier_init(&s_vf);
  s_inited = true;
}

inline void ensure_init() {
  if (!s_inited) initialise();
}

}  // namespace

int fm_shadow_init(void) {
  s_enabled = platform_env_flag("GENESIS_AUDIO_SHADOW");
  const char* ladder = std::getenv("GENESIS_FM_LADDER");
  s_ladder_correct = ladder && std::strcmp(ladder, "off") == 0;
  if (!s_enabled) return 0;
  initialise();
  std::fprintf(stderr,
               "[AUDIO-SHADOW] FM shadow ARMED (DAC=%s). Canon FM remains authoritative + oracle; substitution only "
               "after a proven window.\n",
               s_ladder_correct ? "ym3438 ladder-free" : "ym2612 (authentic ladder)");
  return 1;
}

int fm_shadow_enabled(void) { return s_enabled ? 1 : 0; }

int fm_shadow_active(void) { return s_enabled && s_vf.active ? 1 : 0; }

void fm_shadow_reset(void) {
  if (s_enabled) initialise();
}

// ---- generation ------------------------------------------------------------

void fm_shadow_write(uint8_t port, uint8_t value) {
  if (!s_enabled || port > 3) return;
  ensure_init();
  s_core->write(port, value);
}

// One frame per 1,008 master cycles; a full ring drops the surplus without
// clocking the core. Each side: x = trunc(out x 195 / 256) as the native glue
// scales it, then y = trunc((6,554 y' + 58,982 x) / 65,536), a pole that keeps
// 10 % of the previous output (the native low-pass keeps 71 %).
void fm_shadow_advance(uint32_t master_cycles) {
  if (!s_enabled) return;
  ensure_init();
  const uint64_t total = uint64_t(s_master_accum) + master_cycles;
  s_master_accum = uint32_t(total % FM_SHADOW_CYCLES_PER_FRAME);
  uint64_t n = total / FM_SHADOW_CYCLES_PER_FRAME;
  const size_t room = FM_SHADOW_RING_FRAMES - s_scratch_write;
  if (n > room) n = room;
  fm::StereoSample out[kChunk];
  int32_t yl = s_lpf_out[0], yr = s_lpf_out[1];
  while (n) {
    const size_t c = n < kChunk ? size_t(n) : kChunk;
    s_core->generate(out, c);
    float(*dst)[2] = s_scratch + s_scratch_write;
    for (size_t i = 0; i < c; ++i) {
      const int32_t xl = out[i].left * 195 / 256, xr = out[i].right * 195 / 256;
      yl = int32_t((6554 * int64_t(yl) + 58982 * int64_t(xl)) / 65536);
      yr = int32_t((6554 * int64_t(yr) + 58982 * int64_t(xr)) / 65536);
      dst[i][0] = float(yl);
      dst[i][1] = float(yr);
    }
    s_scratch_write += c;
    n -= c;
  }
  s_lpf_out[0] = yl;
  s_lpf_out[1] = yr;
}

// ---- verification ----------------------------------------------------------

namespace {

inline int16_t clamp16(float v) {
  const int32_t t = v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : int32_t(v);  // truncates toward zero
  return int16_t(t);
}

}  // namespace

void fm_shadow_verify_and_substitute(int16_t* fm_out, size_t n) {
  if (!s_enabled) return;
  ensure_init();
  const size_t unread = s_scratch_write - s_scratch_read;
  const size_t k = n < unread ? n : unread;
  const float(*enh)[2] = s_scratch + s_scratch_read;
  for (size_t i = 0; i < k; ++i) {
    const float gain = s_vf.gain;
    shadow_verifier_judge(&s_vf, fm_out[2 * i] / 32768.0f, fm_out[2 * i + 1] / 32768.0f,
                          enh[i][0] / 32768.0f * gain, enh[i][1] / 32768.0f * gain);
  }
  if (s_vf.message[0]) {
    std::fprintf(stderr, "[AUDIO-SHADOW] DEGRADED \u2014 reverting to canon FM: %s\n", s_vf.message);
    s_vf.message[0] = 0;
  }
  if (s_tap) s_tap(&enh[0][0], k, s_tap_user);
  if (s_vf.active) {
    const float gain = s_vf.gain;
    for (size_t i = 0; i < k; ++i) {
      fm_out[2 * i] = clamp16(enh[i][0] * gain);
      fm_out[2 * i + 1] = clamp16(enh[i][1] * gain);
    }
  }
  s_scratch_read = s_scratch_write = 0;  // frames not matched this frame are dropped
}

// ---- native restores -------------------------------------------------------

// The enhanced core is in no saved state: whenever the native core is
// restored (state file, rollback section: a state load, Return to Title, a
// probe or replay load) it takes the same image and accumulator, so both
// cores go on from the same point instead of the enhanced one playing stale
// registers into the next windows.
void fm_shadow_take_native(const uint8_t* image, size_t length, uint32_t master_accum) {
  if (!s_enabled) return;
  ensure_init();
  if (!s_core->restore_state(image, length)) return;  // the native core took it: cannot happen
  s_scratch_read = s_scratch_write = 0;
  s_master_accum = master_accum % FM_SHADOW_CYCLES_PER_FRAME;
}

// ---- views -----------------------------------------------------------------

void fm_shadow_set_tap(FmShadowTap tap, void* user) {
  s_tap = tap;
  s_tap_user = user;
}

const ShadowVerifier* fm_shadow_verifier(void) { return &s_vf; }

size_t fm_shadow_save_core(uint8_t* buffer, size_t capacity) {
  if (!buffer) return fm::Chip::state_size();
  return s_core ? s_core->save_state(buffer, capacity) : 0;
}

int fm_shadow_ladder_free(void) { return s_core && s_core->variant() == fm::Variant::ym3438 ? 1 : 0; }

size_t fm_shadow_unread(void) { return s_scratch_write - s_scratch_read; }

uint32_t fm_shadow_accumulator(void) { return s_master_accum; }

void fm_shadow_filter(int32_t* left, int32_t* right) {
  if (left) *left = s_lpf_out[0];
  if (right) *right = s_lpf_out[1];
}
