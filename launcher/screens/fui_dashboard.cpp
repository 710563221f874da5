// Stand-in until the panel registry and the dashboard exist: the registry
// holds the settings page's panels (video, with boxes standing in for audio,
// solar and hotkeys) and the dashboard draws nothing.
#include "launcher/screens/fui_dashboard.h"

#include <cstring>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_panel_video.h"
#include "launcher/screens/fui_settings.h"

namespace {

// The two kinds of child region must be closed by their own end call, so fill picks both the begin
// and the end. The fixed child takes all the space left in the column, while the auto child is as
// tall as its content.
void standin_box(const char* id, const char* caption, bool fill) {
  if (fill ? fui_imgui_begin_child(id, ImVec2(0.0f, 0.0f), true, ImGuiWindowFlags_NoScrollbar)
           : fui_imgui_begin_child_auto(id, true))
    eyebrow_tracked(caption);
  // The end call runs even when begin returned false, because ImGui needs every BeginChild matched
  // by an EndChild; only the caption depends on the result.
  if (fill)
    ImGui::EndChild();
  else
    fui_imgui_end_child_auto();
}

void standin_audio(LauncherModel* m, const LauncherTheme*) {
  // One language or one audio device is enough to make the panel rich, and a rich panel keeps its
  // content height even in the two-column layout.
  const bool rich = m->spu_hq_offered || (m->language_names && m->language_count > 0) || m->audio_device_count > 0;
  standin_box("audio", "AUDIO", g_settings_two_col && !rich);
}
void standin_solar(LauncherModel*, const LauncherTheme*) { standin_box("solar", "SOLAR SENSOR", false); }
void standin_hotkeys(LauncherModel*, const LauncherTheme*) { standin_box("hotkeys", "HOTKEYS", false); }
int standin_avail_solar(const LauncherModel* m) { return m->solar_offered; }

// The row with a null id ends the table and stops the search in find_composed. A null fourth field
// means the panel is available for every model.
const LauncherPanel kStandinRegistry[] = {
    {"video", 1, 0, nullptr, panel_video_draw},
    {"audio", 1, 1, nullptr, standin_audio},
    {"solar", 1, 1, standin_avail_solar, standin_solar},
    {"hotkeys", 1, 2, nullptr, standin_hotkeys},
    {nullptr, 0, 0, nullptr, nullptr},
};

}  // namespace

// Returns a row only when id is in the caller's list, which must end with a null pointer, and in
// the registry, and its availability check passes.
const LauncherPanel* find_composed(const char* const* list, const char* id, const LauncherModel* model) {
  if (!list || !id) return nullptr;
  bool listed = false;
  for (const char* const* p = list; *p && !listed; ++p) listed = std::strcmp(*p, id) == 0;
  if (!listed) return nullptr;
  for (const LauncherPanel* row = kStandinRegistry; row->id; ++row)
    if (std::strcmp(row->id, id) == 0) return !row->available || row->available(model) ? row : nullptr;
  return nullptr;
}

void draw_dashboard(LauncherModel*, const LauncherTheme*, int) {}
