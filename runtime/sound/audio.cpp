// Audio output: the setters, the SDL device with its bridge, the frame
// delivery (mix, capture, volume, push under the device lock), the callback,
// the delivery statistics with their rings and the dump, and the buffer trace.
//
// Sections: state; setters; frame mix; delivery bookkeeping; device;
// callback; per frame; queries and the dump.
#include "runtime/sound/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/sound/audio_internal.h"

namespace {

// ---- state -----------------------------------------------------------------

constexpr int kDefaultOutputRate = 48000;
constexpr int kFullVolume = 256;
constexpr double kPrerollMs = 200.0;
constexpr uint32_t kNoMinimum = 0xFFFFFFFFu;

SDL_AudioDeviceID s_dev;
int s_bridge_ready;      // the bridge exists and the callback may pull
int s_playback_enabled;  // frames go to the bridge
int s_output_rate = kDefaultOutputRate;
int s_master_vol = kFullVolume;
int s_psg_vol_div = 8;
double s_mix_rate;
AudioExtraSource s_extra_source;

RabBridge s_bridge;
int16_t s_out[2 * AUDIO_MAX_FRAMES];
AudioFmStretch s_fm_stretch;  // the FM stretch's position and history across frames
float s_prepared[2 * AUDIO_MAX_FRAMES];

AudioStats s_stats = {0, 0, 0, 0, 0, 0, 0, 0, kNoMinimum};
AudioHostTiming s_host_timing;
uint32_t s_callback_peak_us;  // written by the callback, read and reset under the lock
uint64_t s_prev_underruns;
uint64_t s_last_flush_pc;     // 0: no delivery yet
uint64_t s_perf_freq = 1;

AudioDeliveryEvent s_evt_ring[AUDIO_EVENT_RING];
uint32_t s_evt_head, s_evt_count;
AudioDepthRecord s_depth_ring[AUDIO_DEPTH_RING];
uint32_t s_depth_head, s_depth_count;

// GENESIS_AUDIO_BUFFER_TRACE: where the time of a delivery goes, in
// performance-counter ticks, and what the callback did, reported at close.
struct BufferTrace {
  int on;
  uint64_t prepared, fallback;  // blocks pushed prepared / through rab_push
  uint64_t prepare_ticks, publish_ticks, publish_max_ticks, exclusion_ticks;
  uint64_t callbacks, callback_peak_us, wait_peak_us;  // callbacks and their peak: audio thread
  uint64_t conceals, repeated, underruns, overflows, fill_us;  // the bridge's at close
};
BufferTrace s_trace;

uint32_t ticks_to_us(uint64_t ticks) {
  const double us = double(ticks) * 1e6 / double(s_perf_freq);
  return us >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(us);
}

double ticks_to_us_f(uint64_t ticks) { return double(ticks) * 1e6 / double(s_perf_freq); }

int16_t clamp16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

// Under the device lock: the bridge starts over, and with it the underrun
// and interval bookkeeping of the deliveries.
void reset_bridge_locked(void) {
  rab_reset(&s_bridge);
  s_prev_underruns = 0;
  s_last_flush_pc = 0;
}

}  // namespace

// ---- setters ---------------------------------------------------------------

void audio_set_output_rate(int hz) { s_output_rate = hz >= 8000 && hz <= 192000 ? hz : kDefaultOutputRate; }

void audio_set_master_volume(int percent) { s_master_vol = std::clamp(percent, 0, 100) * kFullVolume / 100; }

void audio_set_psg_vol_div(int div) {
  if (div >= 1 && div <= 64) s_psg_vol_div = div;
}

void audio_set_extra_source(AudioExtraSource source) { s_extra_source = source; }

int audio_output_rate(void) { return s_output_rate; }
int audio_master_volume(void) { return s_master_vol; }
int audio_psg_vol_div(void) { return s_psg_vol_div; }

// ---- frame mix -------------------------------------------------------------

