// The controller view's PlayStation binding tables: the gamepad table of an
// identified pad, else the two-slot keyboard table, each with its Map All,
// Reset and Save Profile buttons.
#include "launcher/screens/fui_controller_view_internal.h"

#include <algorithm>
#include <cstdio>

#include "launcher/binds/launcher_binds.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_platform.h"
#include "launcher/screens/fui_capture.h"
#include "launcher/screens/fui_look.h"

namespace controller_view {

namespace {

// The button in row r, column c of the three-column table.
int32_t psx_cell(int32_t r, int32_t c) { return kPsxGamepadBindOrder[c * 8 + r]; }

const char* map_all_suffix(const LauncherModel* m) { return m->map_all ? T(" \xE2\x80\x94 Map All") : ""; }

float psx_name_w(const LauncherModel* m) {
  float w = 90.0f;
  for (int32_t b = 0; b < psx_button_count(m); ++b) w = std::max(w, text_width(T(button_name(m, b))));
  return w;
}

// The buttons in three columns of eight rows: each cell the button's name,
// then draw_control(button, width) in a column control_w wide, or narrower
// (never below min_w) so that the three columns fit the region.
template <class DrawControl>
void psx_binds_table(const char* id, const LauncherModel* m, const LauncherTheme* th, float control_w, float min_w,
                     DrawControl draw_control) {
  const float name_w = psx_name_w(m);
  const int32_t count = psx_button_count(m);
  const float padding = 12.0f * ImGui::GetStyle().CellPadding.x;  // six columns, both sides
  const float avail = ImGui::GetContentRegionAvail().x;
  const float room = (avail - padding - 3.0f * name_w) / 3.0f;
  control_w = std::max(min_w, std::min(control_w, room));
  // Still too wide at the narrowest buttons: the table scrolls sideways in
  // a region of its own, eight rows high. The region, not the table, does
  // the scrolling: a table's own scrolling region would be one focus stop,
  // its cells out of reach of the keys and the pad.
  const float table_w = padding + 3.0f * (name_w + control_w);
  const bool scrolls = table_w > avail;
  if (scrolls) {
    const ImGuiStyle& st = ImGui::GetStyle();
    const float h = 8.0f * (ImGui::GetFrameHeight() + 2.0f * st.CellPadding.y) + st.ScrollbarSize + 4.0f;
    ImGui::PushID(id);
    fui_imgui_begin_child("##sideways", ImVec2(0.0f, h), false, ImGuiWindowFlags_HorizontalScrollbar);
  }
  const bool table = ImGui::BeginTable(id, 6, ImGuiTableFlags_SizingFixedFit, ImVec2(scrolls ? table_w : 0.0f, 0.0f));
  if (!table) {
    if (scrolls) {
      ImGui::EndChild();
      ImGui::PopID();
    }
    return;
  }
  for (int32_t c = 0; c < 3; ++c) {
    ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, name_w);
    ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, control_w);
  }
  for (int32_t r = 0; r < 8; ++r) {
    ImGui::TableNextRow();
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t b = psx_cell(r, c);
      ImGui::TableNextColumn();
      if (b >= count) {
        ImGui::TableNextColumn();
        continue;
      }
      ImGui::AlignTextToFramePadding();
      coloured(th->text_muted, T(button_name(m, b)));
      ImGui::TableNextColumn();
      draw_control(b, control_w);
    }
  }
  ImGui::EndTable();
  if (scrolls) {
    ImGui::EndChild();
    ImGui::PopID();
  }
}

// "Map All Bindings", "Reset to Defaults" and, at the right, "Save Profile"
// through save, noted as saved until *saved_until.
void psx_binds_buttons(LauncherModel* m, const LauncherTheme* th, int32_t p, double* saved_until,
                       void (*save)(LauncherModel*, int)) {
  if (ImGui::Button(T("Map All Bindings"))) launcher_model_begin_map_all(m);
  ImGui::SameLine();
  if (ImGui::Button(T("Reset to Defaults"))) launcher_binds_reset_player(m, p + 1);
  saved_note(*saved_until, th);
  same_line_right(120.0f);
  if (ImGui::Button(T("Save Profile"), ImVec2(120.0f, 0.0f))) {
    save(m, p + 1);
    *saved_until = ImGui::GetTime() + kSavedSeconds;
  }
}

