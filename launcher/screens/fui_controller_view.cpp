// The controller configuration view, one player at a time (the model's
// current player). Sections: state and tables; rules; the source panel with
// the profile buttons and rename dialogs; the binding table with the
// automatic mapping; the Zapper; the view. The pak, mouse, motion and camera
// panels and the PlayStation tables have a file each
// (fui_controller_view_internal.h).
#include "launcher/screens/fui_controller_view.h"
#include "launcher/screens/fui_controller_view_internal.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "imgui.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_assist_binds.h"
#include "launcher/screens/fui_capture.h"
#include "launcher/screens/fui_controller_card.h"
#include "launcher/screens/fui_look.h"

// ---- State and tables ---------------------------------------------------------------

int s_automap_player = -1;
// The next entry to capture, counted in table order, or -1 while idle. It is a position for
// controller_binds_cell_button, not a button number, and is set and cleared together with
// s_automap_player.
int s_automap_i = -1;

// Each family of rename dialog has its own flag and text. The buffers' 64 bytes must match the 64
// written out in open_rename and draw_rename_modal.
bool s_snes_rename_open = false;
char s_snes_rename_buf[64] = "";
bool s_n64_rename_open = false;
char s_n64_rename_buf[64] = "";
bool s_rename_open = false;
char s_rename_buf[64] = "";
// End times of the "saved" notes on ImGui::GetTime's clock; 0.0 has already passed, so no note
// shows at the start.
double s_profile_saved_until = 0.0;
double s_kb_profile_saved_until = 0.0;
double s_n64_saved_until = 0.0;

// Kept in English and passed through T when drawn; the index is also the row in
// settings.mouse_binds.
const char* const kMouseRows[3] = {"Left click", "Right click", "Middle click"};
const char* const kActionLabels[12] = {"Look up",  "Look down", "Look left",       "Look right",
                                       "Roll left", "Roll right", "Zoom in",       "Zoom out",
                                       "Sprites smaller", "Sprites larger", "Reset view", "Toggle Voxel 3D"};
// Runs parallel to kActionLabels: "Look up" pairs with "Right stick up", and the eight actions
// after the four looks have "-".
const char* const kPadDefaults[12] = {"Right stick up", "Right stick down", "Right stick left", "Right stick right",
                                      "-", "-", "-", "-", "-", "-", "-", "-"};

namespace controller_view {

const char* T(const char* english) { return launcher_i18n_text(english); }

// False when the profile or its platform name is null, so callers can ask without checking either
// first.
bool platform_is(const LauncherModel* m, const char* name) {
  return m->profile && m->profile->platform && std::strcmp(m->profile->platform, name) == 0;
}

// Keeps p a valid index into the per-player arrays: -1 becomes 0, and anything too large becomes
// the last player.
int32_t clamp_player(int32_t p) { return p < 0 ? 0 : p >= FERROX_LAUNCHER_PLAYERS ? FERROX_LAUNCHER_PLAYERS - 1 : p; }

// No range check here: p must come from clamp_player, as it does in draw_controller_config_view.
int32_t source_of(const LauncherModel* m, int32_t p) { return m->settings.SourceP1[p]; }
bool has_pad(const LauncherModel* m, int32_t p) { return source_of(m, p) == 2; }
bool has_identified_pad(const LauncherModel* m, int32_t p) { return has_pad(m, p) && m->pad_guid[p][0] != 0; }
bool pad_bound(const LauncherModel* m, int32_t p) { return m->pad_number[p] > 0; }

// Pad bindings are shown for a gamepad source, or automatic with a pad.
bool shows_pads(const LauncherModel* m, int32_t p) {
  // With source 3 the answer follows the pad: the table changes from keys to pad inputs once the
  // player has a pad number above 0.
  const int32_t s = source_of(m, p);
  return s == 2 || (s == 3 && pad_bound(m, p));
}

// Never returns null, so the result can go straight to T; a bad index, a missing profile or a
// nameless button gives "?".
const char* button_name(const LauncherModel* m, int32_t b) {
  if (!m->profile || !m->profile->buttons || b < 0 || b >= m->profile->button_count) return "?";
  return m->profile->buttons[b].name ? m->profile->buttons[b].name : "?";
}

void coloured(const LauncherThemeColor& c, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(c));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

// Must directly follow its item, because IsItemHovered asks about the last one submitted. Pass
// English text, as the translation happens here.
void tip(const char* text) {
  if (!ImGui::IsItemHovered()) return;
  fui_imgui_place_item_tip();
  ImGui::SetTooltip("%s", T(text));
}

float text_width(const char* text) { return ImGui::CalcTextSize(text).x; }

// A button with the accent face while active; a label wider than the
// button is cut with "..." and shown whole on hover.
bool face_button(const char* label, ImVec2 size, bool active, const LauncherTheme* th) {
  // The three pushes here are matched by PopStyleColor(3) below; a colour added to one side must
  // be added to the other.
  if (active) {
    ImGui::PushStyleColor(ImGuiCol_Button, fui_col(th->accent));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fui_col(th->accent));
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->on_accent));
  }
  const bool pressed = button_elided(label, size);
  if (active) ImGui::PopStyleColor(3);
  return pressed;
}

