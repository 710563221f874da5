// The host's shortcut actions: pad-code texts, the assist tools view's
// binding editor and the controller view's shortcuts panel with the
// fast-forward speed. Bindings change only by capture (fui_capture.cpp):
// the buttons here start one in the model.
//
// Sections: pad-code texts; shared rows; the editor; the shortcuts panel.
#include "launcher/screens/fui_assist_binds.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "launcher/binds/launcher_ini.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_capture.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/launcher_backend_state.h"

namespace {

// Both binding tables are built from the same pieces: binding_cells draws a row's buttons,
// table_footer explains the controller column and listening_line reports a capture. A click only
// starts a capture, and later frames read its progress back from the model. settings_pad_label
// turns a stored pad code into text for the cells. Settings, capture state and unsaved bits live
// in LauncherModel, so each frame is drawn from the model alone.
constexpr size_t kLabelMax = 96;  // a pad-code text: 95 characters and the NUL

// Some of these texts serve as snprintf formats below, so a translation has to keep the same
// conversions in the same order.
const char* T(const char* english) { return launcher_i18n_text(english); }

// A missing profile or platform name counts as not "psx".
bool on_psx(const LauncherModel* m) {
  return m->profile && m->profile->platform && std::strcmp(m->profile->platform, "psx") == 0;
}

// Appends text to out (capacity kLabelMax), cut at the end.
void append(char* out, const char* text) {
  // out must already hold a NUL-terminated text. With 95 characters used there is no room left and
  // the call does nothing.
  const size_t used = std::strlen(out);
  if (used + 1 >= kLabelMax) return;
  std::snprintf(out + used, kLabelMax - used, "%s", text);
}

}  // namespace

// ---- Pad-code texts -----------------------------------------------------------------

const char* settings_pad_button_label(SDL_GameControllerButton button) {
  // SDL's names follow another pad layout, so five of them are swapped for the console's: "back"
  // reads "select", "leftshoulder" reads "l1". A button SDL cannot name reads "button".
  const char* name = SDL_GameControllerGetStringForButton(button);
  if (!name || !name[0]) return "button";
  static const char* const kRenamed[][2] = {{"back", "select"},      {"leftstick", "l3"}, {"rightstick", "r3"},
                                            {"leftshoulder", "l1"}, {"rightshoulder", "r1"}};
  for (const auto& r : kRenamed)
    if (std::strcmp(name, r[0]) == 0) return r[1];
  return name;
}

// The code's range picks its meaning: 0 or less is unbound, 1 to 99 one button, 100 to 999 one
// axis direction, and 1000 upward a set of buttons held together. The text is built in a local
// buffer first, then cut to the caller's size.
void settings_pad_label(int32_t code, char* text, size_t size) {
  if (!text || size == 0) return;
  char out[kLabelMax] = "";
  if (code <= 0) {
    append(out, "(unbound)");
  } else if (code < 100) {
    // Buttons are stored one higher because 0 means unbound: code 1 is SDL button 0, "a".
    append(out, settings_pad_button_label(SDL_GameControllerButton(code - 1)));
  } else if (code < 1000) {
    // Each axis takes two codes, even for minus and odd for plus. Code 100 gives 100 / 2 - 50 = 0,
    // "leftx-"; 101 is "leftx+"; 103 gives axis 1, "lefty+".
    const char* axis = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(code / 2 - 50));
    std::snprintf(out, sizeof out, "%s%c", axis && axis[0] ? axis : "axis", (code & 1) ? '+' : '-');
  } else {
    // The rest after 1000 is a bit mask of SDL buttons. Code 1003 leaves 3, bits 0 and 1, and
    // reads "a + b".
    const uint32_t bits = uint32_t(code) - 1000u;
    for (int b = 0; b < 32; ++b) {
      if (!(bits & (uint32_t(1) << b))) continue;
      if (out[0]) append(out, " + ");
      append(out, settings_pad_button_label(SDL_GameControllerButton(b)));
    }
    // Code 1000 itself has an empty mask and so names no button.
    if (!out[0]) append(out, "(unbound)");
  }
  std::snprintf(text, size, "%s", out);
}

