// The controller card and the input-source list.
#include "launcher/screens/fui_controller_card.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "imgui.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/screens/fui_dashboard.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_panel_hardware.h"
#include "launcher/screens/launcher_backend_state.h"

// Index of the player whose panel is shown, counted from 0. It has external linkage, so
// panel_controller_draw checks it against the visible players before use.
int s_player_tab = 0;

namespace {

// The values held in settings.SourceP1. They are separate from the kSourceChoose actions, which
// name rows of the list. The capture code compares the setting with a literal 2 for a gamepad, so
// these numbers can't be changed here alone.
constexpr int32_t kSourceNone = 0;
constexpr int32_t kSourceKeyboard = 1;
constexpr int32_t kSourceGamepad = 2;
constexpr int32_t kSourceAutomatic = 3;
// Size of the psx entry array, and the limit on listed pads for the other platforms.
constexpr int kMaxListedPads = 32;

const char* tr(const char* text) { return launcher_i18n_text(text); }

const char* platform_of(const LauncherModel* m) {
  return m->profile && m->profile->platform ? m->profile->platform : "";
}

bool is_platform(const LauncherModel* m, const char* name) { return std::strcmp(platform_of(m), name) == 0; }

int32_t source_of(const LauncherModel* m, int32_t player) { return m->settings.SourceP1[player]; }

// There are two stored modes: the first player has one, and players with index 1 and above share
// the other.
int32_t pad_mode_of(const LauncherModel* m, int32_t player) { return m->settings.pad_mode[player == 0 ? 0 : 1]; }

bool has_text(const char* text) { return text && *text; }

// The shown name of a connected pad: "Controller" for an empty or generic name.
const char* pad_label(const char* name) {
  return !has_text(name) || std::strcmp(name, "Gamepad") == 0 ? tr("Controller") : name;
}

// Whether player holds the pad of this instance id and identity: by its
// stored number when it has one, else by identity.
bool player_holds(const LauncherModel* m, int32_t player, int32_t instance, const char* guid) {
  if (source_of(m, player) != kSourceGamepad) return false;
  // The stored number is the instance id plus 1, so instance 3 is held as 4 and 0 means no number.
  // A stored number settles the matter alone, which keeps two pads of the same identity apart.
  if (m->pad_number[player] != 0) return m->pad_number[player] == instance + 1;
  return has_text(guid) && std::strcmp(m->pad_guid[player], guid) == 0;
}

// Gives the index in g_pads, not the instance id, of the first connected pad with this identity;
// -1 when there is none or the identity is empty.
int connected_pad_of(const char* guid) {
  if (!has_text(guid)) return -1;
  for (int k = 0; k < g_pad_count && k < LAUNCHER_GAMEPAD_SLOTS; ++k)
    if (std::strcmp(g_pads[k].guid, guid) == 0) return k;
  return -1;
}

bool pak_port(const LauncherModel* m, int32_t player) { return player < launcher_model_pak_ports(m); }

int32_t pak_kind(const LauncherModel* m, int32_t player) { return launcher_model_tpak_enabled(m, player) ? 1 : 0; }

// Copies text (null: empty), cut to size - 1 bytes.
void copy_text(char* out, size_t size, const char* text) {
  // The size must be at least 1, since size - 1 would wrap around at 0 and the terminator needs a
  // byte.
  const size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
}

// Appends a row with no pad attached (instance -1). A full list drops the row silently and leaves
// the count as it was, which is how callers tell whether they may fill in the pad.
void add_entry(SourceEntry* out, int capacity, int* count, int32_t action, const char* label, bool selected,
               bool disabled) {
  if (*count >= capacity) return;
  SourceEntry& e = out[(*count)++];
  e = SourceEntry{};
  std::snprintf(e.label, sizeof e.label, "%s", label);
  e.selected = selected;
  e.disabled = disabled;
  e.action = action;
  e.instance = -1;
}

// Copies the name and the identity into the row, so a later choice does not read g_pads again.
void set_pad(SourceEntry* e, int32_t instance, const char* name, const char* guid) {
  e->instance = instance;
  copy_text(e->name, sizeof e->name, name);
  copy_text(e->guid, sizeof e->guid, guid);
}

// Rows for platforms without a list of their own: connected pads that have an identity, with equal
// ones numbered and those held by another visible player disabled.
void generic_pads(const LauncherModel* m, int32_t player, SourceEntry* out, int capacity, int* count, int* listed) {
  const int32_t visible = launcher_model_visible_player_count(m);
  for (int k = 0; k < g_pad_count && k < LAUNCHER_GAMEPAD_SLOTS && *listed < kMaxListedPads; ++k) {
    const LauncherGamepadInfo& pad = g_pads[k];
    // A skipped pad does not count as listed, so if no other pad is there the "(no gamepad
    // connected)" row still appears.
    if (!has_text(pad.guid)) continue;
    int same = 0;
    // Counts the earlier pads with the same identity: the first keeps its plain name, the second
    // gets "(2)" and the third "(3)".
    for (int e = 0; e < k; ++e) same += std::strcmp(g_pads[e].guid, pad.guid) == 0 ? 1 : 0;
    char label[96];
    if (same > 0)
      std::snprintf(label, sizeof label, "%s (%d)", pad_label(pad.name), same + 1);
    else
      std::snprintf(label, sizeof label, "%s", pad_label(pad.name));
    bool used = false;
    // The player's own hold is left out, so the current pad stays selectable. Players beyond the
    // visible count cannot block a pad.
    for (int32_t q = 0; q < visible && !used; ++q) used = q != player && player_holds(m, q, pad.instance_id, pad.guid);
    ++*listed;
    const int before = *count;
    add_entry(out, capacity, count, kSourceChoosePad, label, player_holds(m, player, pad.instance_id, pad.guid), used);
    // Without this check a dropped row would make the write land past the end of the array.
    if (*count > before) set_pad(&out[before], pad.instance_id, pad.name, pad.guid);
  }
}

// One row of the psx list before it is shown. The key is the pad's identity, and rows are unique
// by it.
struct PsxEntry {
  char key[40];
  char label[64];
  int pad;  // index in g_pads, -1 disconnected
};

void psx_add(PsxEntry* entries, int* count, const char* key, const char* label, int pad) {
  if (*count >= kMaxListedPads) return;
  PsxEntry& e = entries[(*count)++];
  std::snprintf(e.key, sizeof e.key, "%s", key);
  std::snprintf(e.label, sizeof e.label, "%s", pad_label(label));
  e.pad = pad;
}

bool psx_listed(const PsxEntry* entries, int count, const char* key) {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(entries[i].key, key) == 0) return true;
  return false;
}