// The key code's text: SDL's scancode name, "(unbound)" for none.
void scancode_text(int32_t code, char* out, size_t size) {
  // The range is checked before the cast. SDL returns an empty string for a scancode without a
  // name, which is why name[0] is tested too.
  const char* name = code > 0 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName(SDL_Scancode(code)) : nullptr;
  std::snprintf(out, size, "%s", name && name[0] ? name : T("(unbound)"));
}

// Compares with the English marker, so it is meant for stored key texts and not for text that has
// been through T.
bool unbound_text(const char* text) { return !text[0] || std::strcmp(text, "(unbound)") == 0; }

// Right-aligns the next item of width w on the current line.
// A button width of at least w that holds label.
float fit_label(const char* label, float w) {
  // The width ignores anything after "##" in the label. With w = 130, a 140 wide text and padding
  // of 8, the result is 140 + 16 = 156.
  return std::max(w, ImGui::CalcTextSize(label, nullptr, true).x + 2.0f * ImGui::GetStyle().FramePadding.x);
}

void same_line_right(float w) {
  // With the content edge at 600 and w = 130, right is 470: a cursor at 400 moves to 470, while
  // one at 500 has passed it and the item goes to the next line.
  const float right = ImGui::GetWindowContentRegionMax().x - w;
  ImGui::SameLine();
  if (ImGui::GetCursorPosX() <= right) {
    ImGui::SetCursorPosX(right);
    return;
  }
  // No room beside the items before it: the next line, at the right edge.
  ImGui::NewLine();
  // In a window narrower than the item, right falls before the line's start; the max keeps the
  // item from leaving the window on the left.
  ImGui::SetCursorPosX(std::max(right, ImGui::GetCursorPosX()));
}

}  // namespace controller_view

using namespace controller_view;

// ---- Rules --------------------------------------------------------------------------

int32_t controller_deadzone_max(int32_t value) { return value <= 50 ? 50 : 100; }

// Works out what the table shows and how wide it is. Only the column count depends on avail, so
// callers that need just the count and the order may pass 0. Passing measure keeps ImGui's text
// measuring out of the calculation. A null model gives an all-zero layout.
ControllerBindsLayout controller_binds_layout(const LauncherModel* m, int32_t player, float avail,
                                              float (*measure)(const char* text)) {
  ControllerBindsLayout l{};
  if (!m) return l;
  const int32_t p = clamp_player(player);
  if (!measure) measure = text_width;
  const LauncherSystemProfile* prof = m->profile;
  l.pads = shows_pads(m, p);
  // Host bindings hold one key per button; otherwise the profile's key_slots is used, held between
  // 1 and 2.
  l.slots = m->host_bindings ? 1 : std::max<int32_t>(1, prof ? prof->key_slots : 1);
  if (l.slots > 2) l.slots = 2;
  const bool gba_pads = platform_is(m, "gba") && prof && prof->has_pad_bindings;
  // For pads a second input exists on "gba" with pad bindings; for keys it depends on the slot
  // count.
  l.two_inputs = l.pads ? gba_pads : l.slots == 2;
  // Capped at the size of the per-button arrays, because the count drives every loop over the
  // table.
  l.count = std::clamp<int32_t>(launcher_model_active_button_count(m, p), 0, FERROX_LAUNCHER_BUTTONS);
  l.name_w = 70.0f;
  for (int32_t b = 0; b < l.count; ++b) l.name_w = std::max(l.name_w, measure(T(button_name(m, b))));
  // Taken from what the profile can show, not from the current source. Two buttons of 118 with a
  // gap of 6 need 242, and one needs 160; 258 and 176 each leave 16 before the next column.
  const bool wide = l.slots == 2 || gba_pads;
  l.column_w = l.name_w + (wide ? 258.0f : 176.0f);
  l.button_w = wide ? 118.0f : 160.0f;
  const LauncherBindingGrid* g = prof ? prof->grid : nullptr;
  // The profile's grid is used only when it has exactly one cell per active button, for instance 4
  // rows by 3 columns for 12. Any other count would read past the index or leave buttons out.
  if (g && g->index && g->rows > 0 && g->columns > 0 && g->rows * g->columns == l.count) {
    l.grid = true;
    l.columns = g->columns;
  } else {
    // With 900 available and columns of 328 this gives floor(2.74) = 2. An avail of 0 still gives
    // 1.
    l.columns = std::clamp(int32_t(std::floor(avail / l.column_w)), 1, 4);
  }
  return l;
}

