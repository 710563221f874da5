// Stand-ins until pacing, hold-to-load, the widescreen viewport, the run
// diagnostics, the crash report's symbols and the video mods land: nothing is
// opened or written but the input script's two dumps; the calls the shutdown
// makes are journaled.
#include "runtime/host/host_stub.h"

#include <cstdio>

#include "runtime/cpu/glue.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_video.h"
#include "runtime/host/host_services.h"
#include "runtime/machine/machine.h"

#include "runtime/state/stub_journal.h"

void genesis_host_wait_shutdown(void) { stub_journal_note("genesis_host_wait_shutdown"); }
void genesis_load_hold_cancel(void) { stub_journal_note("genesis_load_hold_cancel"); }
void genesis_load_hold_destroy_texture(void) { stub_journal_note("genesis_load_hold_destroy_texture"); }
void update_render_logical_size(SDL_Renderer*) {}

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

int crash_report_load_symbols(const char*) { return 0; }
const FerroxLauncherCModProvider* app_config_video_mods(const GameVideo*, const char*) { return nullptr; }

int app_config_apply_video(const GameVideo* video) {
  if (!video) return 0;
  if (video->set_interpolation) video->set_interpolation(g_app_config.presentation_rate != 0 ? 1 : 0);
  if (!video->configure) return 0;
  const int on = g_app_config.mod_widescreen_enabled;
  return video->configure(on ? app_config_aspect_mode(g_app_config.mod_widescreen_aspect) : "off");
}