// Collects rows from three places in a fixed order: the known pads, the player's stored pad, then
// connected pads not yet listed. The first row for an identity stays, so a known name is not
// replaced by a later source. Two connected pads of one identity therefore share a single row.
void psx_pads(const LauncherModel* m, int32_t player, SourceEntry* out, int capacity, int* count, int* listed) {
  PsxEntry entries[kMaxListedPads];
  int n_entries = 0;
  const int known = launcher_binds_psx_known_count();
  for (int n = 0; n < known && n_entries < kMaxListedPads; ++n) {
    char key[40] = {};
    char name[64] = {};
    if (!launcher_binds_psx_known_at(n, key, sizeof key, name, sizeof name) || !key[0]) continue;
    if (psx_listed(entries, n_entries, key)) continue;
    const int pad = connected_pad_of(key);
    const char* label = name;
    // A connected pad's own name replaces the known one unless the known name is reported as
    // custom, or the pad's name is empty or the generic "Gamepad".
    if (pad >= 0 && !launcher_binds_psx_name_is_custom(key) && has_text(g_pads[pad].name) &&
        std::strcmp(g_pads[pad].name, "Gamepad") != 0)
      label = g_pads[pad].name;
    psx_add(entries, &n_entries, key, label, pad);
  }
  // Keeps the player's assigned pad in the list while it is unplugged and not among the known
  // pads, provided the 32 rows are not used up.
  if (has_text(m->pad_guid[player]) && !psx_listed(entries, n_entries, m->pad_guid[player])) {
    const int pad = connected_pad_of(m->pad_guid[player]);
    psx_add(entries, &n_entries, m->pad_guid[player], pad >= 0 ? g_pads[pad].name : m->pad_name[player], pad);
  }
  for (int k = 0; k < g_pad_count && k < LAUNCHER_GAMEPAD_SLOTS; ++k)
    if (has_text(g_pads[k].guid) && !psx_listed(entries, n_entries, g_pads[k].guid))
      psx_add(entries, &n_entries, g_pads[k].guid, g_pads[k].name, k);
  for (int i = 0; i < n_entries; ++i) {
    const PsxEntry& e = entries[i];
    char label[128];
    if (e.pad >= 0)
      std::snprintf(label, sizeof label, "%s", e.label);
    else
      std::snprintf(label, sizeof label, "%s %s", e.label, tr("(disconnected)"));
    // Compares the identity alone and ignores the stored number, so a disconnected pad can still
    // show as the selected one.
    const bool selected = source_of(m, player) == kSourceGamepad && std::strcmp(m->pad_guid[player], e.key) == 0;
    ++*listed;
    const int before = *count;
    add_entry(out, capacity, count, kSourceChoosePsxPad, label, selected, false);
    // A disconnected pad is passed on with instance -1. The name stored is the plain label,
    // without the "(disconnected)" text shown in the list.
    if (*count > before) set_pad(&out[before], e.pad >= 0 ? g_pads[e.pad].instance_id : -1, e.label, e.key);
  }
}

