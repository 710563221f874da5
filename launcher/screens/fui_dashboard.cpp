// The dashboard layout: one column below 820 logical pixels; two columns
// above, the save panel (when there is one) below the controller area.
#include "launcher/screens/fui_dashboard.h"

#include <algorithm>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/screens/fui_look.h"

float g_game_visible_h = 0.0f;
bool g_game_fill_h = false;
bool g_save_fill_h = false;

namespace {

// The storage keys of the auto-height children being drawn, innermost last.
ImGuiID s_auto_keys[8];
int s_auto_depth = 0;

void draw_panel(const LauncherPanel* panel, LauncherModel* m, const LauncherTheme* th) {
  if (panel && panel->draw) panel->draw(m, th);
}

void spacer(float h) { ImGui::Dummy(ImVec2(0.0f, h)); }

}  // namespace

bool dash_begin_auto_child(const char* id, float width, bool border, ImGuiWindowFlags flags) {
  const ImGuiID key = ImGui::GetID(id);
  const float h = ImGui::GetStateStorage()->GetFloat(key, 1.0f);
  if (s_auto_depth < int(sizeof s_auto_keys / sizeof s_auto_keys[0])) s_auto_keys[s_auto_depth] = key;
  ++s_auto_depth;
  return fui_imgui_begin_child(id, ImVec2(width, std::max(1.0f, h)), border,
                               flags | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
}

void dash_end_auto_child() {
  // The content's bottom: the cursor after the last item, less its spacing,
  // plus the padding a bordered child keeps below it.
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiWindow* child = ImGui::GetCurrentWindowRead();
  const float padding = child->WindowBorderSize > 0.0f ? style.WindowPadding.y : 0.0f;
  const float h = child->DC.CursorMaxPos.y - child->Pos.y + padding;
  const bool measured = !child->SkipItems;
  ImGui::EndChild();
  --s_auto_depth;
  if (s_auto_depth >= 0 && s_auto_depth < int(sizeof s_auto_keys / sizeof s_auto_keys[0]) && measured)
    ImGui::GetStateStorage()->SetFloat(s_auto_keys[s_auto_depth], std::max(1.0f, h));
  if (s_auto_depth < 0) s_auto_depth = 0;
}

void draw_dashboard(LauncherModel* m, const LauncherTheme* th, int width) {
  g_game_visible_h = ImGui::GetWindowHeight();
  if (!m || !th || !m->profile || !m->profile->dashboard_panels) return;
  const char* const* list = m->profile->dashboard_panels;
  const LauncherPanel* game = find_composed(list, "game", m);
  const LauncherPanel* ctrl = find_composed(list, "controller", m);
  const LauncherPanel* save = find_composed(list, "save", m);
  const LauncherPanel* tpak = find_composed(list, "tpak", m);
  const LauncherPanel* identity = find_composed(list, "identity", m);
  const float g = th->space_md;

  if (width < kDashboardTwoColumnWidth) {
    g_game_fill_h = false;
    draw_panel(game, m, th);
    for (const LauncherPanel* panel : {ctrl, tpak, identity, save}) {
      if (!panel) continue;
      ImGui::Spacing();
      draw_panel(panel, m, th);
    }
    return;
  }

  if (save) {
    if (game) {
      g_game_fill_h = false;
      ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
      dash_begin_auto_child("dash_l", kDashboardLeftWidth, false, 0);
      draw_panel(game, m, th);
      dash_end_auto_child();
      ImGui::PopStyleColor();
      if (ctrl) ImGui::SameLine(0.0f, g);
    }
    if (!game && !ctrl) return;
    if (launcher_model_visible_player_count(m) < 3) {
      ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
      dash_begin_auto_child("dash_r", 0.0f, false, 0);
      draw_panel(ctrl, m, th);
      for (const LauncherPanel* panel : {tpak, identity}) {
        if (!panel) continue;
        spacer(g);
        draw_panel(panel, m, th);
      }
      spacer(g);
      draw_panel(save, m, th);
      dash_end_auto_child();
      ImGui::PopStyleColor();
      return;
    }
    const float h = std::max(80.0f, ImGui::GetContentRegionAvail().y);
    begin_container("dash_r", ImVec2(0.0f, h), ImGuiWindowFlags_NoScrollbar);
    const float ctrl_h = std::max(100.0f, ImGui::GetContentRegionAvail().y - 300.0f - g);
    begin_container("dash_ctrl", ImVec2(0.0f, ctrl_h), 0);
    draw_panel(ctrl, m, th);
    ImGui::EndChild();
    ImGui::PopStyleColor();
    for (const LauncherPanel* panel : {tpak, identity}) {
      if (!panel) continue;
      spacer(g);
      draw_panel(panel, m, th);
    }
    spacer(g);
    g_save_fill_h = true;
    draw_panel(save, m, th);
    g_save_fill_h = false;
    ImGui::EndChild();
    ImGui::PopStyleColor();
    return;
  }

  if (game) {
    g_game_fill_h = true;
    begin_container("dash_l", ImVec2(kDashboardLeftWidth, 0.0f), 0);
    draw_panel(game, m, th);
    ImGui::EndChild();
    ImGui::PopStyleColor();
    if (!ctrl && !tpak && !identity) return;
    if (ctrl) ImGui::SameLine(0.0f, g);
  } else {
    g_game_fill_h = false;
  }
  begin_container("dash_r", ImVec2(0.0f, 0.0f), 0);
  draw_panel(ctrl, m, th);
  for (const LauncherPanel* panel : {tpak, identity}) {
    if (!panel) continue;
    spacer(g);
    draw_panel(panel, m, th);
  }
  ImGui::EndChild();
  ImGui::PopStyleColor();
}
