// Audio output: the SDL audio device and everything between the end-of-frame
// mixer and the speaker. Once per emulated frame audio_flush mixes the
// mixer's FM and PSG blocks into one stereo block at the mix rate (223,721
// Hz), optionally captures it to a WAV file, applies the master volume and
// pushes it into the rate-adapting bridge under the device lock; the device's
// callback pulls it out at the device rate. Delivery statistics, a ring of
// underrun events and a ring of queue depths serve the diagnostics.
// Emulation thread only, except the device callback (SDL's audio thread).
//
// audio.cpp: setters, device, frame delivery, statistics and the dump.
// audio_wav.cpp: WAV capture.
#pragma once

#include <cstddef>
#include <cstdint>

struct AudioStats {
  uint64_t last_fm_frames;   // fm_count of the last flush
  uint64_t last_frames;      // mixed frames of the last flush
  uint64_t total_fm_frames;
  uint64_t total_frames;
  uint32_t flushes;
  uint32_t dropped_flushes;  // stays 0
  uint32_t turbo_dropped_flushes;  // flushes with deliver 0
  uint32_t underrun_events;
  uint32_t min_queued_ms;    // lowest bridge fill after the first 30 flushes; 0xFFFFFFFF before
};

struct AudioHostTiming {
  uint64_t conceal_events;     // the bridge's, at the last delivery
  uint64_t concealed_frames;
  uint32_t lock_wait_us;       // waiting for the device lock at the last delivery
  uint32_t callback_peak_us;   // longest pull between the last two deliveries
  uint32_t fill_us;            // bridge fill at the last delivery
};

enum : uint8_t { AUDIO_EVENT_UNDERRUN = 0 };

struct AudioDeliveryEvent {
  uint32_t frame;
  uint32_t flush;   // flushes counted before this one
  uint32_t dt_us;   // since the previous delivery
  uint8_t kind;     // AUDIO_EVENT_UNDERRUN
};

// Gets each mixed block (frames, count, mix rate, the PSG block) before the
// master volume.
typedef void (*AudioExtraSource)(const int16_t* frames, size_t count, double mix_rate, const int16_t* psg);

// ---- Setters (between frames) ----------------------------------------------

// Device rate asked for by the next audio_init: 8,000..192,000, else 48,000.
void audio_set_output_rate(int hz);
// Percent, clamped to 0..100 (stored as percent x 256 / 100).
void audio_set_master_volume(int percent);
// PSG samples are divided by div (1..64, default 8); other values are ignored.
void audio_set_psg_vol_div(int div);
// Installs (null removes) the consumer of every mixed block.
void audio_set_extra_source(AudioExtraSource source);

// ---- Device ----------------------------------------------------------------

// Opens the default playback device (stereo, signed 16-bit) and the bridge
// from mix_rate; playback starts once 200 ms are queued. 0, or -1 with the
// reason printed (every later call is then a no-op apart from WAV capture).
// Once; audio_close before opening again.
int audio_init(int mix_rate);
// Closes the device and frees the bridge; harmless without one (also twice).
void audio_close(void);
// Off pauses the device; either way the queued sound is dropped.
void audio_set_playback_enabled(int on);
// Drops the queued sound (after a state load or another change of machine).
void audio_discard_playback(void);

// ---- Per frame -------------------------------------------------------------

// The frame's sound: fm_count stereo FM frames (2 x fm_count values) and
// psg_count PSG samples, mixed into min(psg_count, 16,384) frames. deliver 0
// (turbo) feeds only a running WAV capture and counts a dropped flush.
// Without a device only a running capture takes the block.
void audio_flush(uint32_t frame, int deliver, const int16_t* fm, size_t fm_count, const int16_t* psg,
                 size_t psg_count);

// ---- Queries ---------------------------------------------------------------

void audio_get_stats(AudioStats* out);
void audio_get_host_timing(AudioHostTiming* out);
// The bridge's frames pushed and overflow frames; both 0 without a device.
void audio_get_bridge_counts(uint64_t* pushed, uint64_t* overflows);
// SDL's queued-audio size of the device (0 for none, and for this callback device).
uint32_t audio_queued_bytes(void);
// The newest min(256, events recorded, max) underrun events, oldest first.
size_t audio_get_delivery_events(AudioDeliveryEvent* out, size_t max);
// Writes the statistics and both rings as text to path. 0, or -1 when it
// cannot be opened.
int audio_delivery_dump(const char* path);

// ---- WAV capture (audio_wav.cpp) -------------------------------------------

// Captures every flushed block (before the master volume) into path, 16-bit
// stereo at 223,721 Hz; a running capture is stopped first. The file appears
// under path only when the capture stops and was written whole: it is built
// beside it under a temporary name. 0, or -1 when it cannot be created (the
// caller reports it).
int audio_wav_start(const char* path);
// Finishes the header and moves the file over path; prints the stopped line
// (and the failed line when any write failed: then path is left as it was).
void audio_wav_stop(void);
// 1 while capturing.
int audio_wav_active(void);