// Off "psx", or without a model, the column is shown unconditionally. On "psx" player 1's source
// must be 2 and that player's pad must be among the connected ones.
bool assist_pad_column_available(const LauncherModel* m) {
  if (!m || !on_psx(m)) return true;
  if (m->settings.SourceP1[0] != 2) return false;
  // The pad matches by its current instance or by the stored GUID. An empty GUID is not compared,
  // or it would match a pad that reports none.
  const char* identity = m->settings.GuidP1[0];
  // Bounds the loop by the size of g_pads even if more pads are counted.
  const int count = g_pad_count < LAUNCHER_GAMEPAD_SLOTS ? g_pad_count : LAUNCHER_GAMEPAD_SLOTS;
  for (int i = 0; i < count; ++i)
    if (g_pads[i].instance_id == m->pad_instance[0] || (identity[0] && std::strcmp(g_pads[i].guid, identity) == 0))
      return true;
  return false;
}

// ---- Shared rows ----------------------------------------------------------------------

namespace {

// TextUnformatted keeps a '%' in a translated or host-supplied text from being read as a format.
void coloured(const LauncherThemeColor& c, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(c));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

// Belongs to the item drawn just before the call, so it has to follow its widget directly. It
// translates the text itself; pass the English.
void tip(const char* text) {
  if (fui_imgui_begin_item_tip()) {
    ImGui::TextUnformatted(T(text));
    ImGui::EndTooltip();
  }
}

bool has_actions(const LauncherModel* m) { return m && m->assist_count > 0 && m->assist_names; }

// The action's key was changed but the configuration file did not take it.
bool assist_unsaved(const LauncherModel* m, int32_t action) {
  // Shortcut keys use the bits of keymap_unsaved from LAUNCHER_INI_HOTKEYS upward, so action 2 is
  // bit LAUNCHER_INI_HOTKEYS + 2. The range check keeps the shift within those bits.
  return action >= 0 && action < LAUNCHER_INI_PSX_ASSISTS &&
         ((m->keymap_unsaved >> (LAUNCHER_INI_HOTKEYS + action)) & 1u);
}

// A capture without assist_capture marks no cell here, even when its capture_button equals the
// action's number.
bool capturing(const LauncherModel* m, int32_t action, bool pad) {
  return m->capture_active && m->assist_capture && m->capture_button == action && (m->capture_pad != 0) == pad;
}

// The key code's text: SDL's scancode name, "(unbound)" for none.
void key_text(int32_t code, char* out, size_t size) {
  // The bounds are checked before the cast. SDL returns an empty name for a scancode it cannot
  // name, which then reads as unbound too.
  const char* name = code > 0 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName(SDL_Scancode(code)) : nullptr;
  std::snprintf(out, size, "%s", name && name[0] ? name : T("(unbound)"));
}

// The pad code's text; on "psx" a single button or stick fires with Select.
void pad_text(const LauncherModel* m, int32_t code, char* out, size_t size) {
  char label[kLabelMax];
  settings_pad_label(code, label, sizeof label);
  // Code 1 reads "select + a", while the chord 1003 stays "a + b" because it fires without Select.
  // Only the unbound text is translated; button names are shown as they are.
  if (on_psx(m) && code >= 1 && code <= 999)
    std::snprintf(out, size, "select + %s", label);
  else
    std::snprintf(out, size, "%s", code <= 0 ? T(label) : label);
}

// One action's key and pad buttons in the current table row.
void binding_cells(LauncherModel* m, const LauncherTheme* th, int32_t action, bool pad_column, float width,
                   const char* key_wait, const char* pad_wait) {
  // text holds at most 111 characters; " *", "###key" and the NUL add 9, which is exactly the 120
  // of label. Growing one buffer means growing the other.
  char text[kLabelMax + 16];
  char label[kLabelMax + 24];
  ImGui::TableNextColumn();
  if (capturing(m, action, false))
    std::snprintf(text, sizeof text, "%s", T(key_wait));
  else
    key_text(m->settings.assist_keys[action], text, sizeof text);
  // A key the file did not take: marked, and written again with the next change.
  const bool unsaved = assist_unsaved(m, action);
  // ImGui takes the widget's identity from "###key" and the row's pushed ID, not from the visible
  // text, so the button stays the same item when its text turns into the waiting prompt.
  std::snprintf(label, sizeof label, "%s%s###key", text, unsaved ? " *" : "");
  if (unsaved) ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->warn));
  if (button_elided(label, ImVec2(width, 0.0f))) launcher_model_begin_assist_capture(m, action, 0);
  // Tests the same local as the push, so the style stack stays balanced even if the click above
  // changed the model.
  if (unsaved) ImGui::PopStyleColor();
  // The table then has only two columns, and another TableNextColumn would wrap into a new row.
  if (!pad_column) return;
  ImGui::TableNextColumn();
  if (capturing(m, action, true))
    std::snprintf(text, sizeof text, "%s", T(pad_wait));
  else
    pad_text(m, m->settings.assist_pads[action], text, sizeof text);
  std::snprintf(label, sizeof label, "%s###pad", text);
  if (button_elided(label, ImVec2(width, 0.0f))) launcher_model_begin_assist_capture(m, action, 1);
}