int32_t controller_binds_cell_button(const LauncherModel* m, const ControllerBindsLayout& l, int32_t j) {
  // Without a grid, position and button number are the same.
  if (!l.grid || !m || !m->profile || !m->profile->grid) return j;
  const LauncherBindingGrid* g = m->profile->grid;
  // For 2 rows and 3 columns, positions 0 to 5 read index entries 0, 3, 1, 4, 2, 5, each once. The
  // table and the automatic mapping both go through here, so they agree on the order.
  return g->index[j / g->rows + (j % g->rows) * g->columns];
}

void controller_reset_bindings(LauncherModel* m, int32_t player) {
  if (!m) return;
  const int32_t p = clamp_player(player);
  // The model's function counts players from 0 and the launcher_binds ones from 1, hence p + 1.
  if (m->host_bindings)
    launcher_model_reset_player_bindings(m, p);
  else
    launcher_binds_reset_player(m, p + 1);
}

void controller_automap_step(LauncherModel* m, int32_t player, bool escape_pressed) {
  // Called once per frame by binds_panel. Each call starts at most one capture, and later calls
  // wait until that capture has ended.
  if (!m || s_automap_i < 0 || s_automap_player != player) return;
  // Tested before capture_active, so Escape ends the whole run even while a capture is still
  // listening.
  if (escape_pressed) {
    s_automap_i = s_automap_player = -1;
    return;
  }
  if (m->capture_active) return;
  const ControllerBindsLayout l = controller_binds_layout(m, player, 0.0f);
  // Reached on a call after the last capture has ended, which is when the run finishes.
  if (s_automap_i >= l.count) {
    s_automap_i = s_automap_player = -1;
    return;
  }
  const int32_t p = clamp_player(player);
  // A button still held from the previous entry would otherwise be taken as the input for the next
  // one.
  if (l.pads && pad_bound(m, p) && !launcher_input_gamepad_at_rest(m->pad_instance[p])) return;
  const int32_t button = controller_binds_cell_button(m, l, s_automap_i);
  if (l.pads)
    launcher_model_begin_pad_capture(m, button);
  else
    launcher_model_begin_capture(m, button);
  // Advances when the capture starts, not when it ends; automap_controls subtracts 1 during a
  // capture for this reason.
  ++s_automap_i;
}

float controller_gyro_output(const LauncherGamepadInfo* pad, float sensitivity) {
  if (!pad || !pad->gyro_valid) return 0.0f;
  // At sensitivity 1.5, a reading of 2 rad/s gives -128 * 2 * 1.5 = -384. At sensitivity 1 the
  // limit of 1536 is reached at 12 rad/s.
  const float v = -128.0f * pad->gyro * sensitivity;
  // Only NaN differs from itself; std::clamp would let it through to the meter's coordinates.
  if (!(v == v)) return 0.0f;
  return std::clamp(v, -1536.0f, 1536.0f);
}