// Unlike generic_pads, this lists pads without an identity too, does not number equal names, and
// leaves pads held by other players selectable.
void nes_pads(const LauncherModel* m, int32_t player, SourceEntry* out, int capacity, int* count, int* listed) {
  for (int k = 0; k < g_pad_count && k < LAUNCHER_GAMEPAD_SLOTS && *listed < kMaxListedPads; ++k) {
    const LauncherGamepadInfo& pad = g_pads[k];
    ++*listed;
    const int before = *count;
    add_entry(out, capacity, count, kSourceChooseNesPad, pad_label(pad.name),
              player_holds(m, player, pad.instance_id, pad.guid), false);
    if (*count > before) set_pad(&out[before], pad.instance_id, pad.name, pad.guid);
  }
}

// A button in the accent face when current, else in the control face.
bool face_button(const LauncherTheme* th, const char* label, ImVec2 size, bool current, bool muted_text) {
  // Four colours are pushed here and the pop below removes four; the two numbers have to change
  // together.
  ImGui::PushStyleColor(ImGuiCol_Button, fui_col(current ? th->accent : th->control));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fui_col(current ? th->accent : th->control_hover));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, fui_col(th->accent));
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(current ? th->on_accent : muted_text ? th->text_muted : th->text));
  const bool pressed = button_fit(label, size);
  ImGui::PopStyleColor(4);
  return pressed;
}

void player_title(const LauncherModel* m, int32_t player) {
  char title[96];
  if (player == 0 && m->netplay_available && m->netplay) {
    FerroxLauncherCNetplayMatch match;
    // Copying the bytes out avoids reading the setting through a pointer of another type. The
    // netplay_match field must hold at least sizeof match bytes.
    std::memcpy(&match, m->settings.netplay_match, sizeof match);
    // The slot counts from 0, so slot 1 shows as "PLAYER 2 / NETPLAY"; without a valid match the
    // seat shown is 1.
    const int seat = match.valid && match.slot >= 0 ? match.slot + 1 : 1;
    std::snprintf(title, sizeof title, "%s %d / %s", tr("PLAYER"), seat, tr("NETPLAY"));
  } else {
    std::snprintf(title, sizeof title, "%s %d", tr("PLAYER"), player + 1);
  }
  eyebrow_tracked(title);
}

// Picks the drawing for the current source and mode: the plain pad when the profile has no analog
// picture, the digital pad for mode 2, else the analog one. A keyboard also gets the digital pad
// when the profile lists no modes, in line with the disabled Analog button in pad_mode_buttons.
const LauncherTexture* pad_picture(const LauncherModel* m, int32_t player) {
  const LauncherSystemProfile* prof = m->profile;
  if (!prof || !has_text(prof->pad_image_analog)) return &g_pad;
  const bool no_modes = !prof->pad_modes || prof->pad_mode_count <= 0;
  if ((source_of(m, player) == kSourceKeyboard && no_modes) || pad_mode_of(m, player) == 2) return &g_pad_digital;
  return &g_pad_analog;
}