// Under the table: the chord note, or why the controller column is missing;
// then the capture hint.
void table_footer(const LauncherModel* m, const LauncherTheme* th, bool pad_column) {
  // pad_column is false only when one of the two "psx" tests in assist_pad_column_available
  // failed; looking at the source again tells which one to explain.
  if (pad_column)
    draw_assist_pad_chord_hint(m, th);
  else if (m->settings.SourceP1[0] == 2)
    coloured(th->text_muted, T("Controller shortcuts hidden: Player 1's gamepad is not connected."));
  else
    coloured(th->text_muted, T("Controller shortcuts hidden: set Player 1's input source to a gamepad."));
}

void listening_line(const LauncherModel* m, const LauncherTheme* th) {
  // A running capture takes precedence; the lost-pad text appears only when none is active.
  if (m->capture_active && m->assist_capture)
    coloured(th->warn, T("Listening... (Esc cancels, Backspace unbinds)"));
  else if (const char* lost = capture_pad_lost_text(m, true))
    coloured(th->warn, lost);
}

}  // namespace

void draw_assist_pad_chord_hint(const LauncherModel* m, const LauncherTheme* th) {
  if (!m || !th || !on_psx(m)) return;
  // One note covers the whole table, so the first single-button binding ends the search. The range
  // is the one for which pad_text adds "select + ".
  for (int32_t i = 0; i < m->assist_count && i < FERROX_LAUNCHER_ASSISTS; ++i) {
    const int32_t code = m->settings.assist_pads[i];
    if (code >= 1 && code <= 999) {
      coloured(th->text_muted,
               T("Single-button shortcuts fire with Select held; capture two buttons together for a chord without "
                 "Select."));
      return;
    }
  }
}

// ---- The editor -------------------------------------------------------------------------

