// The controller view's mouse panel: sensitivity, inversion and the three
// mouse buttons' bindings of a player on the mouse.
#include "launcher/screens/fui_controller_view_internal.h"

#include <algorithm>

#include "launcher/core/fui_imgui_compat.h"

namespace controller_view {

// Needs both a mouse offer from the model and source 1 for this player; p must already be clamped,
// because source_of indexes with it unchecked.
void mouse_panel(LauncherModel* m, const LauncherTheme* th, int32_t p) {
  if (!(m->mouse_offered || m->mouse_source_offered) || source_of(m, p) != 1) return;
  if (fui_imgui_begin_child_auto("cfg_mouse", true)) {
    coloured(th->highlight, T("MOUSE"));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(T("Sensitivity"));
    ImGui::SameLine();
    float sens = m->settings.mouse_sensitivity;
    ImGui::SetNextItemWidth(200.0f);
    if (ImGui::SliderFloat("##msens", &sens, 0.01f, 0.5f, "%.2f", ImGuiSliderFlags_AlwaysClamp))
      launcher_model_set_mouse_sensitivity(m, sens);
    // The checkbox edits a local copy. The model flips its own flag on a click, and the next frame
    // reads it back.
    bool invert_x = m->settings.mouse_invert_x != 0;
    if (ImGui::Checkbox(T("Invert X"), &invert_x)) launcher_model_toggle_mouse_invert_x(m);
    ImGui::SameLine();
    bool invert_y = m->settings.mouse_invert_y != 0;
    if (ImGui::Checkbox(T("Invert Y"), &invert_y)) launcher_model_toggle_mouse_invert_y(m);
    // Without a profile the count is 0, and each combo then offers nothing but "None".
    const int32_t buttons = m->profile ? std::min<int32_t>(m->profile->button_count, FERROX_LAUNCHER_BUTTONS) : 0;
    for (int32_t row = 0; row < 3; ++row) {
      // The three rows share the "##mbtn" label, so the row number keeps their ids apart.
      ImGui::PushID(row);
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(T(kMouseRows[row]));
      ImGui::SameLine(130.0f);
      const int32_t bound = m->settings.mouse_binds[row];
      // The range is tested before the name is looked up: with 8 buttons, a stored 9 or -1
      // previews as "None".
      const char* preview = bound >= 0 && bound < buttons ? T(button_name(m, bound)) : T("None");
      ImGui::SetNextItemWidth(200.0f);
      if (ImGui::BeginCombo("##mbtn", preview)) {
        if (ImGui::Selectable(T("None"), bound < 0)) launcher_model_set_mouse_bind(m, row, -1);
        for (int32_t b = 0; b < buttons; ++b) {
          // The button number keeps entries apart even when two buttons have the same name.
          ImGui::PushID(b);
          if (ImGui::Selectable(T(button_name(m, b)), bound == b)) launcher_model_set_mouse_bind(m, row, b);
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
      ImGui::PopID();
    }
  }
  fui_imgui_end_child_auto();
}

}  // namespace controller_view