void pad_mode_buttons(LauncherModel* m, const LauncherTheme* th, int32_t player) {
  struct Mode {
    int32_t id;
    const char* label;
    bool disabled;
  } modes[8];
  // The profile's own modes are used when it lists some, up to the 8 the array holds. Otherwise
  // the fallback is Analog (1) and D-Pad (2), with Analog disabled for a keyboard.
  int count = 0;
  const LauncherSystemProfile* prof = m->profile;
  if (prof && prof->pad_modes && prof->pad_mode_count > 0) {
    for (int k = 0; k < prof->pad_mode_count && k < 8; ++k)
      modes[count++] = {prof->pad_modes[k].id, tr(prof->pad_modes[k].name), false};
  } else {
    modes[count++] = {1, tr("Analog"), source_of(m, player) == kSourceKeyboard};
    modes[count++] = {2, tr("D-Pad"), false};
  }
  const float avail = ImGui::GetContentRegionAvail().x;
  // Shares the width after the 4 pixel gaps: two modes in 308 pixels get (308 - 4) / 2 = 152 each.
  // The lower limit keeps the width positive in a very narrow panel.
  const float w = std::max(1.0f, (avail - float(count - 1) * 4.0f) / float(count));
  const int32_t current = pad_mode_of(m, player);
  for (int k = 0; k < count; ++k) {
    if (k) ImGui::SameLine(0.0f, 4.0f);
    char label[96];
    std::snprintf(label, sizeof label, "%s##pm%d", modes[k].label, k);
    // A disabled mode is not highlighted even when it is the stored one, so a keyboard player may
    // see no button lit.
    const bool on = modes[k].id == current && !modes[k].disabled;
    if (modes[k].disabled) ImGui::BeginDisabled();
    if (face_button(th, label, ImVec2(w, 28.0f), on, modes[k].disabled) && !modes[k].disabled)
      launcher_model_set_pad_mode(m, player, modes[k].id);
    if (modes[k].disabled) ImGui::EndDisabled();
  }
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
}

void status_half(const LauncherTheme* th, bool connected, float width) {
  const char* text = connected ? tr("connected") : tr("not assigned");
  const ImVec4 colour = fui_col(connected ? th->good : th->text_muted);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // Reserves the area in the layout first, because the draw list calls below paint at absolute
  // positions and do not move the cursor.
  ImGui::Dummy(ImVec2(width, 32.0f));
  const float tw = ImGui::CalcTextSize(text).x;
  const float radius = 5.0f;
  const float total = radius * 2.0f + 6.0f + tw;
  // Centres the dot, the 6 pixel gap and the text as one group: with a width of 120 and a text of
  // 64 the group is 80 wide and starts 20 in. Text wider than the area starts at its left edge.
  const float x = pos.x + std::max(0.0f, (width - total) * 0.5f);
  const float cy = pos.y + 16.0f;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImU32 c = ImGui::ColorConvertFloat4ToU32(colour);
  if (connected)
    list->AddCircleFilled(ImVec2(x + radius, cy), radius, c, 16);
  else
    list->AddCircle(ImVec2(x + radius, cy), radius, c, 16, 1.5f);
  list->AddText(ImVec2(x + radius * 2.0f + 6.0f, cy - ImGui::GetTextLineHeight() * 0.5f), c, text);
}

}  // namespace

// Builds the rows for one player from the current model and returns how many were written, at most
// capacity. It changes nothing; source_choose applies a row. Invalid arguments give 0.
int source_entries(const LauncherModel* m, int32_t player, SourceEntry* out, int capacity) {
  int count = 0;
  if (!m || !out || player < 0 || player >= FERROX_LAUNCHER_PLAYERS) return 0;
  const int32_t src = source_of(m, player);
  if (is_platform(m, "genesis"))
    add_entry(out, capacity, &count, kSourceChooseAutomatic, tr("Automatic (Keyboard + Gamepad)"),
              src == kSourceAutomatic, false);
  add_entry(out, capacity, &count, kSourceChooseNone, tr("None"), src == kSourceNone, false);
  // Where the mouse is offered, the first player gets two keyboard rows instead of one. Both stand
  // for the keyboard source, and the mouse_source setting decides which is selected.
  if (player == 0 && m->mouse_offered && m->mouse_source_offered) {
    const bool mouse = m->settings.mouse_source != 0;
    add_entry(out, capacity, &count, kSourceChooseMouse, tr("Keyboard + Mouse"), src == kSourceKeyboard && mouse,
              false);
    add_entry(out, capacity, &count, kSourceChooseKeyboardOnly, tr("Keyboard"), src == kSourceKeyboard && !mouse,
              false);
  } else {
    add_entry(out, capacity, &count, kSourceChooseKeyboard, tr("Keyboard"), src == kSourceKeyboard, false);
  }
  int listed = 0;
  if (is_platform(m, "psx"))
    psx_pads(m, player, out, capacity, &count, &listed);
  else if (is_platform(m, "nes"))
    nes_pads(m, player, out, capacity, &count, &listed);
  else
    generic_pads(m, player, out, capacity, &count, &listed);
  // A disabled placeholder; its action falls to the default case of source_choose, which does
  // nothing.
  if (listed == 0) add_entry(out, capacity, &count, kSourceChooseNothing, tr("(no gamepad connected)"), false, true);
  return count;
}

