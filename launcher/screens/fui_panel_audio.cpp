// Stand-in until the audio panel exists: its box, filling the settings
// page's 240 px column box when it holds nothing that makes it grow.
#include "launcher/screens/fui_panel_audio.h"

#include "imgui.h"
#include "launcher/screens/fui_panels.h"
#include "launcher/screens/fui_settings.h"

void panel_audio_draw(LauncherModel* m, const LauncherTheme*) {
  const bool rich = m->spu_hq_offered || (m->language_names && m->language_count > 0) || m->audio_device_count > 0;
  panel_standin_box("audio", "AUDIO", g_settings_two_col && !rich);
}

// Stand-in until the audio buffer slider exists: positions of 5 ms from 20 ms.
bool draw_audio_buffer_slider(const char* id, int* value_ms) {
  ImGui::PushID(id);
  const int v = *value_ms;
  int position = v < 20 ? 0 : v > 180 ? 32 : v / 5 - 4;
  const bool changed = ImGui::SliderInt("##position", &position, 0, 32, "%d",
                                        ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput);
  if (changed) *value_ms = 20 + 5 * position;
  ImGui::PopID();
  return changed;
}
