// The controller view's motion panel: the gyro sensitivity and the live
// meter of player 1's pad.
#include "launcher/screens/fui_controller_view_internal.h"

#include <algorithm>

#include "launcher/core/fui_imgui_compat.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/launcher_backend_state.h"

namespace controller_view {

namespace {

// Ticks, bar and needle go straight into the window's draw list; the button beneath them takes up
// the layout space, so the text lines that follow start below the meter.
void gyro_meter(const LauncherModel* m, const LauncherTheme* th) {
  const int32_t count = std::clamp(g_pad_count, 0, int(LAUNCHER_GAMEPAD_SLOTS));
  const LauncherGamepadInfo* pad = controller_gyro_pad(m, g_pads, count);
  const bool gyro = pad && pad->gyro_valid;
  const float output = controller_gyro_output(pad, m->settings.gyro_sensitivity);
  if (!pad)
    coloured(th->text_muted, T("No gyro controller detected"));
  else if (!gyro)
    coloured(th->text_muted, T("Selected controller has no gyro sensor"));
  else
    ImGui::TextUnformatted(pad->name);

  const ImVec2 size(std::min(ImGui::GetContentRegionAvail().x, 360.0f), 26.0f);
  const ImVec2 a = ImGui::GetCursorScreenPos();
  // The width is held at 1 or more, so a region with no room left does not give a zero or negative
  // item size.
  fui_imgui_mouse_only_button("##gyro_meter", ImVec2(std::max(size.x, 1.0f), size.y));
  const ImVec2 b(a.x + size.x, a.y + size.y);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float rounding = th->frame_rounding;
  dl->AddRectFilled(a, b, ImGui::GetColorU32(fui_col(th->control)), rounding);
  dl->AddRect(a, b, ImGui::GetColorU32(fui_col(th->border)), rounding);
  const float centre = a.x + size.x * 0.5f;
  // Full output reaches 50 percent of the width from the centre, so the ticks at 20 and 40 percent
  // stand for outputs of about 614 and 1229.
  for (float f : {0.0f, -0.2f, 0.2f, -0.4f, 0.4f}) {
    const float x = centre + f * size.x;
    const bool mid = f == 0.0f;
    dl->AddLine(ImVec2(x, a.y + 7.0f), ImVec2(x, b.y - 7.0f),
                ImGui::GetColorU32(fui_col(mid ? th->text_muted : th->border)), mid ? 2.0f : 1.0f);
  }
  // An output of 768 on a 360 wide meter lands 768 / 1536 * 180 = 90 pixels right of the centre.
  const float x = centre + output / 1536.0f * size.x * 0.5f;
  // Output may be negative, so min and max order the corners. The needle is drawn after the bar
  // and stays visible on top of it.
  if (output != 0.0f)
    dl->AddRectFilled(ImVec2(std::min(centre, x), a.y + 9.0f), ImVec2(std::max(centre, x), b.y - 9.0f),
                      ImGui::GetColorU32(fui_col(th->accent)), 3.0f);
  dl->AddLine(ImVec2(x, a.y + 3.0f), ImVec2(x, b.y - 3.0f), ImGui::GetColorU32(fui_col(gyro ? th->good : th->warn)),
              3.0f);
  ImGui::Text("Output %+.0f / 1536   Sensor %+.2f rad/s", output, gyro ? pad->gyro : 0.0f);
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->text_muted));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(
      T("A compatible controller motion sensor is used automatically. Mouse drag remains available as a fallback."));
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

}  // namespace

// Motion belongs to player 1 alone, since controller_gyro_pad looks at index 0 of the per-player
// arrays.
void motion_panel(LauncherModel* m, const LauncherTheme* th, int32_t p) {
  if (p != 0 || !m->gyro_offered) return;
  if (fui_imgui_begin_child_auto("cfg_motion", true)) {
    coloured(th->highlight, T("MOTION"));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(T("Gyro sensitivity"));
    ImGui::SameLine();
    float sens = m->settings.gyro_sensitivity;
    ImGui::SetNextItemWidth(200.0f);
    if (ImGui::SliderFloat("##gyrosens", &sens, 0.25f, 4.0f, "%.2fx", ImGuiSliderFlags_AlwaysClamp))
      launcher_model_set_gyro_sensitivity(m, sens);
    gyro_meter(m, th);
  }
  // Called whatever begin returned, the way ImGui pairs BeginChild with EndChild; the other panels
  // of this view do the same.
  fui_imgui_end_child_auto();
}

}  // namespace controller_view
