// The simulation step's hooks of the runner, with the pre-resample dump, and
// the frame-buffer hash: the host frame utilities that read the runner's
// presentation state.
#include "runtime/host/host_frame_utils.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/host_stream.h"
#include "runtime/host/runner_present.h"
#include "runtime/host/sim_step.h"
#include "runtime/sound/observability.h"
#include "runtime/state/chip_trace.h"

namespace {

// Supplies the callbacks run around a simulated frame and a hash of the finished picture. Before
// rasterizing, the hooks refresh the widescreen state, and in normal play also g_snd_vint. After
// the audio drain, live_post_drain passes the same FM and PSG blocks first to the optional dump
// and then to the audio observer, and closes the observer's frame. The dump's files and its
// checked flag are the only state kept here.
enum : uint64_t {
  FNV_BASIS = 0xCBF29CE484222325ull,
  FNV_PRIME = 0x100000001B3ull,
  PREDRC_STREAM_BYTES = 262144,
};

// ---- The simulation step's hooks ------------------------------------------------

const SimStepHooks s_resim_hooks = {widescreen_pre_raster, nullptr, nullptr, nullptr, nullptr, nullptr};

// GENESIS_AUDIO_PREDRC: the mixer's blocks before the output's resampler,
// "<prefix>.fm.s16" (stereo pairs) and "<prefix>.psg.s16" (mono).
struct PredrcFile {
  FILE* file;
  GenesisHostStream* stream;
};
PredrcFile s_predrc_fm, s_predrc_psg;
bool s_predrc_checked;

void predrc_open(PredrcFile* out, const char* prefix, const char* suffix) {
  char path[1024];
  snprintf(path, sizeof path, "%s%s", prefix, suffix);
  out->file = fopen(path, "wb");
  // Without a stream the file stays usable: predrc_append then writes to it directly.
  out->stream = out->file ? genesis_host_stream_create(out->file, PREDRC_STREAM_BYTES) : nullptr;
}

void predrc_append(PredrcFile* f, const int16_t* samples, uint64_t bytes) {
  // A null file means the dump is off or its open failed, and each append then ends here.
  if (!f->file || !samples || bytes == 0) return;
  if (f->stream)
    genesis_host_stream_write(f->stream, samples, bytes);
  else
    fwrite(samples, 1, size_t(bytes), f->file);
}

void predrc_frame(const int16_t* fm, uint64_t fm_count, const int16_t* psg, uint64_t psg_count) {
  if (!s_predrc_checked) {
    // Set before anything is opened, so the environment is read once and a failed open is not
    // retried every frame.
    s_predrc_checked = true;
    const char* prefix = getenv("GENESIS_AUDIO_PREDRC");
    if (prefix && prefix[0]) {
      predrc_open(&s_predrc_fm, prefix, ".fm.s16");
      predrc_open(&s_predrc_psg, prefix, ".psg.s16");
      fprintf(stderr, "[PREDRC] dumping pre-resample mixer output to %s.{fm,psg}.s16\n", prefix);
    }
  }
  // An FM count is in stereo pairs of two 16-bit samples, a PSG count in single samples: 800 of
  // each make 3200 and 1600 bytes.
  predrc_append(&s_predrc_fm, fm, fm_count * 4);
  predrc_append(&s_predrc_psg, psg, psg_count * 2);
}

}  // namespace

void live_pre_raster(void*) {
  const uint32_t counter = g_game_layout.frame_counter_addr;
  // Address 0 means the layout names no counter, so memory is not read.
  g_snd_vint = counter ? glue_peek32(counter) : 0;
  widescreen_update_for_frame();
}

void widescreen_pre_raster(void*) { widescreen_update_for_frame(); }

uint32_t live_post_drain(void* user) {
  const SimAudioOut* audio = static_cast<const SimAudioOut*>(user);
  const int16_t* fm = audio ? audio->fm_buffer : nullptr;
  const int16_t* psg = audio ? audio->psg_buffer : nullptr;
  // A missing block or count becomes null or 0, so the dump skips it while the observer's frame
  // tick below still runs.
  const uint64_t fm_count = audio && audio->fm_count_out ? *audio->fm_count_out : 0;
  const uint64_t psg_count = audio && audio->psg_count_out ? *audio->psg_count_out : 0;
  predrc_frame(fm, fm_count, psg, psg_count);
  audio_obs_ingest_fm(fm, size_t(fm_count));
  audio_obs_ingest_psg(psg, size_t(psg_count));
  const GameLayout& layout = g_game_layout;
  audio_obs_tick_frame(g_frame_count, layout.frame_counter_addr ? glue_peek32(layout.frame_counter_addr) : 0,
                       layout.game_mode_addr ? glue_peek8(layout.game_mode_addr) : 0);
  return 1;
}

uint32_t rdb_post_drain(void*) { return 1; }

const SimStepHooks* genesis_main_resim_hooks(void) { return &s_resim_hooks; }

// ---- Frame-buffer hash ---------------------------------------------------------

uint64_t framebuf_active_hash(void) {
  uint64_t h = FNV_BASIS;
  const int32_t w = s_screen_width, rows = s_screen_height;
  if (w <= 0 || rows <= 0 || !s_framebuf) return h;
  for (int32_t y = 0; y < rows; ++y) {
    // The stride is in pixels and may exceed the width. Only the first w pixels of a row are
    // hashed, so padding cannot change the result.
    const uint32_t* row = s_framebuf + size_t(y) * size_t(s_frame_stride);
    for (int32_t x = 0; x < w; ++x) {
      // A pixel 0xFF102030 is folded as 0x30, 0x20, 0x10, 0xFF; the shifts make this order the
      // same on any host.
      const uint32_t p = row[x];
      for (int b = 0; b < 32; b += 8) h = (h ^ ((p >> b) & 0xFFu)) * FNV_PRIME;  // the bytes in memory order
    }
  }
  return h;
}
