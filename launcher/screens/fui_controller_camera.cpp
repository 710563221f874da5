// The controller view's 3D camera panel: the camera actions' keys while a
// mod with a 3D camera is enabled.
#include "launcher/screens/fui_controller_view_internal.h"

#include <cstdio>

#include "launcher/binds/launcher_binds.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_mod_features.h"

namespace controller_view {

namespace {

// The first listed, enabled feature declaring a 3D camera.
bool camera_feature_enabled(const LauncherModel* m) {
  // A host without mods, or one that leaves out either callback, counts as having no camera
  // feature, so the panel stays hidden.
  const FerroxLauncherCModProvider* mods = m->mods;
  if (!mods || !mods->feature_count || !mods->feature_get) return false;
  const int32_t count = mods->feature_count(mods->user);
  for (int32_t i = 0; i < count; ++i) {
    // Zeroed on each pass, so no field of the previous feature can reach the tests below.
    FerroxLauncherCModFeature f{};
    if (!mods->feature_get(mods->user, i, &f)) continue;
    if (launcher_mod_feature_listed(mods, &f) && f.enabled && mod_feature_camera(f)) return true;
  }
  return false;
}

}  // namespace

void camera_panel(LauncherModel* m, const LauncherTheme* th, int32_t p) {
  // Camera keys are stored without a player number, so only the first player's page shows them.
  if (p != 0 || !camera_feature_enabled(m)) return;
  launcher_binds_refresh_camera(m);
  if (fui_imgui_begin_child_auto("cfg_camera", true)) {
    coloured(th->highlight, T("3D CAMERA"));
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->text_muted));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(T("Active while the enabled Voxel mod is running. Right-stick look is the gamepad default; "
                             "keyboard actions use the numpad."));
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    if (ImGui::BeginTable("camera_binds", 3,
                          ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) {
      ImGui::TableSetupColumn(T("Action"), ImGuiTableColumnFlags_WidthStretch, 1.2f);
      ImGui::TableSetupColumn(T("Keyboard"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
      ImGui::TableSetupColumn(T("Gamepad default"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
      fui_imgui_table_headers_row();
      // The row number indexes the labels, the pad defaults and camera_text, and is also the
      // capture index, so the limit of 12 has to fit all of them.
      for (int32_t row = 0; row < 12; ++row) {
        ImGui::PushID(row);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(T(kActionLabels[row]));
        ImGui::TableNextColumn();
        const bool active = m->camera_capture && m->camera_capture_index == row;
        char label[64];
        const char* text = active ? T("[ press a key... ]") : m->camera_text[row][0] ? m->camera_text[row] : T("(unbound)");
        // ImGui takes the id from "###cam" on, so the button stays the same item when its text
        // changes from a key to the prompt; PushID keeps the rows apart.
        std::snprintf(label, sizeof label, "%s###cam", text);
        // Only starts the capture: the key arrives later through try_capture, where bind_key
        // stores its scancode under this row and ends the capture.
        if (face_button(label, ImVec2(-1.0f, 0.0f), active, th)) launcher_model_begin_camera_capture(m, row);
        ImGui::TableNextColumn();
        coloured(th->text_muted, T(kPadDefaults[row]));
        ImGui::PopID();
      }
      ImGui::EndTable();
    }
    if (ImGui::Button(T("Reset Camera Bindings"))) launcher_binds_reset_camera(m);
    // The hint matches key_down in the capture code: Escape cancels, and Backspace stores 0 for
    // the row.
    if (m->camera_capture) {
      ImGui::SameLine();
      coloured(th->warn, T("Listening... (Esc cancels, Backspace unbinds)"));
    }
  }
  // Called whatever the begin call returned, as with ImGui's own child windows.
  fui_imgui_end_child_auto();
}

}  // namespace controller_view
