// Stand-ins until controllers and their profiles, SRAM persistence, state
// files, pacing, hold-to-load, the widescreen viewport, the crash report's
// symbols and the video mods land: nothing is opened or written; the calls
// the shutdown makes, and the profiles' loading calls, are journaled.
#include "runtime/host/host_stub.h"

#include "runtime/host/app_config.h"
#include "runtime/host/game_video.h"

#include "runtime/state/stub_journal.h"

void gamepad_init_players(int) {}
void gamepad_shutdown(void) { stub_journal_note("gamepad_shutdown"); }

void vask_controller_defaults(void) { stub_journal_note("vask_controller_defaults"); }
int vask_controllers_load(const char*) {
  stub_journal_note("vask_controllers_load");
  return 0;
}
void vask_controller_prepare(int32_t) {}
uint16_t vask_controller_mask(int32_t, SDL_GameController*, uint16_t mask) { return mask; }
void vask_controller_removed(int32_t) {}

void runner_sram_init_and_load(const char*) {}
void runner_sram_complete(void) { stub_journal_note("runner_sram_complete"); }
int runner_sram_dirty(void) { return 0; }
int runner_sram_flush(void) {
  stub_journal_note("runner_sram_flush");
  return 1;
}
void runner_sram_destroy_writer(void) { stub_journal_note("runner_sram_destroy_writer"); }

int host_state_writer_exists(void) { return 0; }
void host_state_collect(int) { stub_journal_note("host_state_collect"); }
void genesis_host_wait_shutdown(void) { stub_journal_note("genesis_host_wait_shutdown"); }
void genesis_load_hold_cancel(void) { stub_journal_note("genesis_load_hold_cancel"); }
void genesis_load_hold_destroy_texture(void) { stub_journal_note("genesis_load_hold_destroy_texture"); }
void update_render_logical_size(SDL_Renderer*) {}

int crash_report_load_symbols(const char*) { return 0; }
const FerroxLauncherCModProvider* app_config_video_mods(const GameVideo*, const char*) { return nullptr; }

int app_config_apply_video(const GameVideo* video) {
  if (!video) return 0;
  if (video->set_interpolation) video->set_interpolation(g_app_config.presentation_rate != 0 ? 1 : 0);
  if (!video->configure) return 0;
  const int on = g_app_config.mod_widescreen_enabled;
  return video->configure(on ? app_config_aspect_mode(g_app_config.mod_widescreen_aspect) : "off");
}
