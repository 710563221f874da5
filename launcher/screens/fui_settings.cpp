// The settings page: video on the left, audio on the right (or below it in
// one column), the other column-1 panels stacked under the right column and
// the hotkeys last at full width.
#include "launcher/screens/fui_settings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_dashboard.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_panel_video.h"

// Lays out the settings page from the panel list of the model's profile. The available width
// decides between one and two columns, video and audio are drawn as boxes, further panels are
// stacked under audio, and hotkeys close the page except on "psx", where they join the stack.
// column_box hands back screen rectangles, from which draw_settings places what comes below. The
// shared column flag has to be set before a panel draws, because panels size themselves by it.
bool g_settings_two_col = true;

namespace {

constexpr float kFixedBoxH = 240.0f;

// One offered option, a non-empty language list or one audio device makes the audio box rich, and
// a rich box grows instead of staying 240 px high.
bool audio_rich(const LauncherModel* m) {
  return m->spu_hq_offered || (m->language_names && m->language_count > 0) || m->audio_device_count > 0;
}

// A column box: fixed 240 px high or growing with its content, on a
// transparent background. Its rectangle in screen coordinates.
struct Box {
  ImVec2 min, max;
};

Box column_box(const char* id, float width, bool fixed, const LauncherPanel* row, LauncherModel* m,
               const LauncherTheme* th) {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
  if (fixed) {
    if (fui_imgui_begin_child(id, ImVec2(width, kFixedBoxH), false,
                              ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
      row->draw(m, th);
    ImGui::EndChild();
  } else {
    if (fui_imgui_begin_child_auto(id, false, 0, width)) row->draw(m, th);
    fui_imgui_end_child_auto();
  }
  ImGui::PopStyleColor();
  // This is the rectangle of the last item, the child just ended, so no item may be submitted in
  // between.
  return {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
}

}  // namespace

void draw_settings(LauncherModel* m, const LauncherTheme* th) {
  if (m->snes_host) {
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->text_muted));
    ImGui::TextUnformatted(launcher_i18n_text("Changes are saved when you press Play or close the launcher."));
    ImGui::PopStyleColor();
    ImGui::Spacing();
  }
  const float gap = th->space_md;
  const float avail = ImGui::GetContentRegionAvail().x;
  const float half = (avail - gap) * 0.5f;
  // With a 190 px label and a gap of 12, need is 190 + 150 + 36 = 376: 1000 px give halves of 494
  // and two columns, 700 px give 344 and one.
  const float need = ImGui::CalcTextSize("Affine background smoothing").x + 150.0f + 3.0f * gap;
  const bool two = need <= half;
  g_settings_two_col = two;
  const float col_w = two ? half : avail;

  const char* const* list = m->profile ? m->profile->settings_panels : nullptr;
  if (!list) return;
  const bool psx = m->profile->platform && std::strcmp(m->profile->platform, "psx") == 0;
  const LauncherPanel* video = find_composed(list, "video", m);
  const LauncherPanel* audio = find_composed(list, "audio", m);
  const LauncherPanel* hotkeys = find_composed(list, "hotkeys", m);

  const float left_x = ImGui::GetCursorScreenPos().x;
  float left_bottom = ImGui::GetCursorScreenPos().y;
  bool right = false;
  float right_x = left_x;
  float right_bottom = left_bottom;
  if (video && video->draw) {
    const Box b = column_box("set_l", col_w, two && !settings_video_rich(m), video, m, th);
    left_bottom = b.max.y;
  }
  if (audio && audio->draw) {
    if (video && video->draw) {
      if (two)
        ImGui::SameLine(0.0f, gap);
      else
        ImGui::SetCursorScreenPos(ImVec2(left_x, left_bottom + gap));
    }
    const Box b = column_box("set_r", col_w, two && !audio_rich(m), audio, m, th);
    right = true;
    right_x = b.min.x;
    right_bottom = b.max.y;
  }

  bool extra = false;
  for (const char* const* p = list; *p; ++p) {
    const char* id = *p;
    if (!std::strcmp(id, "video") || !std::strcmp(id, "audio")) continue;
    const bool is_hotkeys = !std::strcmp(id, "hotkeys");
    // Outside psx the hotkeys wait for the last line of the function, so drawing them here too
    // would show them twice.
    if (is_hotkeys && !psx) continue;
    const LauncherPanel* row = find_composed(list, id, m);
    if (!row || !row->draw || (row->column != 1 && !is_hotkeys)) continue;
    if (right) {
      ImGui::SetCursorScreenPos(ImVec2(right_x, right_bottom + gap));
      const std::string child = std::string("set_r_") + id;
      ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
      if (fui_imgui_begin_child_auto(child.c_str(), false, 0, col_w)) row->draw(m, th);
      fui_imgui_end_child_auto();
      ImGui::PopStyleColor();
      right_bottom = ImGui::GetItemRectMax().y;
    } else {
      row->draw(m, th);
    }
    extra = true;
  }
  if (extra && right) {
    // The stack was placed by hand, so the cursor is moved below the taller column. The empty item
    // makes ImGui count that position as content.
    ImGui::SetCursorScreenPos(ImVec2(left_x, std::max(left_bottom, right_bottom) + gap));
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
  }

  if (hotkeys && hotkeys->draw && !psx) hotkeys->draw(m, th);
}
