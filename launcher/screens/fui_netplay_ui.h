// The small drawing helpers every netplay page shares.
#pragma once

#include <cstddef>
#include <cstdio>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_services.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/screens/fui_look.h"

namespace npui {

inline const char* T(const char* english) { return launcher_i18n_text(english); }

// Copies text (null as empty) into a fixed field, cut to fit.
template <size_t N>
void put(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text ? text : "");
}

inline void coloured(const LauncherThemeColor& c, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(c));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

inline void muted(const LauncherTheme* theme, const char* text) { coloured(theme->text_muted, text); }

// Text wrapped width to the right of the cursor (0: at the window's edge).
inline void wrapped(const LauncherThemeColor& c, const char* text, float width = 0.0f) {
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(c));
  ImGui::PushTextWrapPos(width > 0.0f ? ImGui::GetCursorPosX() + width : 0.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// The last item's tooltip, wrapped at wrap pixels when above 0.
inline void tip(const char* text, float wrap = 0.0f) {
  if (!fui_imgui_begin_item_tip()) return;
  if (wrap > 0.0f) ImGui::PushTextWrapPos(wrap);
  ImGui::TextUnformatted(text);
  if (wrap > 0.0f) ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// "Your display" over the host's display-size choices, when it offers two or more.
void display_combo(LauncherModel* model);

}  // namespace npui
