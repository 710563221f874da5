// The input panel (multitap and stylus switches) and the hotkeys panel (one
// capture button per shown hotkey, shared keys marked).
#include "launcher/screens/fui_panel_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_panels.h"

namespace {

// Draws the input switches and the hotkey grid from the model's current state, and answers clicks
// with a model toggle or the start of a key capture. A bit mask with one bit per hotkey decides
// which hotkeys appear, and the same mask limits the search for shared keys, so a hidden hotkey
// never causes a warning. A capture is only begun here; its progress and the resulting binding
// text are read back from the model while drawing.
const char* tr(const char* text) { return launcher_i18n_text(text); }

constexpr float kHotkeyButtonW = 130.0f;
// The width one hotkey cell needs; hotkeys_columns divides the panel's width by it.
constexpr float kHotkeyCellW = 280.0f;
// Also compared against binding texts, so it stays untranslated here and goes through tr only when
// drawn.
const char* const kUnboundText = "(unbound)";

const char* const kMultitapTip =
    "Enable SCPH-1070 multitap for 3+ player seats. Off limits Play Local to two native controller ports. "
    "Netplay lobbies with 3 or more players always use multitap.";
const char* const kMultitapAnalogTip =
    "Allow DualShock sticks on multitap tap seats (not faithful \xE2\x80\x94 many titles expect digital taps). "
    "Saved to game.toml / settings. Netplay hosts can enforce this for the lobby.";

// A checkbox showing the model's switch; a click that differs from it
// toggles it.
void switch_box(LauncherModel* m, const char* label, bool (*enabled)(const LauncherModel*),
                void (*toggle)(LauncherModel*), const char* tip) {
  // A local copy read anew each frame, so the box follows changes made elsewhere.
  bool on = enabled(m);
  if (ImGui::Checkbox(tr(label), &on) && on != enabled(m)) toggle(m);
  if (tip && ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 320.0f);
    ImGui::TextUnformatted(tr(tip));
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
}

}  // namespace

void panel_input_draw(LauncherModel* m, const LauncherTheme* th) {
  if (fui_imgui_begin_child_auto("input", true)) {
    eyebrow_tracked("INPUT");
    bool first = true;
    // Puts a gap before each switch except the first one shown, whichever of the three are
    // available.
    auto space = [&] {
      if (!first) ImGui::Dummy(ImVec2(0.0f, th->space_sm));
      first = false;
    };
    if (launcher_model_multitap_available(m)) {
      space();
      switch_box(m, "Multitap", launcher_model_multitap_enabled, launcher_model_toggle_multitap, kMultitapTip);
    }
    if (launcher_model_multitap_analog_available(m)) {
      space();
      switch_box(m, "Multitap analog (hack)", launcher_model_multitap_analog_enabled,
                 launcher_model_toggle_multitap_analog, kMultitapAnalogTip);
    }
    if (launcher_model_virtual_stylus_available(m)) {
      space();
      switch_box(m, "Virtual Stylus", launcher_model_virtual_stylus_enabled, launcher_model_toggle_virtual_stylus,
                 nullptr);
    }
  }
  fui_imgui_end_child_auto();
}

uint32_t hotkeys_shown_mask(const LauncherModel* m) {
  // Without a model or profile the default is bits 0 to 10. The solar hotkeys (11 to 13) and the
  // launcher hotkey (16) are added by their own conditions, on top of the profile's mask.
  uint32_t mask = m && m->profile ? m->profile->hotkey_mask : 0x7FFu;
  if (avail_solar(m)) mask |= (1u << 11) | (1u << 12) | (1u << 13);
  if (m && m->open_launcher_hotkey) mask |= 1u << 16;
  // Drops bits beyond the known hotkeys, since callers use bit numbers as indexes. The shift needs
  // LAUNCHER_HOTKEYS below 32.
  return mask & ((1u << LAUNCHER_HOTKEYS) - 1u);
}

int32_t hotkeys_columns(float width) {
  const float n = width / kHotkeyCellW;
  // Written as a negation so that NaN also gives one column. Capping at 3 before the cast keeps
  // huge widths from overflowing: 600 gives 2, 839 still 2, and 840 gives 3.
  if (!(n >= 1.0f)) return 1;
  return n >= 3.0f ? 3 : int32_t(n);
}

namespace {

// The button's text: the binding store's, "(unbound)" when empty (the store
// also writes that text itself for a cleared hotkey).
const char* hotkey_text(const LauncherModel* m, int32_t hotkey) {
  return m->hotkey_text[hotkey][0] ? m->hotkey_text[hotkey] : kUnboundText;
}

}  // namespace