namespace {

// One FM frame of the stream: history (negative i) or block.
struct FmSource {
  const int16_t* history;  // AUDIO_FM_HISTORY frames, index -AUDIO_FM_HISTORY..-1
  const int16_t* block;
  const int16_t* at(int64_t i) const { return i < 0 ? history + 2 * (i + AUDIO_FM_HISTORY) : block + 2 * i; }
};

// The stretch of one frame: the first position, in 1 / d input frames, and the
// step between output frames. Nominal is one mixer frame of FM time over n;
// a block that cannot carry it is stretched from the position (within the
// history and the block) to two frames before its end.
void stretch_plan(AudioFmStretch* st, size_t fm_count, size_t n, int64_t d, int64_t* first, int64_t* step) {
  const int64_t h = AUDIO_FM_HISTORY, count = int64_t(fm_count), frames = int64_t(n);
  if (st->n == 0) {
    st->position = -2 * d;
  } else if (st->n != n) {
    st->position = st->position * frames / int64_t(st->n);
  }
  st->n = uint32_t(n);
  int64_t p = st->position;
  const int64_t nominal = AUDIO_MIX_FRAME_CYCLES;  // (895,780 / 1,008) / n input frames, in 1 / d
  const int64_t last = p + (frames - 1) * nominal;
  const int64_t carry = p + frames * nominal - count * d;
  if (p >= -h * d && last < (count - 1) * d && carry >= -h * d) {
    *first = p;
    *step = nominal;
    return;
  }
  if (p < -h * d || p > (count - 2) * d) p = -2 * d;
  *first = p;
  *step = ((count - 2) * d - p) / frames;
}

}  // namespace