const LauncherGamepadInfo* controller_gyro_pad(const LauncherModel* m, const LauncherGamepadInfo* pads,
                                               int32_t count) {
  if (!m || !pads) return nullptr;
  // The exact pad bound to player 1 comes first, since two pads of the same model can share a
  // GUID.
  if (m->pad_number[0] > 0)
    for (int32_t i = 0; i < count; ++i)
      if (pads[i].instance_id == m->pad_instance[0]) return &pads[i];
  // Falls back to the remembered GUID, where the first match in the list wins. An empty GUID is
  // skipped so that it cannot match a pad without one.
  if (m->pad_guid[0][0])
    for (int32_t i = 0; i < count; ++i)
      if (std::strcmp(pads[i].guid, m->pad_guid[0]) == 0) return &pads[i];
  return nullptr;
}

namespace controller_view {

// Any slot other than 0 means the alternate key. Neither p nor b is checked, so callers must bound
// them first.
const char* psx_key(const LauncherModel* m, int32_t p, int32_t b, int32_t slot) {
  return slot ? m->key2_text[p][b] : m->key_text[p][b];
}

int32_t psx_button_count(const LauncherModel* m) {
  return m->profile ? std::min<int32_t>(m->profile->button_count, FERROX_LAUNCHER_BUTTONS) : 0;
}

}  // namespace controller_view

bool controller_psx_key_duplicate(const LauncherModel* m, int32_t player, int32_t button, int32_t slot, char* out,
                                  size_t size) {
  // Cleared first, so that each early return leaves an empty string in out.
  if (out && size) out[0] = 0;
  if (!m) return false;
  const int32_t p = clamp_player(player);
  const int32_t count = psx_button_count(m);
  if (button < 0 || button >= count) return false;
  slot = slot ? 1 : 0;
  const char* key = psx_key(m, p, button, slot);
  if (unbound_text(key)) return false;
  bool found = false;
  char names[kAlsoBoundMax + 1] = "";
  for (int32_t c = 0; c < count; ++c) {
    // The other slot is compared for the button itself as well: a key that is both primary and
    // alternate of one button counts as a duplicate. In the same slot the button is left out,
    // because it would always match itself.
    const bool other_slot = std::strcmp(psx_key(m, p, c, 1 - slot), key) == 0;
    const bool same_slot = c != button && std::strcmp(psx_key(m, p, c, slot), key) == 0;
    if (!other_slot && !same_slot) continue;
    found = true;
    // Names are joined with ", " until the buffer is full and the last one may be cut; found is
    // still right when names no longer fit.
    const size_t used = std::strlen(names);
    if (used < kAlsoBoundMax)
      std::snprintf(names + used, kAlsoBoundMax + 1 - used, "%s%s", used ? ", " : "", T(button_name(m, c)));
  }
  if (out && size) std::snprintf(out, size, "%s", names);
  return found;
}

bool controller_psx_clear_key(LauncherModel* m, int32_t player, int32_t button, int32_t slot) {
  // Refused during a capture, so a right-click cannot change bindings while an input is awaited.
  // The result tells whether a key was cleared.
  if (!m || m->capture_active) return false;
  const int32_t p = clamp_player(player);
  if (button < 0 || button >= psx_button_count(m) || unbound_text(psx_key(m, p, button, slot ? 1 : 0))) return false;
  // The last argument is the key code; 0 stands for no key, as scancode_text also reads it.
  launcher_binds_set_button_slot(m, p + 1, button, slot ? 1 : 0, 0);
  return true;
}

bool controller_rename_commit(LauncherModel* m, const char* family, int32_t player, const char* text) {
  // An empty name is refused. The dialog relies on this, because Enter gets past its disabled OK
  // button.
  if (!m || !family || !text || !text[0]) return false;
  const int32_t p = clamp_player(player) + 1;
  if (std::strcmp(family, "snes") == 0)
    launcher_binds_rename_snes_gamepad(m, p, text);
  else if (std::strcmp(family, "n64") == 0)
    launcher_binds_rename_n64_gamepad(m, p, text);
  else
    launcher_binds_rename_psx_gamepad(m, p, text);
  // True means the name was handed on, not that it was stored. A family other than "snes" and
  // "n64" takes the last branch.
  return true;
}

// ---- The source panel -----------------------------------------------------------------

