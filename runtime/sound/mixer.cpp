// End-of-frame mixer: the drain (pop, pair guard, stable sort, cut and
// requeue, replay inline or through the shadow executor, render, the enhanced
// path's hook, cross-fades), the environment switches and the applied-write
// dump.
//
// Sections: state; environment; set-up; sort; replay; render and cross-fade;
// drain.
#include "runtime/sound/mixer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "runtime/sound/audio_event.h"
#include "runtime/sound/fm_shadow.h"
#include "runtime/sound/mixer_internal.h"
#include "runtime/sound/sn76489.h"
#include "runtime/sound/ym2612.h"
#include "runtime/state/chip_trace.h"

namespace {

// ---- state -----------------------------------------------------------------

constexpr size_t kMaxEvents = 262144;

// The working list as two parallel arrays (events, pop indices), and their
// merge scratch; the sorted list lies in one pair or the other.
AudioEvent s_events[2][kMaxEvents];
uint32_t s_pop_index[2][kMaxEvents];

int16_t s_fm_raw[2 * YM2612_RING_FRAMES];
int16_t s_psg_raw[PSG_RING_SAMPLES];

int s_filter_bypass;
int s_filter_started;
uint32_t s_fm_filter_mix, s_psg_filter_mix;
uint32_t s_fm_filter_span = 1, s_psg_filter_span = 1;

int s_audition_enabled;
int16_t s_aud_fm[2 * YM2612_RING_FRAMES], s_aud_fm_raw[2 * YM2612_RING_FRAMES];
int16_t s_aud_psg[PSG_RING_SAMPLES], s_aud_psg_raw[PSG_RING_SAMPLES];

MixerShadowExecutor s_executor;
void* s_executor_context;

bool s_environment_read;
MixerToggles s_toggles;
FILE* s_applied_dump;

// ---- job records -----------------------------------------------------------

struct FmPart {
  const AudioEvent* events;  // the replayed list (PSG writes among them are skipped)
  size_t count;
  uint32_t frame;
  int16_t* out;
  size_t cap;
  size_t produced;  // written by the main job
  int16_t* raw;
};

struct PsgPart {
  const AudioEvent* events;
  size_t count;
  uint32_t frame;
  int16_t* out;
  size_t cap;
  size_t produced;  // written by the main job
  int no_leftover;
  int16_t* raw;
};

struct MainJob {
  FmPart* fm;
  PsgPart* psg;
};

}  // namespace

// ---- environment -------------------------------------------------------------

void mixer_read_environment(void) {
  s_environment_read = true;
  s_toggles.no_spread = platform_env_flag("GENESIS_MIXER_NO_SPREAD");
  s_toggles.no_pairguard = platform_env_flag("GENESIS_MIXER_NO_PAIRGUARD");
  s_toggles.no_leftover = platform_env_flag("GENESIS_MIXER_NO_LEFTOVER");
  s_toggles.no_clamp = platform_env_flag("GENESIS_MIXER_NO_CLAMP");  // reported only
  if (s_toggles.no_spread || s_toggles.no_pairguard || s_toggles.no_leftover || s_toggles.no_clamp)
    std::fprintf(stderr, "[MIXER-TOGGLE] no_spread=%d no_pairguard=%d no_leftover=%d no_clamp=%d\n",
                 s_toggles.no_spread, s_toggles.no_pairguard, s_toggles.no_leftover, s_toggles.no_clamp);
  if (s_applied_dump) {
    std::fclose(s_applied_dump);
    s_applied_dump = nullptr;
  }
  const char* dump = std::getenv("GENESIS_AUDIO_APPLIEDDUMP");
  if (dump && dump[0]) s_applied_dump = std::fopen(dump, "w");  // failing: no dump, silently
}

MixerToggles mixer_toggles(void) { return s_toggles; }

void mixer_filter_positions(uint32_t* fm, uint32_t* psg) {
  if (fm) *fm = s_fm_filter_mix;
  if (psg) *psg = s_psg_filter_mix;
}

// ---- set-up ------------------------------------------------------------------------

int audio_mixer_init(void) {
  ym2612_init();
  psg_init();
  fm_shadow_init();
  s_fm_filter_span = ym2612_sample_rate() / 200;
  s_psg_filter_span = psg_sample_rate() / 200;
  if (!s_fm_filter_span) s_fm_filter_span = 1;
  if (!s_psg_filter_span) s_psg_filter_span = 1;
  s_filter_started = 0;
  s_fm_filter_mix = s_filter_bypass ? s_fm_filter_span : 0;
  s_psg_filter_mix = s_filter_bypass ? s_psg_filter_span : 0;
  return 1;
}

