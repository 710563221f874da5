// Stand-ins for the sound modules the runner calls until they exist: the
// audio output (device, frame delivery, WAV capture), the end-of-frame
// mixer, the enhanced FM path's switch and the click detector. The game
// runs silent. Each module replaces its section and this file goes.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Audio output ----------------------------------------------------------

// PSG sample divisor, stored only when 1..64 (default 8).
void audio_set_psg_vol_div(int div);
// Output rate for the next audio_init: 8,000..192,000, else 48,000.
void audio_set_output_rate(int hz);
// Opens the playback device for mix_rate input samples a second. 0 or -1.
int audio_init(int mix_rate);
// Master volume, percent (clamped to 0..100).
void audio_set_master_volume(int percent);
// Closes the device; harmless when none is open (also twice).
void audio_close(void);
void audio_set_playback_enabled(int on);
// Drops queued playback.
void audio_discard_playback(void);
// The frame's mixed sound: FM stereo frames and PSG samples; deliver 0 only
// feeds a WAV capture.
void audio_flush(uint32_t frame, int deliver, const int16_t* fm, size_t fm_count, const int16_t* psg,
                 size_t psg_count);
// 0 when capturing into path, -1 when it cannot be opened (caller reports).
int audio_wav_start(const char* path);
void audio_wav_stop(void);
int audio_wav_active(void);

// ---- End-of-frame mixer ----------------------------------------------------

// Runs the shadow job on the worker named by context and the main job on
// the calling thread; returns when both are done.
typedef void (*MixerShadowExecutor)(void (*main_job)(void*), void* main_argument, void (*shadow_job)(void*),
                                    void* shadow_argument, void* context);
int audio_mixer_init(void);
void audio_mixer_set_filter_bypass(int on);
// Installs (or with nulls removes) the executor of the enhanced path's job.
void audio_mixer_set_shadow_executor(MixerShadowExecutor executor, void* context);
// The frame's sound from the chip-write queue (writes up to
// frame_master_cycles). Counts in FM frames and PSG samples.
void audio_mixer_drain(uint32_t frame_master_cycles, int16_t* fm_out, size_t fm_cap, size_t* fm_count,
                       int16_t* psg_out, size_t psg_cap, size_t* psg_count);

// ---- Enhanced FM path and click detector ----------------------------------

// 1 when the enhanced FM path is armed.
int fm_shadow_enabled(void);
void audio_obs_init(void);