namespace controller_view {

// One rename dialog: title, prompt, input id, its open flag and text.
struct RenameDialog {
  const char* family;
  const char* title;
  const char* prompt;
  const char* input_id;
  bool* open;
  char* text;
};

// The struct holds pointers to static text and state, so it can be rebuilt every frame without
// losing what was typed.
RenameDialog rename_dialog(const LauncherModel* m) {
  if (platform_is(m, "snes"))
    return {"snes", "Rename Controller", "Display name for this controller:", "##snes_rename_pad",
            &s_snes_rename_open, s_snes_rename_buf};
  if (platform_is(m, "n64"))
    return {"n64", "Rename Gamepad", "Display name for this gamepad:", "##n64_rename_pad", &s_n64_rename_open,
            s_n64_rename_buf};
  return {"psx", "Rename Gamepad", "Display name for this gamepad:", "##rename_pad", &s_rename_open, s_rename_buf};
}

void open_rename(const LauncherModel* m, int32_t p) {
  const RenameDialog d = rename_dialog(m);
  *d.open = true;
  // Starts from the current name, cut to 63 characters if longer. This runs on the click alone, so
  // later edits are not overwritten.
  std::snprintf(d.text, 64, "%s", m->pad_name[p]);
}

void draw_rename_modal(LauncherModel* m, int32_t p) {
  const RenameDialog d = rename_dialog(m);
  char id[64];
  std::snprintf(id, sizeof id, "%s##%s_rename", T(d.title), d.family);
  // The button only raises the flag and the popup is opened here, because ImGui forms popup ids
  // from the current id stack: OpenPopup and BeginPopupModal have to run at the same level.
  if (*d.open && !ImGui::IsPopupOpen(id)) {
    ImGui::OpenPopup(id);
    modal_centre_next();
  }
  if (!ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    *d.open = false;
    // EndPopup may be called only after BeginPopupModal returned true, so this path leaves without
    // it.
    return;
  }
  ImGui::TextUnformatted(T(d.prompt));
  ImGui::SetNextItemWidth(320.0f);
  // Only in the frame the dialog appears; asking every frame would pull the focus back from the
  // buttons.
  if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
  const bool entered = ImGui::InputText(d.input_id, d.text, 64, ImGuiInputTextFlags_EnterReturnsTrue);
  bool close = false;
  if (ImGui::Button(T("Cancel"), ImVec2(120.0f, 0.0f))) close = true;
  ImGui::SameLine();
  const bool empty = d.text[0] == 0;
  ImGui::BeginDisabled(empty);
  const bool ok = ImGui::Button(T("OK"), ImVec2(120.0f, 0.0f));
  ImGui::EndDisabled();
  // When the commit is refused, close stays false and the dialog remains open with its text.
  if ((ok || entered) && controller_rename_commit(m, d.family, p, d.text)) close = true;
  if (close) {
    *d.open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void saved_note(double until, const LauncherTheme* th) {
  if (ImGui::GetTime() >= until) return;
  ImGui::SameLine();
  coloured(th->highlight, T("Input Profile Saved!"));
}

void profile_buttons(LauncherModel* m, const LauncherTheme* th, int32_t p) {
  const char* kSaveTip = "Store this controller's mapping, name and deadzone so it comes back next time it is selected";
  if (platform_is(m, "snes")) {
    // This platform needs a pad with a known GUID, while the two branches below accept any gamepad
    // source.
    const bool on = has_identified_pad(m, p);
    ImGui::BeginDisabled(!on);
    ImGui::SameLine();
    if (ImGui::Button(T("Save Profile"))) launcher_binds_save_snes_gamepad(m, p + 1);
    if (on) tip(kSaveTip);
    ImGui::SameLine();
    if (ImGui::Button(T("Rename"))) open_rename(m, p);
    const float delete_w = fit_label(T("Delete Profile"), 130.0f);
    same_line_right(delete_w);
    if (ImGui::Button(T("Delete Profile"), ImVec2(delete_w, 0.0f))) launcher_binds_delete_snes_gamepad(m, p + 1);
    if (on) tip("Forget this controller's saved profile. The mapping in use is not changed.");
    ImGui::EndDisabled();
  } else if (platform_is(m, "n64")) {
    const bool on = has_pad(m, p);
    ImGui::BeginDisabled(!on);
    ImGui::SameLine();
    if (ImGui::Button(T("Save Profile"))) {
      launcher_binds_save_n64_gamepad(m, p + 1);
      s_n64_saved_until = ImGui::GetTime() + kSavedSeconds;
    }
    if (on) tip(kSaveTip);
    ImGui::SameLine();
    if (ImGui::Button(T("Rename Gamepad"))) open_rename(m, p);
    const float delete_w = fit_label(T("Delete Gamepad"), 130.0f);
    same_line_right(delete_w);
    if (ImGui::Button(T("Delete Gamepad"), ImVec2(delete_w, 0.0f))) launcher_binds_delete_n64_gamepad(m, p + 1);
    if (on) tip("Forget this controller's saved mapping, name and deadzone.");
    ImGui::EndDisabled();
    saved_note(s_n64_saved_until, th);
  } else if (platform_is(m, "psx")) {
    const bool on = has_pad(m, p);
    ImGui::BeginDisabled(!on);
    ImGui::SameLine();
    if (ImGui::Button(T("Rename Gamepad"))) open_rename(m, p);
    const float delete_w = fit_label(T("Delete Gamepad"), 130.0f);
    same_line_right(delete_w);
    if (ImGui::Button(T("Delete Gamepad"), ImVec2(delete_w, 0.0f))) launcher_binds_delete_psx_gamepad(m, p + 1);
    ImGui::EndDisabled();
  } else {
    // Other platforms have no profile buttons and so no rename dialog to draw.
    return;
  }
  // Drawn every frame, not just on the click, and after EndDisabled so that the dialog does not
  // inherit the buttons' disabled state.
  draw_rename_modal(m, p);
}

void source_panel(LauncherModel* m, const LauncherTheme* th, int32_t p) {
  if (!fui_imgui_begin_child_auto("cfg_src", true)) {
    fui_imgui_end_child_auto();
    return;
  }
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->highlight));
  ImGui::Text("%s %d", T("CONTROLLER - PLAYER"), int(p + 1));
  ImGui::PopStyleColor();
  ImGui::Spacing();

  // Repeats each frame while the identified pad has no name, and stops once pad_name is filled.
  if (platform_is(m, "psx") && has_identified_pad(m, p) && !m->pad_name[p][0]) launcher_binds_hydrate_psx_pad_names(m);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(T("Input source"));
  ImGui::SameLine();
  char preview[128];
  const char* label = launcher_model_player_src_label(m, p);
  std::snprintf(preview, sizeof preview, "%s", T(label ? label : ""));
  // Room for the text, the arrow (one frame height) and 16 of padding: a 250 wide text with a
  // frame of 22 asks for 288. The next line caps it to the space left.
  const float want = std::max(200.0f, ImGui::GetFrameHeight() + text_width(preview) + 16.0f);
  ImGui::SetNextItemWidth(std::min(ImGui::GetContentRegionAvail().x, want));
  if (ImGui::BeginCombo("##csrc", preview)) {
    draw_source_selectables(m, p);
    ImGui::EndCombo();
  }
  if (ImGui::IsItemHovered()) {
    fui_imgui_place_item_tip();
    ImGui::SetTooltip("%s", preview);
  }
  profile_buttons(m, th, p);

  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(T("Deadzone"));
  ImGui::SameLine();
  int value = std::clamp<int>(m->settings.Deadzone[p], 0, 100);
  // The value beside the slider: inside it the grab would cover the text
  // whenever the value sits in the middle of the range.
  ImGui::SetNextItemWidth(240.0f);
  // A value of 30 gives a range of 0 to 50, while a stored 70 gets 0 to 100 so that the clamp does
  // not cut it. Once dragged to 50 or less, the range is the short one from the next frame on.
  if (ImGui::SliderInt("##dz", &value, 0, controller_deadzone_max(value), "",
                       ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput))
    launcher_model_set_deadzone(m, p, value);
  ImGui::SameLine();
  ImGui::Text("%d%%", int(value));
  fui_imgui_end_child_auto();
}

// ---- The binding table ------------------------------------------------------------------

// The text of one binding button (slot of the keys or pad inputs).
void binding_text(const LauncherModel* m, int32_t p, int32_t b, bool pad, int32_t slot, char* out, size_t size) {
  // Host bindings are stored as codes, keys under index 0 and pads under 1, and have one slot, so
  // slot is not used here. Otherwise the model already holds finished texts.
  if (m->host_bindings) {
    const int32_t code = m->settings.player_bindings[pad ? 1 : 0][p][b];
    if (pad) {
      settings_pad_label(code, out, size);
      // Replaces the label just written, so an unbound pad input reads the same as an unbound key.
      if (code <= 0) std::snprintf(out, size, "%s", T("(unbound)"));
    } else {
      scancode_text(code, out, size);
    }
    return;
  }
  const char* text = pad ? (slot ? m->pad2_text[p][b] : m->pad_text[p][b]) : (slot ? m->key2_text[p][b] : m->key_text[p][b]);
  std::snprintf(out, size, "%s", text[0] ? text : T("(unbound)"));
}

void binding_cell(LauncherModel* m, const LauncherTheme* th, int32_t p, int32_t b, const ControllerBindsLayout& l) {
  const char* name = T(button_name(m, b));
  ImGui::AlignTextToFramePadding();
  coloured(th->text_muted, name);
  // Fills up to name_w so the buttons line up: with name_w 70, a 40 wide name gets a gap of 30.
  // The gap is never below 6.
  ImGui::SameLine(0.0f, std::max(6.0f, l.name_w - text_width(name)));
  const int32_t inputs = l.two_inputs ? 2 : 1;
  for (int32_t slot = 0; slot < inputs; ++slot) {
    if (slot) ImGui::SameLine(0.0f, 6.0f);
    // The slot is compared only when two inputs are shown; a single button lights up whatever
    // capture_slot holds. Captures for the assist shortcuts use the same fields and are excluded.
    const bool active = m->capture_active && !m->assist_capture && m->capture_button == b &&
                        (m->capture_pad != 0) == l.pads && (inputs == 1 || m->capture_slot == slot);
    char text[96];
    if (active)
      std::snprintf(text, sizeof text, "%s", T(l.pads ? "[ press a button... ]" : "[ press a key... ]"));
    else
      binding_text(m, p, b, l.pads, slot, text, sizeof text);
    char label[128];
    // ImGui takes the id from the part after "###", so the button stays the same item while its
    // text changes to the prompt and back.
    std::snprintf(label, sizeof label, "%s###bind%d", text, int(slot));
    if (face_button(label, ImVec2(l.button_w, 0.0f), active, th)) {
      if (l.pads) {
        launcher_model_begin_pad_capture(m, b);
        // Beginning a pad capture takes no slot argument, so the chosen slot is stored after the
        // call.
        m->capture_slot = slot;
      } else if (inputs == 2) {
        launcher_model_begin_capture_slot(m, b, slot);
      } else {
        launcher_model_begin_capture(m, b);
      }
    }
    if (l.pads && inputs == 2 && ImGui::IsItemHovered()) {
      fui_imgui_place_item_tip();
      ImGui::SetTooltip(T("%s binding. Both inputs can be used independently."), T(slot ? "Alternate" : "Primary"));
    }
  }
}

void automap_controls(LauncherModel* m, const LauncherTheme* th, int32_t p, const ControllerBindsLayout& l) {
  // A run belonging to another player counts as idle here, and starting one here takes its place.
  const bool running = s_automap_i >= 0 && s_automap_player == p;
  if (!running) {
    if (ImGui::Button(T("Auto Map All"))) {
      // Nothing is captured yet: controller_automap_step picks this up in the next frame.
      s_automap_i = 0;
      s_automap_player = p;
    }
    ImGui::SameLine();
    if (ImGui::Button(T("Reset to Defaults"))) controller_reset_bindings(m, p);
    const char* lost = capture_pad_lost_text(m, false);
    if (m->capture_active || lost) {
      ImGui::SameLine();
      coloured(th->warn, lost ? lost : T("Listening... (Esc cancels, Backspace unbinds)"));
    }
    return;
  }
  if (ImGui::Button(T("Cancel Auto Map"))) {
    s_automap_i = s_automap_player = -1;
    // The capture already listening has to be cancelled too, or the next press would still be
    // bound.
    launcher_model_cancel_capture(m);
  }
  ImGui::SameLine();
  if (ImGui::Button(T("Reset to Defaults"))) controller_reset_bindings(m, p);
  // Cancel may have ended the run a few lines above, in which case there is no progress to show.
  if (s_automap_i < 0) return;
  ImGui::SameLine();
  if (l.pads && pad_bound(m, p) && !m->capture_active && !launcher_input_gamepad_at_rest(m->pad_instance[p])) {
    coloured(th->warn, T("Auto Map - release the controller to continue"));
    return;
  }
  // While capturing the third of 12 entries s_automap_i is already 3, so at is 2 and the text
  // reads 3/12. The inner max keeps the clamp's bounds in order when the count is 0.
  const int32_t at = std::clamp<int32_t>(m->capture_active ? s_automap_i - 1 : s_automap_i, 0, std::max(l.count - 1, 0));
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->accent));
  ImGui::Text(T("Auto Map %d/%d - press %s%s"), int(at + 1), int(l.count),
              T(button_name(m, controller_binds_cell_button(m, l, at))), l.pads ? T(" on the controller") : "");
  ImGui::PopStyleColor();
}

