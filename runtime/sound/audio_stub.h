// Stand-ins for the audio output the runner calls until it exists (device,
// frame delivery, WAV capture): the game runs silent. The audio module
// replaces this file.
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