// Applies a row made by source_entries. The source is stored first; binding profiles and refreshes
// follow, so they run with the new pad already in the model.
void source_choose(LauncherModel* m, int32_t player, const SourceEntry& e) {
  if (!m || player < 0 || player >= FERROX_LAUNCHER_PLAYERS || e.disabled) return;
  const bool psx = is_platform(m, "psx");
  switch (e.action) {
    case kSourceChooseAutomatic: launcher_model_set_source(m, player, kSourceAutomatic, -1, nullptr, nullptr); break;
    case kSourceChooseNone:
    case kSourceChooseKeyboard:
      launcher_model_set_source(m, player, e.action == kSourceChooseNone ? kSourceNone : kSourceKeyboard, -1,
                                nullptr, nullptr);
      if (psx) launcher_binds_refresh(m);
      break;
    // The mouse setters take no player, which fits the rows being offered to the first player
    // only.
    case kSourceChooseMouse: launcher_model_set_mouse_source(m, 1); break;
    case kSourceChooseKeyboardOnly: launcher_model_set_mouse_source(m, 0); break;
    case kSourceChoosePad:
      launcher_model_set_source(m, player, kSourceGamepad, e.instance, e.name, e.guid);
      if (is_platform(m, "n64")) {
        launcher_binds_refresh(m);
      } else if (is_platform(m, "snes")) {
        // The player is passed counted from 1 here, but as an index from 0 to the psx call below.
        launcher_binds_apply_snes_pad_profile(m, player + 1);
        launcher_binds_refresh(m);
      }
      break;
    case kSourceChoosePsxPad:
      launcher_model_set_source(m, player, kSourceGamepad, e.instance, e.name, e.guid);
      launcher_binds_apply_psx_pad_profile(m, player);
      launcher_binds_refresh(m);
      break;
    case kSourceChooseNesPad: launcher_model_set_source(m, player, kSourceGamepad, e.instance, e.name, e.guid); break;
    default: break;
  }
}

void draw_source_selectables(LauncherModel* m, int32_t player) {
  SourceEntry entries[kSourceEntryLimit];
  const int count = source_entries(m, player, entries, kSourceEntryLimit);
  for (int i = 0; i < count; ++i) {
    char label[160];
    // Cutting the label to 127 bytes leaves room in the 160 byte buffer for "##src" and the row
    // number, so rows with equal names keep different ids.
    std::snprintf(label, sizeof label, "%.127s##src%d", entries[i].label, i);
    if (ImGui::Selectable(label, entries[i].selected, entries[i].disabled ? ImGuiSelectableFlags_Disabled : 0))
      source_choose(m, player, entries[i]);
  }
}