void binds_panel(LauncherModel* m, const LauncherTheme* th, int32_t p) {
  launcher_binds_refresh(m);
  // Runs before the child begins, so a run continues even when the region is clipped, and a
  // capture started here lights its button in the same frame.
  controller_automap_step(m, p, fui_imgui_key_pressed(FUI_IMGUI_KEY_ESCAPE));
  if (fui_imgui_begin_child_auto("cfg_binds", true)) {
    const bool keyboard_only = m->profile && !m->profile->has_pad_bindings && !m->host_bindings;
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->highlight));
    ImGui::Text(T(keyboard_only ? "KEYBOARD BINDINGS - PLAYER %d" : "INPUT BINDINGS - PLAYER %d"), int(p + 1));
    ImGui::PopStyleColor();
    const ControllerBindsLayout l = controller_binds_layout(m, p, ImGui::GetContentRegionAvail().x);
    // Columns are exactly the column width (which holds the cell's gap), so
    // that the count taken from the width fits.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(0.0f, ImGui::GetStyle().CellPadding.y));
    if (l.count > 0 && ImGui::BeginTable("binds", l.columns, ImGuiTableFlags_SizingFixedFit)) {
      for (int32_t c = 0; c < l.columns; ++c) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, l.column_w);
      for (int32_t j = 0; j < l.count; ++j) {
        ImGui::TableNextColumn();
        const int32_t b = controller_binds_cell_button(m, l, j);
        // Every cell uses the ids "bind0" and "bind1", and the button number tells them apart.
        ImGui::PushID(b);
        binding_cell(m, th, p, b, l);
        ImGui::PopID();
      }
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    automap_controls(m, th, p, l);
  }
  fui_imgui_end_child_auto();
}

