// The panel registry and its lookups.
#include "launcher/screens/fui_panels.h"

#include <cstring>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/screens/fui_controller_card.h"
#include "launcher/screens/fui_controller_view.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_panel_audio.h"
#include "launcher/screens/fui_panel_game.h"
#include "launcher/screens/fui_panel_hardware.h"
#include "launcher/screens/fui_panel_input.h"
#include "launcher/screens/fui_panel_save.h"
#include "launcher/screens/fui_panel_video.h"

// Answers which panels can be drawn for the current model. The availability tests each turn one
// part of the model into 0 or 1, and the registry table pairs them with draw functions, a null
// test meaning the panel is offered unconditionally. Lookups go by id: launcher_panel_find walks
// the table to its all-empty row, launcher_panel_available runs the row's test, and find_composed
// joins both with a profile's own list. Nothing here is cached, so an answer follows the model
// from call to call.
int avail_save(const LauncherModel* m) {
  if (!m || !m->profile) return 0;
  switch (m->profile->save_kind) {
    case LAUNCHER_SAVE_MEMCARD: return 1;
    case LAUNCHER_SAVE_CARTRIDGE: return m->has_save ? 1 : 0;
    default: return 0;
  }
}

int avail_solar(const LauncherModel* m) { return m && m->solar_offered ? 1 : 0; }

int avail_identity(const LauncherModel* m) { return m && m->identity_offered ? 1 : 0; }

int avail_system(const LauncherModel* m) { return launcher_model_bios_applies(m) ? 1 : 0; }

int avail_input(const LauncherModel* m) {
  return launcher_model_multitap_available(m) || launcher_model_multitap_analog_available(m) ||
                 launcher_model_virtual_stylus_available(m)
             ? 1
             : 0;
}

// A kind without a row and a kind whose row has a null body both give false.
bool pak_kind_has_body(int32_t kind) {
  for (const LauncherPakKind& row : kPakKinds)
    if (row.kind == kind) return row.body != nullptr;
  return false;
}

int avail_tpak(const LauncherModel* m) {
  if (!m || !m->tpak_offered) return 0;
  const int32_t ports = launcher_model_pak_ports(m);
  // Each port is asked for kind 1 when its tpak is enabled and kind 0 otherwise, so the panel
  // shows as soon as one port has something to draw. With zero ports the loop does not run and the
  // panel stays hidden.
  for (int32_t port = 0; port < ports; ++port)
    if (pak_kind_has_body(launcher_model_tpak_enabled(m, port) ? 1 : 0)) return 1;
  return 0;
}

// The last row's null id ends the lookup loop, so new rows go before it and the size here and in
// the header grows with them.
const LauncherPanel kPanelRegistry[13] = {
    {"game", 0, 0, nullptr, panel_game_draw},
    {"controller", 0, 1, nullptr, panel_controller_draw},
    {"identity", 0, 1, avail_identity, panel_identity_draw},
    {"save", 0, 2, avail_save, panel_save_draw},
    {"tpak", 0, 1, avail_tpak, panel_tpak_draw},
    {"video", 1, 0, nullptr, panel_video_draw},
    {"audio", 1, 1, nullptr, panel_audio_draw},
    {"input", 1, 1, avail_input, panel_input_draw},
    {"system", 1, 1, avail_system, panel_system_draw},
    {"solar", 1, 1, avail_solar, panel_solar_draw},
    {"hotkeys", 1, 2, nullptr, panel_hotkeys_draw},
    {"controller_config", 2, 2, nullptr, panel_controller_config_draw},
    {nullptr, 0, 0, nullptr, nullptr},
};

const LauncherPanel* launcher_panels_all() { return kPanelRegistry; }

const LauncherPanel* launcher_panel_find(const char* id) {
  if (!id) return nullptr;
  for (const LauncherPanel* row = kPanelRegistry; row->id; ++row)
    if (std::strcmp(row->id, id) == 0) return row;
  return nullptr;
}

bool launcher_panel_available(const LauncherPanel* row, const LauncherModel* m) {
  if (!row) return false;
  // The null test comes first because rows without an availability function would otherwise be
  // called through a null pointer.
  return !row->available || row->available(m) != 0;
}

const LauncherPanel* find_composed(const char* const* list, const char* id, const LauncherModel* m) {
  if (!list || !id) return nullptr;
  bool listed = false;
  // The loop condition stops at the first match, which keeps a later entry from overwriting listed
  // with false.
  for (const char* const* it = list; *it && !listed; ++it) listed = std::strcmp(*it, id) == 0;
  if (!listed) return nullptr;
  const LauncherPanel* row = launcher_panel_find(id);
  return row && launcher_panel_available(row, m) ? row : nullptr;
}

void panel_standin_box(const char* id, const char* caption, bool fill) {
  if (fill ? fui_imgui_begin_child(id, ImVec2(0.0f, 0.0f), true, ImGuiWindowFlags_NoScrollbar)
           : fui_imgui_begin_child_auto(id, true))
    eyebrow_tracked(caption);
  // The end call has to match the begin call chosen by fill, and it runs even when the begin
  // returned false, as Dear ImGui requires for child windows.
  if (fill)
    ImGui::EndChild();
  else
    fui_imgui_end_child_auto();
}