// Draws one player's card from top to bottom: title, pad picture, mode buttons, source combo, the
// Configure button beside the status, and the pak picker on ports that have one. An invalid player
// draws nothing, before any child is opened.
void draw_player_panel(LauncherModel* m, const LauncherTheme* th, int32_t player, float width) {
  if (!m || !th || player < 0 || player >= FERROX_LAUNCHER_PLAYERS) return;
  char id[16];
  std::snprintf(id, sizeof id, "player%d", int(player));
  dash_begin_auto_child(id, width, true, 0);
  player_title(m, player);

  const LauncherTexture* picture = pad_picture(m, player);
  float fitted = 120.0f;
  if (picture->handle && picture->width > 0 && picture->height > 0)
    fitted = float(picture->width) * std::min(120.0f / float(picture->width), 78.0f / float(picture->height));
  const float avail = ImGui::GetContentRegionAvail().x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - fitted) * 0.5f));
  // Taken before image_fit moves the cursor, so the outline drawn for a missing texture lands
  // where the picture would be.
  const ImVec2 picture_at = ImGui::GetCursorScreenPos();
  image_fit(picture, 120.0f, 78.0f);
  if (!(picture->handle && picture->width > 0 && picture->height > 0))
    draw_pad_outline(picture_at, ImVec2(120.0f, 78.0f));
  ImGui::Dummy(ImVec2(0.0f, 6.0f));

  if (m->pad_modes_offered && m->per_player_pad_modes) pad_mode_buttons(m, th, player);

  char preview[128];
  const char* label = launcher_model_player_src_label(m, player);
  // A null label becomes empty text. The copy also serves the tooltip, after a choice in the open
  // combo may have changed the source.
  std::snprintf(preview, sizeof preview, "%s", label ? label : "");
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
  if (ImGui::BeginCombo("##src", tr(preview))) {
    draw_source_selectables(m, player);
    ImGui::EndCombo();
  }
  if (ImGui::IsItemHovered()) {
    fui_imgui_place_item_tip();
    ImGui::SetTooltip("%s", preview);
  }

  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  const float half = std::max(1.0f, (ImGui::GetContentRegionAvail().x - th->space_sm) * 0.5f);
  if (ImGui::Button(tr("Configure"), ImVec2(half, 32.0f))) launcher_model_open_config(m, player);
  ImGui::SameLine(0.0f, th->space_sm);
  // Judged by the source setting alone: a keyboard counts as connected, and whether an assigned
  // pad is plugged in is not checked.
  status_half(th, source_of(m, player) != kSourceNone, half);

  if (pak_port(m, player)) {
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    pak_kind_picker(m, player, ImGui::GetContentRegionAvail().x);
  }
  dash_end_auto_child();
}

// The panel's entry: settles which player is shown, draws the tabs when there are several players,
// then the player's card with the pak card beside or below it. Nothing is drawn while tpak_offered
// is set.
void panel_controller_draw(LauncherModel* m, const LauncherTheme* th) {
  if (!m || !th || m->tpak_offered) return;
  // At least one player is shown even if the model reports none, and the upper limit keeps the tab
  // index inside the per-player arrays.
  const int32_t n = std::clamp<int32_t>(launcher_model_visible_player_count(m), 1, FERROX_LAUNCHER_PLAYERS);
  if (s_player_tab < 0 || s_player_tab >= n) s_player_tab = 0;
  if (n > 1) {
    const float avail = ImGui::GetContentRegionAvail().x;
    // Tabs share the row but grow no wider than 120: four in 412 pixels get (412 - 12) / 4 = 100
    // each, while two stop at 120.
    const float w = std::max(1.0f, std::min(120.0f, (avail - float(n - 1) * 4.0f) / float(n)));
    for (int32_t i = 0; i < n; ++i) {
      if (i) ImGui::SameLine(0.0f, 4.0f);
      char label[64];
      // The id comes from "###ptab" and the index alone, so a tab keeps it when the translated
      // word changes.
      std::snprintf(label, sizeof label, "%s %d###ptab%d", tr("PLAYER"), int(i + 1), int(i));
      const bool selected = i == s_player_tab;
      if (face_button(th, label, ImVec2(w, 30.0f), selected, !selected && source_of(m, i) == kSourceNone))
        s_player_tab = i;
    }
    ImGui::Dummy(ImVec2(0.0f, th->space_sm));
  }
  // Read after the tabs, so a click shows the other player in the same frame.
  const int32_t p = s_player_tab;
  const bool card = pak_port(m, p) && pak_kind_has_body(pak_kind(m, p));
  const float gap = th->space_md;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
  dash_begin_auto_child("pc", 0.0f, false, 0);
  const float avail = ImGui::GetContentRegionAvail().x;
  // Side by side needs 300 pixels for each card plus the gap: with a gap of 16 that is 616 or
  // more. Below that the pak card goes underneath at full width.
  if (card && avail >= 600.0f + gap) {
    const float w = (avail - gap) * 0.5f;
    draw_player_panel(m, th, p, w);
    ImGui::SameLine(0.0f, gap);
    draw_pak_card(m, th, p, w);
  } else if (card) {
    draw_player_panel(m, th, p, avail);
    ImGui::Dummy(ImVec2(0.0f, gap));
    draw_pak_card(m, th, p, avail);
  } else {
    draw_player_panel(m, th, p, avail);
  }
  dash_end_auto_child();
  ImGui::PopStyleColor();
}
