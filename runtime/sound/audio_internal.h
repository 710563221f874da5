// What only the audio output's own files and its tests need: the bridge, the
// frame mix, the delivery bookkeeping, the WAV header and the callback.
//
// audio_bridge.cpp: the rate-adapting bridge (the "DRC bridge" of the
// messages) between the emulation, which pushes frames at the mix rate in
// bursts of one emulated frame, and the audio device, which pulls at its own
// rate on its own thread: an f32 ring read through a polyphase windowed-sinc
// resampler whose ratio a slow controller trims toward a target fill, with a
// fade or a pitch-period loop when the ring runs dry. The bridge takes no
// lock: its owner pushes, resets and reads statistics under the device lock,
// and pulls inside the device callback. Nothing is allocated after rab_init.
#pragma once

#include <cstddef>
#include <cstdint>

struct RabConfig {
  int32_t channels;          // 1 or 2 interleaved channels
  double input_rate;         // producer rate, Hz
  double output_rate;        // consumer rate, Hz
  int32_t taps;              // filter taps per phase: even, at least 4
  int32_t phases;            // fractional positions of the filter bank: at least 16
  double target_ms;          // fill the controller steers toward
  double limit_ms;           // lower bound of the ring length
  double gain;               // correction per unit of smoothed relative fill error
  double max_correction;     // limit of the ratio correction (0.005 = 0.5 %)
  double smoothing_ms;       // time constant of the error smoothing
  double slew;               // the correction moves at most slew / 100 x 0.012 a pull
  double deadband_ms;        // a fill within target +- this counts as no error
  double preroll_ms;         // fill required before playback starts (with target_ms)
  int32_t conceal;           // underrun concealment on (1) or off (0)
  double conceal_window_ms;  // length of the matched window
  double conceal_search_ms;  // longest loop period searched
  double crossfade_ms;       // cross-fade at each loop wrap
};

struct RabStats {
  uint64_t frames_pushed;
  uint64_t frames_pulled;
  uint64_t underrun_frames;
  uint64_t overflow_frames;  // oldest frames dropped by rab_push
  uint64_t concealed_frames;
  uint64_t conceal_events;
  double fill_ms;            // at the last pull
  double correction;         // at the last pull
};

struct RabBridge {
  RabConfig cfg;
  int32_t half;               // taps / 2
  float* bank;                // phases x taps coefficients (heap)
  float* ring;                // capacity x channels samples (heap)
  int64_t capacity;           // frames; absolute frame i lives in slot i mod capacity
  uint64_t write_pos;         // frames ever pushed
  double read_pos;            // frames, on the same absolute scale
  double step;                // input frames per output frame
  double smoothed_error;
  double correction;
  double gain;                // output gain 0..1, ramped toward each frame's goal
  int32_t started;
  double start_threshold_ms;  // max(preroll_ms, target_ms)
  float last[2];              // last output sample per channel
  int32_t conceal_active;
  double conceal_start;       // J: first frame of the loop
  double conceal_period;      // K: loop length in frames
  double conceal_pos;
  RabStats stats;
};

// The defaults: stereo 48,000 Hz both ways, 32 taps, 512 phases, 50 ms target.
void rab_config_defaults(RabConfig* out);
// 0 success; 1 a null argument; 2 channels not 1 or 2; 3 taps below 4 or odd;
// 4 phases below 16; 5 a rate not positive; 6 the filter bank or 7 the ring
// cannot be allocated (nothing stays allocated). Builds the bank and the ring
// (heap, owned by the bridge) and resets.
int rab_init(RabBridge* bridge, const RabConfig* config);
// Empties the ring and restarts the controller, the start-up and the
// statistics. Null does nothing.
void rab_reset(RabBridge* bridge);
// Frees the bank and the ring.
void rab_free(RabBridge* bridge);
// Appends count interleaved i16 frames (scaled by 2^-15); a full ring drops
// its oldest frame for each new one and counts it as an overflow.
void rab_push(RabBridge* bridge, const int16_t* frames, int count);
// Appends count already-converted frames only when all fit without dropping:
// 1, else 0 and nothing changed.
int rab_try_push_prepared(RabBridge* bridge, const float* frames, int count);
// Writes `frames` interleaved output frames at the output rate; returns frames
// (0 for a null bridge or output).
int rab_pull(RabBridge* bridge, int16_t* out, int frames);
// Unread input in milliseconds.
double rab_fill_ms(const RabBridge* bridge);
// Copies the statistics.
void rab_get_stats(const RabBridge* bridge, RabStats* out);

// ---- audio.cpp ---------------------------------------------------------------