// ---- The Zapper ---------------------------------------------------------------------------

void zapper_panel(LauncherModel* m, const LauncherTheme* th) {
  if (!m->light_gun_offered) return;
  if (fui_imgui_begin_child_auto("cfg_zapper", true)) {
    coloured(th->accent, T("ZAPPER (LIGHT GUN)"));
    coloured(th->text_muted, T("The mouse is the Zapper: move to aim, left-click to fire."));
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    bool mouse = m->zapper_mouse != 0;
    if (ImGui::Checkbox(T("Mouse acts as the Zapper"), &mouse)) launcher_model_toggle_zapper_mouse(m);
    bool crosshair = m->zapper_crosshair != 0;
    if (ImGui::Checkbox(T("Show crosshair (hides the OS cursor)"), &crosshair)) launcher_model_toggle_zapper_crosshair(m);
  }
  fui_imgui_end_child_auto();
}

}  // namespace controller_view

// ---- The view -------------------------------------------------------------------------------

void draw_controller_config_view(LauncherModel* m, const LauncherTheme* th) {
  if (!m || !th) return;
  // Clamped once here; the panels index their per-player arrays with p without checking it again.
  const int32_t p = clamp_player(m->current_player);
  source_panel(m, th, p);
  pak_panel(m, th, p);
  mouse_panel(m, th, p);
  motion_panel(m, th, p);
  camera_panel(m, th, p);
  // Hiding the bindings also leaves out the Zapper and the assist shortcuts below.
  if (m->bindings_hidden) return;
  if (platform_is(m, "psx"))
    psx_binds_panel(m, th, p);
  else
    binds_panel(m, th, p);
  zapper_panel(m, th);
  draw_assist_shortcuts_panel(m, th);
}

// Null arguments are passed on, as draw_controller_config_view returns early for them.
void panel_controller_config_draw(LauncherModel* model, const LauncherTheme* theme) {
  draw_controller_config_view(model, theme);
}