void draw_assist_binding_editor(LauncherModel* m, const LauncherTheme* th) {
  if (!has_actions(m) || !th) return;
  // Whether assist tools are offered changes only the wording here; the rows and their bindings
  // are the same.
  const bool assist = m->assist_offered != 0;
  coloured(th->highlight, T(assist ? "ASSIST CONTROLS" : "HOST SHORTCUTS"));
  coloured(th->text_muted, T(assist ? "Global controls; they only operate while Assist Tools is enabled."
                                    : "Press a controller button or chord."));
  // Read once per draw, so the column count, the headers and the cells agree within the frame.
  const bool pad_column = assist_pad_column_available(m);
  // The host's count may exceed the binding arrays in the settings, so it is capped to their size.
  const int32_t count = m->assist_count < FERROX_LAUNCHER_ASSISTS ? m->assist_count : FERROX_LAUNCHER_ASSISTS;
  if (ImGui::BeginTable("assist_binds", pad_column ? 3 : 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn(T("Action"), ImGuiTableColumnFlags_WidthFixed, 150.0f);
    ImGui::TableSetupColumn(T("Keyboard"), ImGuiTableColumnFlags_WidthFixed, 180.0f);
    if (pad_column) ImGui::TableSetupColumn(T("Controller"), ImGuiTableColumnFlags_WidthFixed, 180.0f);
    fui_imgui_table_headers_row();
    for (int32_t i = 0; i < count; ++i) {
      // Every row uses the same "###key" and "###pad" labels; the pushed index is what keeps their
      // buttons apart.
      ImGui::PushID(i);
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(m->assist_names[i] ? m->assist_names[i] : "");
      binding_cells(m, th, i, pad_column, 170.0f, "[ press a key... ]", "[ press a button... ]");
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  table_footer(m, th, pad_column);
  // The shift discards the bits below the shortcuts, so the status text is shown here only while a
  // shortcut key is unsaved.
  if ((m->keymap_unsaved >> LAUNCHER_INI_HOTKEYS) && m->status_text[0]) coloured(th->warn, m->status_text);
  if (ImGui::Button(T(assist ? "Reset Assist Controls" : "Reset Host Shortcuts"))) {
    // The reset comes first so that the loop hands on the keys as they stand after it. The loop
    // passes keys only, not pad codes.
    launcher_model_reset_assist_bindings(m);
    for (int32_t i = 0; i < count; ++i) launcher_binds_set_assist_key(m, i, m->settings.assist_keys[i]);
  }
  listening_line(m, th);
}

// ---- The shortcuts panel ------------------------------------------------------------------

void assist_fast_forward_store(LauncherModel* m, float speed) {
  // NaN would pass both range comparisons below unchanged and reach lround, which has no defined
  // result for it.
  if (!m || !std::isfinite(speed)) return;
  // The limits and the stored speed are integers in units of 1 / scale; a scale of 0 or less is
  // taken as 1 to avoid dividing by zero.
  const double base = m->fast_forward_scale > 0 ? m->fast_forward_scale : 1;
  const double lo = m->fast_forward_min / base, hi = m->fast_forward_max / base;
  double v = speed;
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  // Rounds to the nearest step: with a scale of 10 and 2.34 inside the range, 23.4 is stored as
  // 23, which is 2.3x.
  m->settings.fast_forward_speed = int32_t(std::lround(v * base));
}

namespace {

void fast_forward_block(LauncherModel* m) {
  // The panel calls this only for a scale above 1, so the divisions below have a nonzero divisor.
  const int32_t base = m->fast_forward_scale;
  fui_imgui_separator_text(T("FAST FORWARD"));
  // Rebuilt from the stored integer each frame; the slider and the input field then edit this one
  // value in turn.
  float value = float(m->settings.fast_forward_speed) / float(base);
  ImGui::SetNextItemWidth(220.0f);
  bool changed = ImGui::SliderFloat("##ff_slider", &value, float(m->fast_forward_min) / float(base),
                                    float(m->fast_forward_max) / float(base), "%.1fx");
  tip("Set fast-forward speed in 0.1 steps. Music and sound also speed up. Normal play remains at the original "
      "speed.");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(120.0f);
  // The |= form draws the field every frame; a short-circuiting || would skip it whenever the
  // slider had changed.
  changed |= ImGui::InputFloat(T("Speed"), &value, 0.1f, 1.0f, "%.1f");
  // The range the texts name is the host's, as the slider's.
  const double lo = double(m->fast_forward_min) / double(base), hi = double(m->fast_forward_max) / double(base);
  char text[256];
  // Built by hand because tip() translates a fixed text and cannot fill in the two limits.
  if (fui_imgui_begin_item_tip()) {
    std::snprintf(text, sizeof text, T("Enter a target speed from %.1fx to %.1fx. Actual speed depends on your PC."), lo,
                  hi);
    ImGui::TextUnformatted(text);
    ImGui::EndTooltip();
  }
  // One store after both widgets. A typed value can lie outside the slider's limits, and the clamp
  // there brings it back.
  if (changed) assist_fast_forward_store(m, value);
  for (int n = 2; n <= 5; ++n) {
    if (n > 2) ImGui::SameLine();
    char label[8];
    std::snprintf(label, sizeof label, "%dx", n);
    if (ImGui::Button(label)) m->settings.fast_forward_speed = base * n;
    tip("Select this fast-forward speed preset.");
  }
  const char* const modes[2] = {T("Hold"), T("Toggle")};
  // Any value other than 1 is shown as Hold; the stored number is rewritten only when the player
  // picks an entry.
  int32_t& mode = m->settings.fast_forward_mode;
  if (ImGui::BeginCombo(T("Shortcut mode"), modes[mode == 1 ? 1 : 0])) {
    for (int32_t i = 0; i < 2; ++i)
      if (ImGui::Selectable(modes[i], (mode == 1 ? 1 : 0) == i)) mode = i;
    ImGui::EndCombo();
  }
  tip("Hold: fast-forward while pressed. Toggle: press once to start and again to stop.");
  // A wrap position of 0 wraps at the window's right edge.
  ImGui::PushTextWrapPos(0.0f);
  std::snprintf(text, sizeof text,
                T("Target speed: %.1fx to %.1fx in 0.1 steps. Actual speed depends on hardware. Fast-forward "
                  "Toggle always switches on/off independently."),
                lo, hi);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
}

}  // namespace

void draw_assist_shortcuts_panel(LauncherModel* m, const LauncherTheme* th) {
  if (!has_actions(m) || !th) return;
  const bool assist = m->assist_offered != 0;
  if (fui_imgui_begin_child_auto("cfg_assist_binds", true)) {
    coloured(th->highlight, T(assist ? "ASSIST SHORTCUTS" : "HOST SHORTCUTS"));
    ImGui::SameLine();
    coloured(th->text_muted, T(assist ? "(global; requires Assist Tools)" : "(keyboard and controller)"));
    // A scale of 1 or less leaves no fractional steps, so the fast-forward controls are left out.
    if (m->fast_forward_scale > 1) fast_forward_block(m);
    const bool pad_column = assist_pad_column_available(m);
    const int32_t count = m->assist_count < FERROX_LAUNCHER_ASSISTS ? m->assist_count : FERROX_LAUNCHER_ASSISTS;
    if (ImGui::BeginTable("controller_assist_binds", pad_column ? 3 : 2,
                          ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) {
      // The widths are shares, not pixels: with three columns the action name gets 1.1 of 3.1,
      // about 35 percent.
      ImGui::TableSetupColumn(T("Action"), ImGuiTableColumnFlags_WidthStretch, 1.1f);
      ImGui::TableSetupColumn(T("Keyboard"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
      if (pad_column) ImGui::TableSetupColumn(T("Controller"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
      fui_imgui_table_headers_row();
      for (int32_t i = 0; i < count; ++i) {
        ImGui::PushID(i);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(m->assist_names[i] ? m->assist_names[i] : "");
        // A width of -FLT_MIN is ImGui's way to fill the cell to its right edge, which suits these
        // stretching columns; the editor's fixed columns take 170 instead.
        binding_cells(m, th, i, pad_column, -FLT_MIN, "[ key... ]", "[ button... ]");
        ImGui::PopID();
      }
      ImGui::EndTable();
    }
    table_footer(m, th, pad_column);
    if ((m->keymap_unsaved >> LAUNCHER_INI_HOTKEYS) && m->status_text[0]) coloured(th->warn, m->status_text);
    listening_line(m, th);
  }
  // Stands outside the if because the child has to be ended even when begin reported that nothing
  // needs drawing.
  fui_imgui_end_child_auto();
}