enum : size_t {
  AUDIO_MAX_FRAMES = 16384,  // frames one flush mixes at most
  AUDIO_EVENT_RING = 256,
  AUDIO_DEPTH_RING = 4096,
  AUDIO_WARMUP_FLUSHES = 29,  // flushes counted before underruns and the minimum count
};

// Queue depth at a delivery's entry.
struct AudioDepthRecord {
  uint32_t frame;
  uint32_t queued;  // bridge fill, whole ms (rounded)
  uint32_t dt_us;
};

// The FM stretch: one continuous linear resampling of the FM stream onto the
// PSG's sample count. A frame's n output frames span one mixer frame of FM time
// (AUDIO_MIX_FRAME_CYCLES / AUDIO_FM_SAMPLE_CYCLES, about 888.67 FM frames),
// whatever that frame's block holds (888 or 889), so the stretch follows the FM
// core's own sample times; the position and the last input frames carry over
// to the next frame. All zero is the starting state.
enum : uint32_t {
  AUDIO_MIX_FRAME_CYCLES = 895780,  // master cycles one mixer frame takes
  AUDIO_FM_SAMPLE_CYCLES = 1008,    // master cycles of one FM frame
  AUDIO_FM_HISTORY = 3,             // input frames kept from the last block
};
struct AudioFmStretch {
  // Position of the next output frame in 1 / (1,008 x n) FM frames from the
  // next block's first frame; negative positions read the history.
  int64_t position;
  uint32_t n;  // the output count position is scaled to; 0: not started
  int16_t history[2 * AUDIO_FM_HISTORY];  // the last input frames, oldest first
};
// The frame mix: min(psg_count, AUDIO_MAX_FRAMES) stereo frames into out, each
// PSG sample / psg_div (truncated) plus the FM stream at that frame's position
// (linear between the two input frames around it), both channels clamped to 16
// bits; without FM both carry the PSG value. The position runs on by one mixer
// frame of FM time a call, starting two input frames behind the block's first
// frame; a block too short or too long for that (not the FM core's stream: a
// skipped frame, a restored state) is stretched from the carried position to
// two frames before its end, where the next frame starts. Returns n.
size_t audio_frame_mix(AudioFmStretch* stretch, const int16_t* fm, size_t fm_count, const int16_t* psg,
                       size_t psg_count, int psg_div, int16_t* out);
// Every sample x volume / 256, truncated toward zero (volume 0..256).
void audio_apply_volume(int16_t* samples, size_t count, int volume);
// The stored settings: rate asked for, volume 0..256, PSG divisor.
int audio_output_rate(void);
int audio_master_volume(void);
int audio_psg_vol_div(void);
// A delivery's record: the depth ring, then, once more than 29 flushes were
// counted (flush: those before this one), the minimum queued and an underrun
// event when the bridge's underrun count differs from the last delivery's
// (printed for events 1-20 and every 100th).
void audio_delivery_note(uint32_t frame, uint32_t flush, uint32_t queued, uint32_t dt_us, uint64_t bridge_underruns);
// The bridge's statistics, read under the device lock: 1, or 0 without a device.
int audio_bridge_stats(RabStats* out);
// Clears the statistics, the host timing, both rings and the delivery
// bookkeeping, as at the start of a run.
void audio_reset_statistics(void);
// The SDL callback: silence until the bridge is ready, else the bridge's pull
// of length / 4 frames, timed.
void genesis_audio_callback(void* user, uint8_t* stream, int length);

// ---- audio_wav.cpp -----------------------------------------------------------

enum : uint32_t {
  AUDIO_WAV_RATE = 223721,          // in the header whatever the mix rate
  AUDIO_WAV_HEADER_SIZE = 44,
  AUDIO_WAV_STREAM_BYTES = 256 * 1024,
  // The header's RIFF size (data + 36) is a u32: the data stays at most this.
  AUDIO_WAV_DATA_LIMIT = 0xFFFFFFFFu - 36,
};

// The 44-byte header (little-endian) for data_bytes of samples.
void audio_wav_header(uint8_t out[AUDIO_WAV_HEADER_SIZE], uint32_t data_bytes);
// Appends frames stereo frames of a flush to a running capture (nothing
// otherwise). A block that would pass AUDIO_WAV_DATA_LIMIT stops the capture
// instead, so the file ends at the last whole block that fits.
void audio_wav_capture(const int16_t* frames, size_t count);
// Data bytes captured so far; for tests, audio_wav_seed_count pretends bytes
// were already captured.
uint32_t audio_wav_data_bytes(void);
void audio_wav_seed_count(uint32_t bytes);
