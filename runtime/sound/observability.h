// Click detector: per emulated frame, the largest sample-to-sample step of
// the mixer's FM block and of its PSG block, and a "[BOOP]" line on stderr
// when a step is large against the last 120 frames. Off unless enabled; off,
// a frame close only clears the frame's sums. Emulation thread.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t {
  AUDIO_OBS_WINDOW = 120,   // frames of peak history
  AUDIO_OBS_WARMUP = 60,    // frames of history before anything trips
};

// Clears the frame's values and the history; the next blocks start afresh.
void audio_obs_init(void);
void audio_obs_set_enabled(int on);
// One block of count stereo frames / mono samples (nothing when disabled,
// null or empty). The last frame carries into the next block.
void audio_obs_ingest_fm(const int16_t* frames, size_t count);
void audio_obs_ingest_psg(const int16_t* samples, size_t count);
// Closes the frame: judges its peaks against the history (when enabled),
// files them, clears the sums. frame: the host's frame count; intframe: the
// guest's frame counter; gmode: its game-mode byte (both 0 when unknown).
void audio_obs_tick_frame(uint64_t frame, uint32_t intframe, uint8_t gmode);
// The median of the filled part of a history window (0 when empty).
int32_t rolling_median(const int32_t window[AUDIO_OBS_WINDOW]);
