// WAV capture of the mixed blocks (before the master volume), 16-bit stereo
// at the mix rate. The file is built under a temporary name beside the
// target and written through a host stream; the stop finishes its header,
// commits it to the disk and moves it over the target, so a failed or killed
// capture never leaves a partial file under the target's name. Layout in
// audio_wav.md.
//
// Sections: header; start; capture; stop.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "runtime/host/host_atomic_file.h"
#include "runtime/host/host_atomic_file_internal.h"
#include "runtime/host/host_stream.h"
#include "runtime/sound/audio.h"
#include "runtime/sound/audio_internal.h"

namespace {

// ---- header ----------------------------------------------------------------

// The header as stored (every field little-endian).
struct WavHeader {
  char riff[4];          // "RIFF"
  uint32_t riff_size;    // data bytes + 36
  char wave[4];          // "WAVE"
  char fmt[4];           // "fmt "
  uint32_t fmt_size;     // 16
  uint16_t format;       // 1: PCM
  uint16_t channels;     // 2
  uint32_t rate;         // 223,721
  uint32_t byte_rate;    // rate x 4
  uint16_t block_align;  // 4
  uint16_t bits;         // 16
  char data[4];          // "data"
  uint32_t data_size;
};
static_assert(sizeof(WavHeader) == AUDIO_WAV_HEADER_SIZE);
static_assert(offsetof(WavHeader, riff_size) == 4 && offsetof(WavHeader, wave) == 8);
static_assert(offsetof(WavHeader, fmt) == 12 && offsetof(WavHeader, fmt_size) == 16);
static_assert(offsetof(WavHeader, format) == 20 && offsetof(WavHeader, channels) == 22);
static_assert(offsetof(WavHeader, rate) == 24 && offsetof(WavHeader, byte_rate) == 28);
static_assert(offsetof(WavHeader, block_align) == 32 && offsetof(WavHeader, bits) == 34);
static_assert(offsetof(WavHeader, data) == 36 && offsetof(WavHeader, data_size) == 40);

uint8_t* put_tag(uint8_t* p, const char (&tag)[5]) {
  memcpy(p, tag, 4);
  return p + 4;
}

uint8_t* put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
  return p + 2;
}

uint8_t* put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
  return p + 4;
}

// ---- state -----------------------------------------------------------------

FILE* s_wav_file;                 // the temporary file while capturing
GenesisHostStream* s_wav_stream;  // null: writes go straight to the file
uint32_t s_wav_data_bytes;
char* s_wav_target;               // the path asked for
char* s_wav_temporary;            // the file being written beside it

void release_names(void) {
  free(s_wav_target);
  free(s_wav_temporary);
  s_wav_target = s_wav_temporary = nullptr;
}

}  // namespace

void audio_wav_header(uint8_t out[AUDIO_WAV_HEADER_SIZE], uint32_t data_bytes) {
  uint8_t* p = out;
  p = put_tag(p, "RIFF");
  p = put32(p, data_bytes + 36);
  p = put_tag(p, "WAVE");
  p = put_tag(p, "fmt ");
  p = put32(p, 16);
  p = put16(p, 1);
  p = put16(p, 2);
  p = put32(p, AUDIO_WAV_RATE);
  p = put32(p, AUDIO_WAV_RATE * 4);
  p = put16(p, 4);
  p = put16(p, 16);
  p = put_tag(p, "data");
  put32(p, data_bytes);
}

// ---- start -----------------------------------------------------------------

int audio_wav_start(const char* path) {
  if (audio_wav_active()) audio_wav_stop();
  if (!path || !path[0] || !host_utf8_valid(path)) return -1;
  const size_t length = strlen(path);
  const size_t name_capacity = length + HOST_ATOMIC_NAME_EXTRA;
  s_wav_target = static_cast<char*>(malloc(length + 1));
  s_wav_temporary = static_cast<char*>(malloc(name_capacity));
  if (!s_wav_target || !s_wav_temporary) {
    release_names();
    return -1;
  }
  memcpy(s_wav_target, path, length + 1);
  const int fd = host_atomic_temporary_create(path, s_wav_temporary, name_capacity);
  FILE* file = fd >= 0 ? platform_file_stream(fd) : nullptr;
  if (!file) {
    if (fd >= 0) {
      platform_file_close(fd);
      platform_file_remove(s_wav_temporary);
    }
    release_names();
    return -1;
  }
  uint8_t header[AUDIO_WAV_HEADER_SIZE];
  audio_wav_header(header, 0);
  fwrite(header, 1, sizeof header, file);  // a failure shows in the file's error flag at the stop
  s_wav_file = file;
  s_wav_data_bytes = 0;
  s_wav_stream = genesis_host_stream_create(file, AUDIO_WAV_STREAM_BYTES);
  fprintf(stderr, "[audio] WAV capture started: %s\n", path);
  return 0;
}

int audio_wav_active(void) { return s_wav_file != nullptr; }

uint32_t audio_wav_data_bytes(void) { return s_wav_data_bytes; }

void audio_wav_seed_count(uint32_t bytes) { s_wav_data_bytes = bytes; }

// ---- capture ---------------------------------------------------------------

void audio_wav_capture(const int16_t* frames, size_t count) {
  if (!s_wav_file || count == 0) return;
  const uint64_t bytes = uint64_t(count) * 4;
  // The header counts in u32 (about 80 minutes at this rate): the capture
  // ends with the last whole block that fits.
  if (uint64_t(s_wav_data_bytes) + bytes > AUDIO_WAV_DATA_LIMIT) {
    audio_wav_stop();
    return;
  }
  // Write failures stay in the stream's or the file's error state and are
  // reported at the stop.
  if (s_wav_stream)
    genesis_host_stream_write(s_wav_stream, frames, bytes);
  else
    fwrite(frames, 1, size_t(bytes), s_wav_file);
  s_wav_data_bytes += uint32_t(bytes);
}

// ---- stop ------------------------------------------------------------------

void audio_wav_stop(void) {
  if (!s_wav_file) return;
  FILE* file = s_wav_file;
  s_wav_file = nullptr;
  int ok = 1;
  if (s_wav_stream && !genesis_host_stream_destroy(s_wav_stream)) ok = 0;
  s_wav_stream = nullptr;
  uint8_t header[AUDIO_WAV_HEADER_SIZE];
  audio_wav_header(header, s_wav_data_bytes);
  if (fseek(file, 0, SEEK_SET) != 0 || fwrite(header, 1, sizeof header, file) != sizeof header) ok = 0;
  if (!platform_file_commit(file) || ferror(file)) ok = 0;
  if (fclose(file) != 0) ok = 0;
  // The target is first touched by the move: a failure keeps an earlier file.
  if (ok && !platform_atomic_store_in_place(platform_file_replace(s_wav_temporary, s_wav_target), s_wav_target,
                                            "audio"))
    ok = 0;
  if (!ok) {
    platform_file_remove(s_wav_temporary);
    fprintf(stderr, "[audio] WAV capture write failed\n");
  }
  fprintf(stderr, "[audio] WAV capture stopped: %u bytes\n", s_wav_data_bytes);
  release_names();
}
