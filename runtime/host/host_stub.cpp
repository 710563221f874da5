// Stand-ins until run diagnostics, the crash report's symbols and the video
// mods land: nothing written but the input script's two dumps; the video
// mods offer their features to the feedback replay only. The calls the tests
// follow are journaled.
#include "runtime/host/host_stub.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "runtime/cpu/glue.h"
#include "launcher/core/ferrox_mod_provider.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/host_services.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/state/diagnostic_replay.h"
#include "runtime/host/runner_present.h"
#include "runtime/state/stub_journal.h"

// ---- Run diagnostics and reports ---------------------------------------------

void runner_frame_diagnostics(uint32_t) {}
void runner_audio_queue_report(uint32_t, int, size_t, size_t) {}
void runner_hash_lines(uint32_t) {}
void runner_presentation_report(uint32_t) {}
namespace {

// 1 written, 0 failed while writing, -1 not opened.
int write_dump(const char* path, const uint8_t* bytes, size_t size, char* full, size_t cap) {
  if (!resolve_runner_path(path, full, cap)) {
    snprintf(full, cap, "%s", path ? path : "");
    return -1;
  }
  FILE* f = fopen(full, "wb");
  if (!f) return -1;
  const size_t written = fwrite(bytes, 1, size, f);
  const int closed = fclose(f) == 0;
  return written == size && closed ? 1 : 0;
}

}  // namespace

void runner_write_ram_dump(const char* path) {
  char full[1024];
  const int r = write_dump(path, g_ram, GLUE_RAM_SIZE, full, sizeof full);
  if (r > 0) fprintf(stderr, "[RAMDUMP] wrote %s\n", full);
  if (r == 0) fprintf(stderr, "[RAMDUMP] failed while writing %s\n", full);
  if (r < 0) fprintf(stderr, "[RAMDUMP] failed to open %s\n", full);
}

void runner_write_vram_dump(const char* path) {
  const GenesisVdp& vdp = g_machine.vdp;
  char full[1024];
  const int r = write_dump(path, vdp.vram, sizeof vdp.vram, full, sizeof full);
  if (r > 0)
    fprintf(stderr, "[VRAMDUMP] wrote %s (planeA=$%04X planeB=$%04X window=$%04X sprites=$%04X hscroll=$%04X)\n", full,
            (vdp.regs[2] << 10) & 0xE000u, (vdp.regs[4] << 13) & 0xFFFFu, (vdp.regs[3] << 10) & 0xF800u,
            (vdp.regs[5] << 9) & 0xFFFFu, (vdp.regs[13] << 10) & 0xFFFFu);
  if (r == 0) fprintf(stderr, "[VRAMDUMP] failed while writing %s\n", full);
  if (r < 0) fprintf(stderr, "[VRAMDUMP] failed to open %s\n", full);
}

// ---- Crash-report symbols and built-in video mods -------------------------

int crash_report_load_symbols(const char*) { return 0; }

namespace {

// The built-in features in index order (packages and features share it), as
// far as the feedback replay reads them: ids, enabled flags, the one option.
struct VideoModFeature {
  const char* package;
  const char* id;
  const char* option;  // or null
};
const VideoModFeature k_video_mods[] = {{"custom-widescreen", "widescreen", "aspect"},
                                        {"playtest-diagnostics", "replay", nullptr},
                                        {"high-refresh", "interpolation", "rate"},
                                        {"audio-output", "unfiltered", nullptr}};
int s_mod_video_available;
int s_mod_interp_available;
FerroxLauncherCModProvider s_video_mods;

// The features present: widescreen with the video table, interpolation with
// its three entries.
int32_t video_mod_list(const VideoModFeature* out[4]) {
  int32_t n = 0;
  if (s_mod_video_available) out[n++] = &k_video_mods[0];
  out[n++] = &k_video_mods[1];
  if (s_mod_interp_available) out[n++] = &k_video_mods[2];
  out[n++] = &k_video_mods[3];
  return n;
}

int32_t video_mod_count(void*) {
  const VideoModFeature* list[4];
  return video_mod_list(list);
}

int32_t video_mod_enabled(const VideoModFeature* f) {
  if (f == &k_video_mods[0]) return g_app_config.mod_widescreen_enabled != 0;
  if (f == &k_video_mods[1]) return g_app_config.diagnostics_enabled != 0;
  if (f == &k_video_mods[2]) return g_app_config.presentation_rate != 0;
  return g_app_config.bypass_filter != 0;
}

int32_t video_mod_feature(void*, int32_t index, FerroxLauncherCModFeature* out) {
  const VideoModFeature* list[4];
  if (!out || index < 0 || index >= video_mod_list(list)) return 0;
  const VideoModFeature* f = list[index];
  *out = FerroxLauncherCModFeature{};
  snprintf(out->id, sizeof out->id, "%s", f->id);
  snprintf(out->package_id, sizeof out->package_id, "%s", f->package);
  out->enabled = video_mod_enabled(f);
  out->option_count = f->option ? 1 : 0;
  return 1;
}

int32_t video_mod_option(void*, const char* package, const char* feature, int32_t index,
                         FerroxLauncherCModOption* out) {
  if (!out || index != 0 || !package || !feature) return 0;
  *out = FerroxLauncherCModOption{};
  if (s_mod_video_available && strcmp(package, "custom-widescreen") == 0 && strcmp(feature, "widescreen") == 0) {
    snprintf(out->key, sizeof out->key, "aspect");
    snprintf(out->value, sizeof out->value, "%s", app_config_aspect_mode(g_app_config.mod_widescreen_aspect));
    return 1;
  }
  if (s_mod_interp_available && strcmp(package, "high-refresh") == 0 && strcmp(feature, "interpolation") == 0) {
    const int32_t rate = g_app_config.presentation_rate;
    snprintf(out->key, sizeof out->key, "rate");
    const char* value = rate == 120 ? "120" : rate == 144 ? "144" : rate == -1 ? "display" : "off";
    snprintf(out->value, sizeof out->value, "%s", value);
    return 1;
  }
  return 0;
}

}  // namespace

const FerroxLauncherCModProvider* app_config_video_mods(const GameVideo* video, const char*) {
  s_mod_video_available = game_video_full(video);
  s_mod_interp_available = video && video->set_interpolation && video->interp_scanline && video->interp_frame;
  s_video_mods = FerroxLauncherCModProvider{};
  s_video_mods.feature_count = video_mod_count;
  s_video_mods.feature_get = video_mod_feature;
  s_video_mods.option_get = video_mod_option;
  return &s_video_mods;
}

int app_config_apply_video(const GameVideo* video) {
  if (!video) return 0;
  if (video->set_interpolation) video->set_interpolation(g_app_config.presentation_rate != 0 ? 1 : 0);
  if (!video->configure) return 0;
  const int on = g_app_config.mod_widescreen_enabled;
  return video->configure(on ? app_config_aspect_mode(g_app_config.mod_widescreen_aspect) : "off");
}