// Compares the binding texts and returns the lowest other shown hotkey with the same one, or -1
// for none, an unbound hotkey or a bad index. If 2, 5 and 7 share a key, 2 reports 5, while 5 and
// 7 both report 2.
int32_t hotkey_shared_with(const LauncherModel* m, uint32_t shown, int32_t hotkey) {
  if (!m || hotkey < 0 || hotkey >= LAUNCHER_HOTKEYS) return -1;
  const char* text = hotkey_text(m, hotkey);
  if (std::strcmp(text, kUnboundText) == 0) return -1;
  for (int32_t j = 0; j < LAUNCHER_HOTKEYS; ++j)
    if (j != hotkey && (shown & (1u << j)) && std::strcmp(hotkey_text(m, j), text) == 0) return j;
  return -1;
}

void panel_hotkeys_draw(LauncherModel* m, const LauncherTheme* th) {
  if (fui_imgui_begin_child_auto("hotkeys", true)) {
    eyebrow_tracked("HOTKEYS");
    const uint32_t shown = hotkeys_shown_mask(m);
    float name_w = 0.0f;
    // Measures the widest shown name first, so the buttons line up within each column.
    for (int32_t i = 0; i < LAUNCHER_HOTKEYS; ++i)
      if (shown & (1u << i)) name_w = std::max(name_w, ImGui::CalcTextSize(tr(launcher_hotkey_name(i))).x);
    const int32_t columns = hotkeys_columns(ImGui::GetContentRegionAvail().x);
    // An empty mask draws no table at all.
    if (shown && ImGui::BeginTable("hk", columns)) {
      for (int32_t i = 0; i < LAUNCHER_HOTKEYS; ++i) {
        if (!(shown & (1u << i))) continue;
        ImGui::TableNextColumn();
        ImGui::PushID(i);
        const char* name = tr(launcher_hotkey_name(i));
        ImGui::AlignTextToFramePadding();
        ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->text_muted));
        ImGui::TextUnformatted(name);
        ImGui::PopStyleColor();
        // Pads each name to the widest plus 16: with a widest of 100, a name of 60 gets a gap of
        // 56 and its button starts at 116.
        ImGui::SameLine(0.0f, name_w + 16.0f - ImGui::CalcTextSize(name).x);
        const bool capturing = m->hk_capture && m->hk_capture_index == i;
        bool pressed = false;
        if (capturing) {
          ImGui::PushStyleColor(ImGuiCol_Button, fui_col(th->accent));
          ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->on_accent));
          // The ### part keeps the button's ID the same while its label changes between the prompt
          // and the binding; PushID tells the rows apart.
          pressed = ImGui::Button((std::string(tr("[ press... ]")) + "###hk").c_str(), ImVec2(kHotkeyButtonW, 0.0f));
          ImGui::PopStyleColor(2);
        } else {
          const char* text = m->hotkey_text[i][0] ? m->hotkey_text[i] : tr(kUnboundText);
          const int32_t other = hotkey_shared_with(m, shown, i);
          // Bit i of keymap_unsaved marks hotkey i, shown by the asterisk and the warning colour.
          const bool unsaved = (m->keymap_unsaved >> i) & 1u;
          if (other >= 0 || unsaved) ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->warn));
          pressed = ImGui::Button((std::string(text) + (unsaved ? " *" : "") + "###hk").c_str(),
                                  ImVec2(kHotkeyButtonW, 0.0f));
          // Must test the same condition as the push above, or the colour stack goes out of
          // balance.
          if (other >= 0 || unsaved) {
            ImGui::PopStyleColor();
            if (ImGui::IsItemHovered()) {
              ImGui::BeginTooltip();
              if (unsaved) ImGui::TextUnformatted(tr("Not saved: kept for this run"));
              if (other >= 0) ImGui::Text(tr("Also assigned to %s"), tr(launcher_hotkey_name(other)));
              ImGui::EndTooltip();
            }
          }
        }
        // The row turns into the prompt once the model reports the capture, normally on the next
        // frame.
        if (pressed) launcher_model_begin_hk_capture(m, i);
        ImGui::PopID();
      }
      ImGui::EndTable();
    }
    // Depends on any unsaved bit, including that of a hotkey not shown here.
    if (m->keymap_unsaved && m->status_text[0]) {
      ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->warn));
      ImGui::TextWrapped("%s", m->status_text);
      ImGui::PopStyleColor();
    }
  }
  fui_imgui_end_child_auto();
}
