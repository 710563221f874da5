// Stand-ins until hold-to-load with the save-state modal, run diagnostics and
// the crash report's symbols land: no hold panel drawn, nothing written but
// the input script's two dumps. The calls the tests follow are journaled.
#include "runtime/host/host_stub.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "runtime/cpu/glue.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/gamepad.h"
#include "runtime/host/host_services.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/state/diagnostic_replay.h"
#include "runtime/host/runner_present.h"
#include "runtime/state/stub_journal.h"

// ---- Hold-to-load, the save-state modal, window events -------------------

GenesisLoadHold s_load_hold;
int32_t s_load_hold_focused;
int32_t s_load_key;

void genesis_load_hold_cancel(GenesisLoadHold* hold) {
  stub_journal_note("genesis_load_hold_cancel");
  if (hold) *hold = GenesisLoadHold{};
}
void genesis_load_hold_begin(GenesisLoadHold*, int32_t, int32_t, uint64_t) {
  stub_journal_note("genesis_load_hold_begin");
}
int32_t genesis_load_hold_update(GenesisLoadHold*, uint64_t, int, int) { return 0; }
void genesis_load_hold_destroy_texture(void) { stub_journal_note("genesis_load_hold_destroy_texture"); }
void load_hold_event(const SDL_Event* event, SDL_Window*) {
  gamepad_handle_event(event);
  if (event && event->type == SDL_WINDOWEVENT) {
    if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) s_load_hold_focused = 1;
    if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) s_load_hold_focused = 0;
  }
}
void local_states_modal(SDL_Renderer*, SDL_Texture*, int*, int) { stub_journal_note("local_states_modal"); }
int window_poll_event(SDL_Event* event) { return SDL_PollEvent(event); }
void draw_load_hold(SDL_Renderer*) {}

// ---- Run diagnostics and reports ---------------------------------------------

void runner_frame_diagnostics(uint32_t) {}
void runner_audio_queue_report(uint32_t, int, size_t, size_t) {}
void runner_hash_lines(uint32_t) {}
void host_hitch_update(uint32_t, uint32_t, const HostFrameTiming*) {}
void host_timing_dump(void) {}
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

// ---- Crash-report symbols ------------------------------------------------------

int crash_report_load_symbols(const char*) { return 0; }
