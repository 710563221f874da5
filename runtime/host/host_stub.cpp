// Stand-ins until pacing, hold-to-load, the widescreen viewport, the crash
// report's symbols and the video mods land: nothing is opened or written; the
// calls the shutdown makes are journaled.
#include "runtime/host/host_stub.h"

#include "runtime/host/app_config.h"
#include "runtime/host/game_video.h"

#include "runtime/state/stub_journal.h"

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
