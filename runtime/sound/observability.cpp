// Click detector over the mixer's blocks: per-frame step peaks and sums, the
// 120-frame peak history and its median, and the "[BOOP]" line.
#include "runtime/sound/observability.h"

#include <cstdio>
#include <cstdlib>

namespace {

int s_enabled;

// sample_count counts steps, not samples: the frame that seeds a stream after a reset adds none,
// so a first block of 800 frames counts 799.
struct Stream {
  int32_t peak_delta;
  uint64_t sum_sq_delta;
  uint32_t sample_count;
  bool first;  // no frame seen yet
};
Stream s_fm = {0, 0, 0, true}, s_psg = {0, 0, 0, true};
int16_t s_fm_prev_l, s_fm_prev_r, s_psg_prev;

// Both histories share one head and one fill count, so slot i holds the FM and PSG peaks of the
// same emulated frame.
int32_t s_fm_peaks[AUDIO_OBS_WINDOW], s_psg_peaks[AUDIO_OBS_WINDOW];
uint32_t s_win_head, s_win_filled;

// Takes a step already made non-negative. A full-scale step of 65,535 squares to 4,294,836,225,
// beyond int32_t, hence the 64-bit product.
inline void count_step(Stream& s, int32_t step) {
  s.sum_sq_delta += uint64_t(int64_t(step) * step);
  s.sample_count += 1;
  if (step > s.peak_delta) s.peak_delta = step;
}

// Leaves `first` and the previous samples alone, so a jump across the boundary between two frames
// is still measured.
inline void clear_frame(Stream& s) {
  s.peak_delta = 0;
  s.sum_sq_delta = 0;
  s.sample_count = 0;
}

// A frame without steps gives 0 instead of dividing by zero.
inline uint64_t mean_sq(const Stream& s) { return s.sample_count ? s.sum_sq_delta / s.sample_count : 0; }

// Above 20,000 when the peak is within 8 times the median peak, else above 10,000.
inline bool trips(int32_t peak, int32_t median) {
  // A peak of 15,000 trips at median 1,000 (8,000 is below it, so the limit is 10,000) but not at
  // median 2,000 (16,000 covers it, so the limit is 20,000).
  return peak > (int64_t(8) * median >= peak ? 20000 : 10000);
}

}  // namespace

// The enable switch keeps its value.
void audio_obs_init(void) {
  clear_frame(s_fm);
  clear_frame(s_psg);
  s_fm.first = s_psg.first = true;
  s_fm_prev_l = s_fm_prev_r = s_psg_prev = 0;
  for (uint32_t i = 0; i < AUDIO_OBS_WINDOW; ++i) s_fm_peaks[i] = s_psg_peaks[i] = 0;
  s_win_head = s_win_filled = 0;
}

void audio_obs_set_enabled(int on) { s_enabled = on; }

void audio_obs_ingest_fm(const int16_t* frames, size_t count) {
  if (!s_enabled || !frames || !count) return;
  size_t i = 0;
  // The first frame only seeds the previous values; measured against the zeros left by the reset,
  // it would count as a false step.
  if (s_fm.first) {
    s_fm_prev_l = frames[0];
    s_fm_prev_r = frames[1];
    s_fm.first = false;
    i = 1;
  }
  for (; i < count; ++i) {
    const int16_t l = frames[2 * i], r = frames[2 * i + 1];
    const int32_t dl = std::abs(int32_t(l) - s_fm_prev_l), dr = std::abs(int32_t(r) - s_fm_prev_r);
    // One step per stereo frame, the larger of the two channels, so a click on one side is not
    // averaged away.
    count_step(s_fm, dl > dr ? dl : dr);
    s_fm_prev_l = l;
    s_fm_prev_r = r;
  }
}

void audio_obs_ingest_psg(const int16_t* samples, size_t count) {
  if (!s_enabled || !samples || !count) return;
  size_t i = 0;
  if (s_psg.first) {
    s_psg_prev = samples[0];
    s_psg.first = false;
    i = 1;
  }
  for (; i < count; ++i) {
    count_step(s_psg, std::abs(int32_t(samples[i]) - s_psg_prev));
    s_psg_prev = samples[i];
  }
}

void audio_obs_tick_frame(uint64_t frame, uint32_t intframe, uint8_t gmode) {
  if (s_enabled) {
    // Judging comes before filing, so a peak never shifts the median it is compared with.
    if (s_win_filled >= AUDIO_OBS_WARMUP) {
      const int32_t m_fm = rolling_median(s_fm_peaks), m_psg = rolling_median(s_psg_peaks);
      if (trips(s_fm.peak_delta, m_fm) || trips(s_psg.peak_delta, m_psg))
        std::fprintf(stderr,
                     "[BOOP] frame=%llu gmode=0x%02X intframe=%u  fm_peak=%d (med=%d)  psg_peak=%d (med=%d)  "
                     "fm_rms^2=%llu  psg_rms^2=%llu\n",
                     (unsigned long long)frame, unsigned(gmode), unsigned(intframe), int(s_fm.peak_delta), int(m_fm),
                     int(s_psg.peak_delta), int(m_psg), (unsigned long long)mean_sq(s_fm),
                     (unsigned long long)mean_sq(s_psg));
    }
    s_fm_peaks[s_win_head] = s_fm.peak_delta;
    s_psg_peaks[s_win_head] = s_psg.peak_delta;
    s_win_head = (s_win_head + 1) % AUDIO_OBS_WINDOW;
    if (s_win_filled < AUDIO_OBS_WINDOW) ++s_win_filled;
  }
  clear_frame(s_fm);
  clear_frame(s_psg);
}

// The fill count is the shared one, not a property of the argument. Filling starts at slot 0, so
// the first n slots are the valid ones even before the ring wraps.
int32_t rolling_median(const int32_t window[AUDIO_OBS_WINDOW]) {
  const uint32_t n = s_win_filled;
  if (!n) return 0;
  int32_t v[AUDIO_OBS_WINDOW];
  // Sorting a copy keeps the ring in frame order.
  for (uint32_t i = 0; i < n; ++i) v[i] = window[i];
  for (uint32_t i = 1; i < n; ++i) {  // insertion sort, ascending
    const int32_t x = v[i];
    uint32_t j = i;
    for (; j > 0 && v[j - 1] > x; --j) v[j] = v[j - 1];
    v[j] = x;
  }
  // For an even n this is the upper of the two middle values: v[30] of 60.
  return v[n / 2];
}