void psx_pad_binds(LauncherModel* m, const LauncherTheme* th, int32_t p) {
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->highlight));
  ImGui::Text(T("GAMEPAD BINDINGS - PLAYER %d"), int(p + 1));
  ImGui::PopStyleColor();
  psx_binds_table("psx_pad_binds", m, th, 140.0f, 100.0f, [&](int32_t b, float w) {
    const bool active = m->capture_active && m->capture_pad && !m->assist_capture && m->capture_button == b;
    char label[96];
    const char* text = active ? T(m->wait_release ? "[ release button... ]" : "[ press a button... ]")
                              : (m->pad_text[p][b][0] ? m->pad_text[p][b] : T("(unbound)"));
    std::snprintf(label, sizeof label, "%s###pad%d", text, int(b));
    if (face_button(label, ImVec2(w, 0.0f), active, th)) {
      m->map_all = 0;
      m->capture_pad_stage = 0;
      launcher_model_begin_pad_capture(m, b);
      if (!launcher_input_gamepad_at_rest(m->pad_instance[p])) m->wait_release = 1;
    }
  });
  psx_binds_buttons(m, th, p, &s_profile_saved_until, launcher_binds_save_psx_gamepad);
  if (m->capture_active && m->capture_pad && !m->assist_capture) {
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->warn));
    if (m->wait_release)
      ImGui::Text(T("Release Button (Esc cancels, Backspace unbinds)%s"), map_all_suffix(m));
    else
      ImGui::Text(T("Map an input to %s (Esc cancels, Backspace unbinds)%s"), T(button_name(m, m->capture_button)),
                  map_all_suffix(m));
    ImGui::PopStyleColor();
  } else if (const char* lost = capture_pad_lost_text(m, false)) {
    coloured(th->warn, lost);
  }
}

void psx_key_button(LauncherModel* m, const LauncherTheme* th, int32_t p, int32_t b, int32_t slot, float w) {
  const char* key = psx_key(m, p, b, slot);
  const bool active = m->capture_active && !m->capture_pad && !m->assist_capture && m->capture_button == b &&
                      m->capture_slot == slot;
  char also[kAlsoBoundMax + 1];
  const bool duplicate = controller_psx_key_duplicate(m, p, b, slot, also, sizeof also);
  const bool dash = slot == 1 && unbound_text(key);
  char label[96];
  std::snprintf(label, sizeof label, "%s###key%d_%d", active ? T("[ press a key... ]") : dash ? "-" : key, int(b),
                int(slot));
  const bool tinted = !active && (duplicate || dash);
  if (tinted) ImGui::PushStyleColor(ImGuiCol_Text, fui_col(duplicate ? th->warn : th->text_muted));
  if (face_button(label, ImVec2(w, 0.0f), active, th)) launcher_model_begin_capture_slot(m, b, slot);
  if (tinted) ImGui::PopStyleColor();
  if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) controller_psx_clear_key(m, p, b, slot);
  if (ImGui::IsItemHovered()) {
    fui_imgui_place_item_tip();
    const char* which = T(slot ? "Alternate" : "Primary");
    const char* shown = unbound_text(key) ? T("(unbound)") : key;
    if (duplicate)
      ImGui::SetTooltip(T("%s bind: %s\nAlso bound to: %s\nClick to rebind (key or mouse button), right-click to clear"),
                        which, shown, also);
    else
      ImGui::SetTooltip(T("%s bind: %s\nClick to rebind (key or mouse button), right-click to clear"), which, shown);
  }
}

void psx_key_binds(LauncherModel* m, const LauncherTheme* th, int32_t p) {
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->highlight));
  ImGui::Text(T("KEYBOARD BINDINGS - PLAYER %d"), int(p + 1));
  ImGui::PopStyleColor();
  // The hint beside the heading when it fits, else wrapped below it.
  const char* hint = T("  (click to rebind, right-click to clear; yellow = bound more than once)");
  if (ImGui::CalcTextSize(hint).x + ImGui::GetStyle().ItemSpacing.x <= ImGui::GetContentRegionAvail().x -
                                                                           ImGui::GetItemRectSize().x) {
    ImGui::SameLine();
    coloured(th->text_muted, hint);
  } else {
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->text_muted));
    ImGui::TextWrapped("%s", hint + 2);
    ImGui::PopStyleColor();
  }
  psx_binds_table("psx_key_binds", m, th, 112.0f * 2.0f + 6.0f, 2.0f * 70.0f + 6.0f, [&](int32_t b, float w) {
    psx_key_button(m, th, p, b, 0, (w - 6.0f) * 0.5f);
    ImGui::SameLine(0.0f, 6.0f);
    psx_key_button(m, th, p, b, 1, (w - 6.0f) * 0.5f);
  });
  psx_binds_buttons(m, th, p, &s_kb_profile_saved_until, launcher_binds_save_psx_keyboard);
  if (m->capture_active && !m->capture_pad && !m->assist_capture) {
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->warn));
    ImGui::Text(T("Map %s to %s (Esc cancels, Backspace unbinds)%s"), T(button_name(m, m->capture_button)),
                T(m->capture_slot ? "an alternate key / mouse button" : "a key"), map_all_suffix(m));
    ImGui::PopStyleColor();
  }
}

}  // namespace

void psx_binds_panel(LauncherModel* m, const LauncherTheme* th, int32_t p) {
  if (fui_imgui_begin_child_auto("cfg_binds", true)) {
    if (has_identified_pad(m, p))
      psx_pad_binds(m, th, p);
    else
      psx_key_binds(m, th, p);
  }
  fui_imgui_end_child_auto();
}

}  // namespace controller_view
