// Stand-in until the audio panel exists: its box, filling the settings
// page's 240 px column box when it holds nothing that makes it grow.
#include "launcher/screens/fui_panel_audio.h"

#include "launcher/screens/fui_panels.h"
#include "launcher/screens/fui_settings.h"

void panel_audio_draw(LauncherModel* m, const LauncherTheme*) {
  const bool rich = m->spu_hq_offered || (m->language_names && m->language_count > 0) || m->audio_device_count > 0;
  panel_standin_box("audio", "AUDIO", g_settings_two_col && !rich);
}