void audio_mixer_set_filter_bypass(int on) {
  s_filter_bypass = on != 0;
  if (!s_filter_started) {
    s_fm_filter_mix = s_filter_bypass ? s_fm_filter_span : 0;
    s_psg_filter_mix = s_filter_bypass ? s_psg_filter_span : 0;
  }
}

void audio_mixer_set_audition(int on, uint32_t mask) {
  s_audition_enabled = on != 0;
  ym2612_set_audition_channels(s_audition_enabled ? mask & 0x7F : YM2612_AUDITION_ALL);
  psg_set_audition_channels(s_audition_enabled ? (mask >> 7) & 0xF : PSG_AUDITION_ALL);
}

void audio_mixer_set_shadow_executor(MixerShadowExecutor executor, void* context) {
  s_executor = executor;
  s_executor_context = context;
}

namespace {

// ---- sort ----------------------------------------------------------------------------

// End of the ascending run that starts at from.
size_t run_end(const AudioEvent* ev, size_t from, size_t n) {
  size_t i = from + 1;
  while (i < n && ev[i - 1].stamp <= ev[i].stamp) ++i;
  return i;
}

// Bottom-up natural merge sort by unsigned stamp, stable (the left run wins
// ties): merges neighbouring ascending runs until one is left. Returns which
// pair of arrays (0 or 1) holds the sorted list.
int sort_by_stamp(size_t n) {
  int src = 0;
  if (n < 2 || run_end(s_events[0], 0, n) == n) return src;
  for (;;) {
    const AudioEvent* ev = s_events[src];
    const uint32_t* pi = s_pop_index[src];
    AudioEvent* out = s_events[src ^ 1];
    uint32_t* out_pi = s_pop_index[src ^ 1];
    size_t runs = 0;
    for (size_t a = 0; a < n;) {
      const size_t b = run_end(ev, a, n);
      const size_t c = b < n ? run_end(ev, b, n) : n;
      size_t i = a, j = b, o = a;
      while (i < b && j < c) {
        const size_t take = ev[j].stamp < ev[i].stamp ? j++ : i++;
        out[o] = ev[take];
        out_pi[o++] = pi[take];
      }
      std::memcpy(out + o, ev + i, (b - i) * sizeof *ev);
      std::memcpy(out_pi + o, pi + i, (b - i) * sizeof *pi);
      o += b - i;
      std::memcpy(out + o, ev + j, (c - j) * sizeof *ev);
      std::memcpy(out_pi + o, pi + j, (c - j) * sizeof *pi);
      ++runs;
      a = c;
    }
    src ^= 1;
    if (runs == 1) return src;
  }
}

// ---- replay ---------------------------------------------------------------------------

inline uint32_t later(uint32_t stamp, uint32_t position) { return stamp > position ? stamp : position; }

void dump_line(const AudioEvent& e, uint32_t t, uint32_t pop) {
  if (e.port == AUDIO_EVENT_PORT_PSG)
    std::fprintf(s_applied_dump, "f=%lu APP PSG $%02X cyc=%u pi=%u\n", (unsigned long)g_snd_frame, unsigned(e.value),
                 unsigned(t), unsigned(pop));
  else
    std::fprintf(s_applied_dump, "f=%lu APP FM  p%u $%02X cyc=%u pi=%u\n", (unsigned long)g_snd_frame,
                 unsigned(e.port), unsigned(e.value), unsigned(t), unsigned(pop));
}

// Both chips in event order, each advanced only up to the next write's time;
// the inline path, the only one that writes the dump as it goes.
void replay_inline(const AudioEvent* ev, const uint32_t* pop, size_t k, uint32_t frame) {
  uint32_t fm_pos = 0, psg_pos = 0;
  for (size_t i = 0; i < k; ++i) {
    const AudioEvent& e = ev[i];
    uint32_t t;
    if (e.port == AUDIO_EVENT_PORT_PSG) {
      t = later(e.stamp, psg_pos);
      if (t > psg_pos) psg_advance(t - psg_pos);
      psg_write(e.value);
      psg_pos = t;
    } else if (e.port < AUDIO_EVENT_PORT_PSG) {
      t = later(e.stamp, fm_pos);
      if (t > fm_pos) {
        ym2612_advance(t - fm_pos);
        fm_shadow_advance(t - fm_pos);
      }
      ym2612_write(e.port, e.value);
      fm_shadow_write(e.port, e.value);
      fm_pos = t;
    } else {
      continue;
    }
    if (s_applied_dump) dump_line(e, t, pop[i]);
  }
  if (fm_pos < frame) {
    ym2612_advance(frame - fm_pos);
    fm_shadow_advance(frame - fm_pos);
  }
  if (psg_pos < frame) psg_advance(frame - psg_pos);
}

// The FM writes into the native core alone, or into the enhanced one alone.
template <bool kShadow>
void replay_fm(const FmPart& p) {
  uint32_t pos = 0;
  for (size_t i = 0; i < p.count; ++i) {
    const AudioEvent& e = p.events[i];
    if (e.port >= AUDIO_EVENT_PORT_PSG) continue;
    const uint32_t t = later(e.stamp, pos);
    if (t > pos) {
      if constexpr (kShadow) fm_shadow_advance(t - pos);
      else ym2612_advance(t - pos);
    }
    if constexpr (kShadow) fm_shadow_write(e.port, e.value);
    else ym2612_write(e.port, e.value);
    pos = t;
  }
  if (pos < p.frame) {
    if constexpr (kShadow) fm_shadow_advance(p.frame - pos);
    else ym2612_advance(p.frame - pos);
  }
}

void replay_psg(const PsgPart& p) {
  uint32_t pos = 0;
  for (size_t i = 0; i < p.count; ++i) {
    const AudioEvent& e = p.events[i];
    if (e.port != AUDIO_EVENT_PORT_PSG) continue;
    const uint32_t t = later(e.stamp, pos);
    if (t > pos) psg_advance(t - pos);
    psg_write(e.value);
    pos = t;
  }
  if (pos < p.frame) psg_advance(p.frame - pos);
}

// ---- render and cross-fade ---------------------------------------------------------------

// Step 9: both blocks out of the chips' rings (the audition mixes first).
void render(FmPart& fm, PsgPart& psg) {
  const size_t fm_avail = ym2612_samples_available(), psg_avail = psg_samples_available();
  fm.produced = fm.out && fm.cap ? (fm_avail < fm.cap ? fm_avail : fm.cap) : 0;
  psg.produced = psg.out && psg.cap ? (psg_avail < psg.cap ? psg_avail : psg.cap) : 0;
  if (s_audition_enabled) {
    ym2612_peek_audition(s_aud_fm, s_aud_fm_raw, fm.produced);
    psg_peek_audition(s_aud_psg, s_aud_psg_raw, psg.produced);
  }
  if (fm.produced) fm.produced = ym2612_render_pair(fm.out, fm.raw, fm.produced);
  if (psg.produced) psg.produced = psg_render_pair(psg.out, psg.raw, psg.produced);
}

void main_job(void* argument) {
  MainJob* job = static_cast<MainJob*>(argument);
  replay_fm<false>(*job->fm);
  replay_psg(*job->psg);
  if (!job->psg->no_leftover) psg_reset_leftover();
  render(*job->fm, *job->psg);
}

void shadow_job(void* argument) { replay_fm<true>(*static_cast<const FmPart*>(argument)); }

// The dump of the executor path, after both jobs: t is each chip's running
// maximum of the stamps, as the replay had it.
void dump_after(const AudioEvent* ev, const uint32_t* pop, size_t k) {
  uint32_t fm_pos = 0, psg_pos = 0;
  for (size_t i = 0; i < k; ++i) {
    uint32_t& pos = ev[i].port == AUDIO_EVENT_PORT_PSG ? psg_pos : fm_pos;
    if (ev[i].port > AUDIO_EVENT_PORT_PSG) continue;
    pos = later(ev[i].stamp, pos);
    dump_line(ev[i], pos, pop[i]);
  }
}

// One output's cross-fade toward the bypass target: per frame, with m the
// position, out = (out x (span - m) + raw x m) / span when m != 0, then m
// steps once toward the target. touch = false steps the position only.
void filter_present(int16_t* out, const int16_t* raw, size_t frames, int channels, uint32_t span, uint32_t* position,
                    bool touch) {
  const uint32_t target = s_filter_bypass ? span : 0;
  uint32_t m = *position;
  for (size_t i = 0; i < frames; ++i) {
    if (m == target) {  // settled: filtered as it is, or all raw
      if (m && touch) std::memcpy(out + i * channels, raw + i * channels, (frames - i) * channels * sizeof *out);
      break;
    }
    if (m && touch)
      for (int c = 0; c < channels; ++c) {
        int16_t& o = out[i * channels + c];
        o = int16_t((int64_t(o) * int64_t(span - m) + int64_t(raw[i * channels + c]) * int64_t(m)) / int64_t(span));
      }
    m = m < target ? m + 1 : m - 1;
  }
  *position = m;
}

// The executor path needs separate output buffers: the main job writes them
// while the shadow job runs. Absurd sizes count as overlapping.
bool buffers_apart(const int16_t* fm_out, size_t fm_cap, const int16_t* psg_out, size_t psg_cap) {
  if (!fm_out || !psg_out || !fm_cap || !psg_cap) return true;
  if (fm_cap >= (uint64_t(1) << 62) || psg_cap > size_t(INT64_MAX)) return false;
  const uintptr_t a0 = reinterpret_cast<uintptr_t>(fm_out), b0 = reinterpret_cast<uintptr_t>(psg_out);
  const uintptr_t a1 = a0 + fm_cap * 4, b1 = b0 + psg_cap * 2;
  if (a1 < a0 || b1 < b0) return false;
  return a1 <= b0 || b1 <= a0;
}

}  // namespace

