// Stand-ins until the audio output lands: settings are kept, no device opens,
// nothing is captured.
#include "runtime/sound/audio_stub.h"

#include "runtime/state/stub_journal.h"

namespace {
int s_psg_vol_div = 8;
int s_output_rate = 48000;
int s_master_volume = 256;
int s_playback = -1;  // unknown until set
}  // namespace

void audio_set_psg_vol_div(int div) {
  if (div >= 1 && div <= 64) s_psg_vol_div = div;
}

void audio_set_output_rate(int hz) { s_output_rate = hz >= 8000 && hz <= 192000 ? hz : 48000; }

int audio_init(int) { return 0; }

void audio_set_master_volume(int percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  s_master_volume = percent * 256 / 100;
}

void audio_close(void) { stub_journal_note("audio_close"); }

// Journaled when it changes.
void audio_set_playback_enabled(int on) {
  on = on != 0;
  if (on == s_playback) return;
  s_playback = on;
  stub_journal_note(on ? "audio_playback:1" : "audio_playback:0");
}

void audio_discard_playback(void) {}

void audio_flush(uint32_t, int, const int16_t*, size_t, const int16_t*, size_t) {}

int audio_wav_start(const char*) { return -1; }

void audio_wav_stop(void) { stub_journal_note("audio_wav_stop"); }

int audio_wav_active(void) { return 0; }