size_t audio_frame_mix(AudioFmStretch* st, const int16_t* fm, size_t fm_count, const int16_t* psg,
                       size_t psg_count, int psg_div, int16_t* out) {
  const size_t n = std::min(psg_count, size_t(AUDIO_MAX_FRAMES));
  if (!fm) fm_count = 0;
  // Truncating division by psg_div as a multiply: with m = floor(2^32 / d) + 1
  // the error of |p| x m / 2^32 stays below 32,768 / 2^32, less than the
  // 1 / 64 a quotient's fraction keeps below 1, so the quotient is exact.
  const uint64_t m = (uint64_t(1) << 32) / uint64_t(psg_div) + 1;
  auto psg_at = [&](size_t i) {
    const int32_t sign = psg[i] < 0 ? -1 : 0;
    const uint64_t magnitude = uint64_t(uint32_t((int32_t(psg[i]) ^ sign) - sign));
    return (int32_t((magnitude * m) >> 32) ^ sign) - sign;
  };
  if (fm_count == 0 || n == 0) {
    for (size_t i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = clamp16(psg_at(i));
    return n;
  }
  // Positions in 1 / d input frames, d = 1,008 x n: a whole index and a
  // fraction below d, whose 15-bit weight is fraction x 2^47 / d >> 32.
  const int64_t d = int64_t(AUDIO_FM_SAMPLE_CYCLES) * int64_t(n);
  int64_t first = 0, step = 0;
  stretch_plan(st, fm_count, n, d, &first, &step);
  const FmSource src = {st->history, fm};
  const uint64_t inv = (uint64_t(1) << 47) / uint64_t(d);
  const int64_t step_whole = step / d, step_frac = step % d;
  int64_t index = first >= 0 ? first / d : -((-first + d - 1) / d);
  int64_t frac = first - index * d;
  for (size_t i = 0; i < n; ++i) {
    const int16_t* a = src.at(index);
    const int16_t* b = src.at(index + 1);
    const int32_t w = int32_t((uint64_t(frac) * inv) >> 32);
    const int32_t p = psg_at(i);
    out[2 * i] = clamp16(p + a[0] + (((b[0] - a[0]) * w) >> 15));
    out[2 * i + 1] = clamp16(p + a[1] + (((b[1] - a[1]) * w) >> 15));
    index += step_whole;
    frac += step_frac;
    if (frac >= d) frac -= d, ++index;
  }
  st->position = index * d + frac - int64_t(fm_count) * d;
  // The last AUDIO_FM_HISTORY frames of history and block, for the next frame.
  int16_t keep[2 * AUDIO_FM_HISTORY];
  for (int64_t k = 0; k < AUDIO_FM_HISTORY; ++k) {
    const int16_t* f = src.at(int64_t(fm_count) - AUDIO_FM_HISTORY + k);
    keep[2 * k] = f[0];
    keep[2 * k + 1] = f[1];
  }
  std::memcpy(st->history, keep, sizeof keep);
  return n;
}

void audio_apply_volume(int16_t* samples, size_t count, int volume) {
  for (size_t i = 0; i < count; ++i) samples[i] = int16_t(int32_t(samples[i]) * volume / kFullVolume);
}

// ---- delivery bookkeeping --------------------------------------------------

void audio_delivery_note(uint32_t frame, uint32_t flush, uint32_t queued, uint32_t dt_us, uint64_t bridge_underruns) {
  s_depth_ring[s_depth_head] = {frame, queued, dt_us};
  s_depth_head = (s_depth_head + 1) % AUDIO_DEPTH_RING;
  s_depth_count += 1;
  // The first flushes fill the bridge up to its start; what happens there is
  // not an anomaly.
  if (flush > AUDIO_WARMUP_FLUSHES) {
    if (queued < s_stats.min_queued_ms) s_stats.min_queued_ms = queued;
    if (bridge_underruns != s_prev_underruns) {
      s_evt_ring[s_evt_head] = {frame, flush, dt_us, AUDIO_EVENT_UNDERRUN};
      s_evt_head = (s_evt_head + 1) % AUDIO_EVENT_RING;
      s_evt_count += 1;
      const uint32_t event = ++s_stats.underrun_events;
      if (event <= 20 || event % 100 == 0)
        fprintf(stderr, "[AUDIO-DELIVERY] %s frame=%u flush=%u %s=%u (event %u)\n", "UNDERRUN", frame, flush,
                "dt_us", dt_us, event);
    }
  }
  s_prev_underruns = bridge_underruns;
}

void audio_reset_statistics(void) {
  s_stats = AudioStats{0, 0, 0, 0, 0, 0, 0, 0, kNoMinimum};
  s_host_timing = AudioHostTiming{};
  s_callback_peak_us = 0;
  s_prev_underruns = 0;
  s_last_flush_pc = 0;
  s_evt_head = s_evt_count = 0;
  s_depth_head = s_depth_count = 0;
}

// ---- device ----------------------------------------------------------------

int audio_init(int mix_rate) {
  const char* trace = getenv("GENESIS_AUDIO_BUFFER_TRACE");
  s_trace = BufferTrace{};
  s_trace.on = trace && trace[0] && strcmp(trace, "0") != 0;
  s_mix_rate = double(mix_rate);
  s_perf_freq = std::max<uint64_t>(1, SDL_GetPerformanceFrequency());

  SDL_AudioSpec want, have;
  SDL_zero(want);
  SDL_zero(have);
  want.freq = s_output_rate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = genesis_audio_callback;
  const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (dev == 0) {
    fprintf(stderr, "audio: SDL_OpenAudioDevice failed: %s\n", SDL_GetError());
    return -1;
  }
  if (s_trace.on) {
    const char* driver = SDL_GetCurrentAudioDriver();
    fprintf(stderr, "[audio device] driver=%s rate=%d samples=%u channels=%u format=%u\n", driver ? driver : "",
            have.freq, unsigned(have.samples), unsigned(have.channels), unsigned(have.format));
  }

  RabConfig config;
  config.channels = 2;
  config.input_rate = double(mix_rate);
  config.output_rate = double(have.freq);
  config.taps = 32;
  config.phases = 512;
  config.target_ms = 50.0;
  config.limit_ms = 150.0;
  config.gain = 0.02;
  config.max_correction = 0.005;
  config.smoothing_ms = 75.0;
  config.slew = 0.75;
  config.deadband_ms = 1.0;
  config.preroll_ms = kPrerollMs;
  config.conceal = 1;
  config.conceal_window_ms = 5.0;
  config.conceal_search_ms = 25.0;
  config.crossfade_ms = 4.0;
  if (rab_init(&s_bridge, &config) != 0) {
    fprintf(stderr, "audio: rab_init (DRC bridge) failed\n");
    SDL_CloseAudioDevice(dev);
    return -1;
  }
  // The device is still paused: the callback first runs after the unpause,
  // which takes the device lock, so it sees the bridge whole.
  s_dev = dev;
  s_bridge_ready = 1;
  s_playback_enabled = 1;
  s_host_timing = AudioHostTiming{};
  s_stats.min_queued_ms = kNoMinimum;
  SDL_PauseAudioDevice(dev, 0);
  fprintf(stderr, "[audio] DRC bridge: %d Hz internal -> %d Hz device (preroll %.0f ms, conceal %s)\n", mix_rate,
          have.freq, kPrerollMs, "on");
  return 0;
}

void audio_close(void) {
  s_extra_source = nullptr;
  if (!s_dev) return;  // never opened, or closed already (shutdown closes twice)
  SDL_LockAudioDevice(s_dev);
  s_trace.conceals = s_bridge.stats.conceal_events;
  s_trace.repeated = s_bridge.stats.concealed_frames;
  s_trace.underruns = s_bridge.stats.underrun_frames;
  s_trace.overflows = s_bridge.stats.overflow_frames;
  s_trace.fill_us = uint64_t(rab_fill_ms(&s_bridge) * 1000.0);
  s_bridge_ready = 0;
  SDL_UnlockAudioDevice(s_dev);
  SDL_CloseAudioDevice(s_dev);  // joins the audio thread
  free(s_bridge.bank);
  free(s_bridge.ring);
  s_bridge.bank = nullptr;
  s_bridge.ring = nullptr;
  s_dev = 0;
  s_playback_enabled = 0;
  if (s_trace.on) {
    const uint64_t blocks = s_trace.prepared + s_trace.fallback;
    const double per = blocks ? 1.0 / double(blocks) : 0.0;
    fprintf(stderr,
            "[audio buffer ownership] prepared=%llu fallback=%llu prepare_us=%.3f publish_body_us=%.3f "
            "publish_max_us=%.3f exclusion_us=%.3f\n",
            (unsigned long long)s_trace.prepared, (unsigned long long)s_trace.fallback,
            ticks_to_us_f(s_trace.prepare_ticks) * per, ticks_to_us_f(s_trace.publish_ticks) * per,
            ticks_to_us_f(s_trace.publish_max_ticks), ticks_to_us_f(s_trace.exclusion_ticks) * per);
    fprintf(stderr,
            "[audio callback ownership] callbacks=%llu callback_peak_us=%llu wait_peak_us=%llu conceals=%llu "
            "repeated=%llu underruns=%llu overflows=%llu fill_us=%llu\n",
            (unsigned long long)s_trace.callbacks, (unsigned long long)s_trace.callback_peak_us,
            (unsigned long long)s_trace.wait_peak_us, (unsigned long long)s_trace.conceals,
            (unsigned long long)s_trace.repeated, (unsigned long long)s_trace.underruns,
            (unsigned long long)s_trace.overflows, (unsigned long long)s_trace.fill_us);
  }
}

void audio_set_playback_enabled(int on) {
  on = on ? 1 : 0;
  if (!s_dev || on == s_playback_enabled) return;
  if (!on) SDL_PauseAudioDevice(s_dev, 1);
  SDL_LockAudioDevice(s_dev);
  reset_bridge_locked();
  SDL_UnlockAudioDevice(s_dev);
  s_playback_enabled = on;
  if (on) SDL_PauseAudioDevice(s_dev, 0);
}

void audio_discard_playback(void) {
  if (!s_dev) return;
  SDL_LockAudioDevice(s_dev);
  reset_bridge_locked();
  SDL_UnlockAudioDevice(s_dev);
}

// ---- callback (SDL's audio thread, device lock held) ------------------------

void genesis_audio_callback(void*, uint8_t* stream, int length) {
  if (length <= 0) return;
  if (!s_bridge_ready) {
    memset(stream, 0, size_t(length));
    return;
  }
  const int frames = length / 4;
  const uint64_t t0 = SDL_GetPerformanceCounter();
  rab_pull(&s_bridge, reinterpret_cast<int16_t*>(stream), frames);
  const uint64_t t1 = SDL_GetPerformanceCounter();
  if (frames * 4 < length) memset(stream + frames * 4, 0, size_t(length - frames * 4));
  const uint32_t us = ticks_to_us(t1 - t0);
  if (us > s_callback_peak_us) s_callback_peak_us = us;
  if (s_trace.on) {
    s_trace.callbacks += 1;
    if (us > s_trace.callback_peak_us) s_trace.callback_peak_us = us;
  }
}

// ---- per frame -------------------------------------------------------------

namespace {

// Steps 9-11 of a delivered flush: convert outside the lock, then under it
// the fill, the timing and the push; then the delivery's record.
void deliver_block(uint32_t frame, size_t n, uint32_t dt_us) {
  if (s_playback_enabled) {
    const uint64_t t0 = s_trace.on ? SDL_GetPerformanceCounter() : 0;
    for (size_t i = 0; i < 2 * n; ++i) s_prepared[i] = float(s_out[i]) * (1.0f / 32768.0f);
    if (s_trace.on) s_trace.prepare_ticks += SDL_GetPerformanceCounter() - t0;
  }
  const uint64_t before = SDL_GetPerformanceCounter();
  SDL_LockAudioDevice(s_dev);
  const uint64_t locked = SDL_GetPerformanceCounter();
  const uint32_t wait_us = ticks_to_us(locked - before);
  s_host_timing.lock_wait_us = wait_us;
  const uint64_t underruns = s_bridge.stats.underrun_frames;
  const double fill_ms = rab_fill_ms(&s_bridge);
  s_host_timing.fill_us = uint32_t(fill_ms * 1000.0);
  s_host_timing.conceal_events = s_bridge.stats.conceal_events;
  s_host_timing.concealed_frames = s_bridge.stats.concealed_frames;
  s_host_timing.callback_peak_us = s_callback_peak_us;
  s_callback_peak_us = 0;
  const uint32_t queued = uint32_t(fill_ms + 0.5);
  if (s_playback_enabled) {
    const uint64_t p0 = s_trace.on ? SDL_GetPerformanceCounter() : 0;
    if (rab_try_push_prepared(&s_bridge, s_prepared, int(n))) {
      s_trace.prepared += 1;
    } else {
      rab_push(&s_bridge, s_out, int(n));  // drops the oldest frames
      s_trace.fallback += 1;
    }
    if (s_trace.on) {
      const uint64_t body = SDL_GetPerformanceCounter() - p0;
      s_trace.publish_ticks += body;
      s_trace.publish_max_ticks = std::max(s_trace.publish_max_ticks, body);
    }
  }
  const uint64_t unlocking = s_trace.on ? SDL_GetPerformanceCounter() : 0;
  SDL_UnlockAudioDevice(s_dev);
  if (s_trace.on) {
    s_trace.exclusion_ticks += unlocking - locked;
    s_trace.wait_peak_us = std::max<uint64_t>(s_trace.wait_peak_us, wait_us);
  }
  audio_delivery_note(frame, s_stats.flushes, queued, dt_us, underruns);
}

}  // namespace

void audio_flush(uint32_t frame, int deliver, const int16_t* fm, size_t fm_count, const int16_t* psg,
                 size_t psg_count) {
  if (!psg || psg_count == 0) return;
  if (!fm) fm_count = 0;
  if (!s_dev) {
    // No device (none could be opened, or --benchmark): a running capture
    // still takes the frame; nothing else happens.
    if (audio_wav_active())
      audio_wav_capture(s_out, audio_frame_mix(&s_fm_stretch, fm, fm_count, psg, psg_count, s_psg_vol_div, s_out));
    return;
  }
  uint32_t dt_us = 0;
  if (deliver) {
    const uint64_t now = SDL_GetPerformanceCounter();
    if (s_last_flush_pc) dt_us = ticks_to_us(now - s_last_flush_pc);
    s_last_flush_pc = now;
  }
  const size_t n = audio_frame_mix(&s_fm_stretch, fm, fm_count, psg, psg_count, s_psg_vol_div, s_out);
  if (s_extra_source) s_extra_source(s_out, n, s_mix_rate, psg);
  audio_wav_capture(s_out, n);  // before the master volume
  if (s_master_vol != kFullVolume) audio_apply_volume(s_out, 2 * n, s_master_vol);
  if (!deliver) {
    s_stats.turbo_dropped_flushes += 1;
  } else if (s_bridge_ready) {
    deliver_block(frame, n, dt_us);
  }
  s_stats.last_fm_frames = fm_count;
  s_stats.last_frames = n;
  s_stats.total_fm_frames += fm_count;
  s_stats.total_frames += n;
  s_stats.flushes += 1;
}

// ---- queries and the dump --------------------------------------------------

void audio_get_stats(AudioStats* out) {
  if (out) *out = s_stats;
}

void audio_get_host_timing(AudioHostTiming* out) {
  if (out) *out = s_host_timing;
}

void audio_get_bridge_counts(uint64_t* pushed, uint64_t* overflows) {
  uint64_t p = 0, o = 0;
  if (s_dev && s_bridge_ready) {
    SDL_LockAudioDevice(s_dev);
    p = s_bridge.stats.frames_pushed;
    o = s_bridge.stats.overflow_frames;
    SDL_UnlockAudioDevice(s_dev);
  }
  if (pushed) *pushed = p;
  if (overflows) *overflows = o;
}

int audio_bridge_stats(RabStats* out) {
  if (!s_dev || !s_bridge_ready || !out) return 0;
  SDL_LockAudioDevice(s_dev);
  rab_get_stats(&s_bridge, out);
  SDL_UnlockAudioDevice(s_dev);
  return 1;
}

uint32_t audio_queued_bytes(void) { return s_dev ? SDL_GetQueuedAudioSize(s_dev) : 0; }

size_t audio_get_delivery_events(AudioDeliveryEvent* out, size_t max) {
  if (!out) return 0;
  const size_t k = std::min({size_t(AUDIO_EVENT_RING), size_t(s_evt_count), max});
  const size_t first = (s_evt_head + AUDIO_EVENT_RING - k) % AUDIO_EVENT_RING;
  for (size_t i = 0; i < k; ++i) out[i] = s_evt_ring[(first + i) % AUDIO_EVENT_RING];
  return k;
}

int audio_delivery_dump(const char* path) {
  FILE* f = path ? fopen(path, "w") : nullptr;
  if (!f) return -1;
  fprintf(f, "# audio delivery rings \xE2\x80\x94 queue depth at flush entry + anomaly events\n");
  fprintf(f, "# stats: flushes=%u dropped=%u turbo_dropped=%u underruns=%u min_queued=%u\n", s_stats.flushes,
          s_stats.dropped_flushes, s_stats.turbo_dropped_flushes, s_stats.underrun_events, s_stats.min_queued_ms);
  const uint32_t events = std::min<uint32_t>(AUDIO_EVENT_RING, s_evt_count);
  fprintf(f, "# events (oldest first, ring holds last %u of %u total):\n", events, s_evt_count);
  const uint32_t first_event = s_evt_count < AUDIO_EVENT_RING ? 0 : s_evt_head;
  for (uint32_t i = 0; i < events; ++i) {
    const AudioDeliveryEvent& e = s_evt_ring[(first_event + i) % AUDIO_EVENT_RING];
    fprintf(f, "EVENT %s frame=%u flush=%u %s=%u\n", "UNDERRUN", e.frame, e.flush, "dt_us", e.dt_us);
  }
  const uint32_t depths = std::min<uint32_t>(AUDIO_DEPTH_RING, s_depth_count);
  fprintf(f, "# depth ring (oldest first, last %u of %u realtime flushes):\n", depths, s_depth_count);
  const uint32_t first_depth = s_depth_count < AUDIO_DEPTH_RING ? 0 : s_depth_head;
  for (uint32_t i = 0; i < depths; ++i) {
    const AudioDepthRecord& d = s_depth_ring[(first_depth + i) % AUDIO_DEPTH_RING];
    fprintf(f, "DEPTH frame=%u queued=%u dt_us=%u\n", d.frame, d.queued, d.dt_us);
  }
  fclose(f);
  return 0;
}