// ---- drain ---------------------------------------------------------------------------------

void audio_mixer_drain(uint32_t frame_master_cycles, int16_t* fm_out, size_t fm_cap, size_t* fm_count,
                       int16_t* psg_out, size_t psg_cap, size_t* psg_count) {
  const uint32_t frame = frame_master_cycles;
  // 1. The switches, once.
  if (!s_environment_read) mixer_read_environment();

  // 2. Pop everything, numbered in pop order.
  size_t n = 0;
  while (n < kMaxEvents && audio_event_pop(&s_events[0][n])) {
    s_pop_index[0][n] = uint32_t(n);
    ++n;
  }

  // 3. Pair guard: an address write takes the stamp of the data write after it.
  if (!s_toggles.no_pairguard) {
    bool seen[2] = {false, false};
    uint32_t data_stamp[2] = {0, 0};
    for (size_t i = n; i-- > 0;) {
      AudioEvent& e = s_events[0][i];
      if (e.port >= AUDIO_EVENT_PORT_PSG) continue;
      const int part = e.port >> 1;
      if (e.port & 1) {
        seen[part] = true;
        data_stamp[part] = e.stamp;
      } else {
        if (seen[part]) e.stamp = data_stamp[part];
        seen[part] = false;
      }
    }
  }

  // 4. Stable sort by stamp.
  const int sorted = sort_by_stamp(n);
  AudioEvent* ev = s_events[sorted];
  const uint32_t* pop = s_pop_index[sorted];

  // 5. The cut: this frame's writes are replayed, the rest put back, a
  // trailing address write with them so that it waits for its data.
  size_t k = n;
  if (!s_toggles.no_spread) {
    size_t lo = 0, hi = n;  // first stamp above the frame
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (ev[mid].stamp <= frame) lo = mid + 1;
      else hi = mid;
    }
    k = lo;
    if (k > 0 && (ev[k - 1].port == 0 || ev[k - 1].port == 2)) --k;
    for (size_t i = k; i < n; ++i) ev[i].stamp = ev[i].stamp > frame ? ev[i].stamp - frame : 0;
    audio_event_requeue(ev + k, n - k);
  }

  // 6-9. Replay and render, through the executor when the enhanced path runs
  // on a worker and the output buffers do not overlap.
  FmPart fm = {ev, k, frame, fm_out, fm_cap, 0, s_fm_raw};
  PsgPart psg = {ev, k, frame, psg_out, psg_cap, 0, s_toggles.no_leftover, s_psg_raw};
  if (s_executor && fm_shadow_enabled() && buffers_apart(fm_out, fm_cap, psg_out, psg_cap)) {
    MainJob job = {&fm, &psg};
    s_executor(main_job, &job, shadow_job, &fm, s_executor_context);
    if (s_applied_dump) dump_after(ev, pop, k);
  } else {
    replay_inline(ev, pop, k, frame);
    if (!s_toggles.no_leftover) psg_reset_leftover();
    render(fm, psg);
  }
  const size_t fm_n = fm.produced, psg_n = psg.produced;

  // 10. The enhanced path may replace the FM block; audition overwrites both.
  if (fm_n) fm_shadow_verify_and_substitute(fm_out, fm_n);
  const int16_t* fm_raw = s_fm_raw;
  const int16_t* psg_raw = s_psg_raw;
  if (s_audition_enabled) {
    if (fm_n) std::memcpy(fm_out, s_aud_fm, 4 * fm_n);
    if (psg_n) std::memcpy(psg_out, s_aud_psg, 2 * psg_n);
    fm_raw = s_aud_fm_raw;
    psg_raw = s_aud_psg_raw;
  }

  // 11. Cross-fades toward the bypass target. While the enhanced output is
  // in use the FM position steps without touching it.
  filter_present(fm_out, fm_raw, fm_n, 2, s_fm_filter_span, &s_fm_filter_mix,
                 !fm_shadow_active() || s_audition_enabled);
  filter_present(psg_out, psg_raw, psg_n, 1, s_psg_filter_span, &s_psg_filter_mix, true);

  // 12.
  if (fm_n || psg_n) s_filter_started = 1;
  if (fm_count) *fm_count = fm_n;
  if (psg_count) *psg_count = psg_n;
}
