// Match settings and start: "Lobby Settings" with the room's addresses, the
// room footer with PLAY, the input delay and prediction, and the launch.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "imgui.h"
#include "launcher/screens/fui_netplay_ui.h"
#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_mod_prep.h"
#include "launcher/screens/fui_netplay.h"

using namespace npui;

namespace {

// Falls back to "ROM" for a null or empty label, so messages built with it never have a gap.
const char* media_of(const LauncherModel* model) {
  return model->media_label && model->media_label[0] ? model->media_label : "ROM";
}

// The public address, asked for once per launcher run.
void query_public_ip(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* t) {
  if (model->np_public_ip_queried) return;
  // Set before the call, so a failed query is not repeated each frame: the room panel calls this
  // whenever it is drawn. "Unavailable" then stays for the rest of the run.
  model->np_public_ip_queried = 1;
  char text[64] = {};
  const bool ok = t && t->public_address && t->public_address(t->user_data, text, sizeof text) && text[0];
  text[sizeof text - 1] = 0;
  std::snprintf(model->np_public_ip, sizeof model->np_public_ip, "%s", ok ? text : "Unavailable");
}

// ImGui shows only the part of the id before "##", so the buttons all read "?" while the part
// after it keeps them distinct. It sits on the line of the item drawn just before.
void help_button(const char* id, const char* text) {
  ImGui::SameLine();
  small_button(id);
  tip(text, 360.0f);
}

}  // namespace

// A read-only InputText instead of plain text, so the player can select and copy the value. Hover
// and active colours equal the normal frame colour, which makes the box look fixed rather than
// editable.
void np_copyable_readonly_input(const char* id, char* text, size_t capacity, const LauncherTheme* theme) {
  ImVec4 frame = fui_col(theme->panel);
  frame.x *= 0.65f;
  frame.y *= 0.65f;
  frame.z *= 0.65f;
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(theme->text_muted));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, frame);
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, frame);
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, frame);
  ImGui::InputText(id, text, capacity, ImGuiInputTextFlags_ReadOnly);
  ImGui::PopStyleColor(4);
}

// Shows the LAN address, port and public address for a LAN room, or the server and relay for an
// online one. The host and guest views are the same. The table returns early, so the online part
// never follows it.
void draw_lobby_room_panel(LauncherModel* model, const LauncherTheme* theme, const FerroxLauncherCNetplayCallbacks* t) {
  coloured(theme->highlight, T("ROOM"));
  if (model->np_lan_room) {
    char ip[96], port[16];
    std::snprintf(ip, sizeof ip, "%s", model->np_lan_room_address);
    // The last colon separates the port: "host:7778" becomes "host" and "7778". The split is made
    // in a local copy because it writes a terminator into the text.
    char* colon = std::strrchr(ip, ':');
    if (colon) {
      std::snprintf(port, sizeof port, "%s", colon + 1);
      *colon = 0;
    } else {
      std::snprintf(port, sizeof port, "7777");
    }
    query_public_ip(model, t);
    if (ImGui::BeginTable("##lobby_room_lan", 2)) {
      ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthStretch);
      ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 96.0f);
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      coloured(theme->text_muted, T("LAN IP Address"));
      ImGui::TableNextColumn();
      coloured(theme->text_muted, T("Port"));
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::SetNextItemWidth(-1.0f);
      np_copyable_readonly_input("##lobby_ip", ip, sizeof ip, theme);
      ImGui::TableNextColumn();
      ImGui::SetNextItemWidth(96.0f);
      np_copyable_readonly_input("##lobby_port", port, sizeof port, theme);
      ImGui::EndTable();
    }
    coloured(theme->text_muted, T("Public IP Address"));
    ImGui::SetNextItemWidth(280.0f);
    np_copyable_readonly_input("##lobby_public_ip", model->np_public_ip, sizeof model->np_public_ip, theme);
    help_button("?##port_forwarding",
                T("For friends outside your network: forward the UDP port shown above on your router from the "
                  "public address to this PC's LAN address. They then use Join Direct with the public address and "
                  "the port. Players on your own network use the LAN address instead. Router menus differ; look for "
                  "port forwarding or virtual servers. Keep this lobby open while they connect."));
    return;
  }
  coloured(theme->text_muted, T("Lobby Server"));
  const char* url = t && t->lobby_url ? t->lobby_url(t->user_data) : nullptr;
  // Prefers the address the service reports, then the one typed in the settings, then a plain
  // placeholder.
  char server[256];
  std::snprintf(server, sizeof server, "%s",
                url && url[0] ? url : model->np_lobby_url[0] ? model->np_lobby_url : "lobby server");
  ImGui::SetNextItemWidth(-1.0f);
  np_copyable_readonly_input("##lobby_server", server, sizeof server, theme);
  if (t && t->relay_info) {
    char relay[200] = {};
    // The relay text is replaced only when the callback succeeds, so the last known text stays
    // visible through a failed query.
    if (t->relay_info(t->user_data, relay, sizeof relay)) {
      relay[sizeof relay - 1] = 0;
      std::snprintf(model->np_relay_text, sizeof model->np_relay_text, "%s", relay);
    }
    if (model->np_relay_text[0]) {
      coloured(theme->text_muted, T("Match Relay"));
      ImGui::TextWrapped("%s", model->np_relay_text);
    }
  }
}

// Drawn every frame while np_room_info_open is set. Guests see the same controls disabled, with
// values read from the service; the host's edits are sent through the callbacks at once.
void draw_netplay_lobby_settings_modal(LauncherModel* model, const LauncherTheme* theme) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !theme) return;
  const char* kTitle = "Lobby Settings";
  if (model->np_room_info_open && !ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  modal_centre_next(ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(520.0f, 0.0f));
  bool open = true;
  if (!ImGui::BeginPopupModal(kTitle, &open, ImGuiWindowFlags_NoResize)) {
    // Clicking the title bar's close button makes BeginPopupModal return false with open cleared.
    // The request must be dropped here, or the popup would be opened again on the next frame.
    if (!open || !ImGui::IsPopupOpen(kTitle)) model->np_room_info_open = 0;
    return;
  }
  void* user = t->user_data;
  const bool host = t->is_host && t->is_host(user) != 0;
  draw_lobby_room_panel(model, theme, t);
  ImGui::Dummy(ImVec2(0.0f, 14.0f));
  coloured(theme->highlight, T("MATCH SETTINGS"));
  if (!host) {
    ImGui::SameLine(0.0f, 0.0f);
    coloured(theme->text_muted, T(" (set by the host)"));
  }
  // Guests follow the service on every frame. The host reads it only once after the footer's
  // button resets the flag, because reading it each frame could overwrite an edit in progress.
  if (!host || !g_lobby_settings_synced) {
    if (t->input_delay) model->np_input_delay = uint32_t(std::clamp(t->input_delay(user), 2, 20));
    if (t->prediction) model->np_prediction = uint32_t(std::clamp(t->prediction(user), 2, 16));
    if (t->rollback) model->np_rollback = t->rollback(user) != 0 ? 1 : 0;
    g_lobby_settings_synced = true;
  }
  if (!host) ImGui::BeginDisabled();
  if (t->connection_type_count && t->connection_type_name && t->connection_type &&
      t->connection_type_count(user) > 0) {
    const int32_t count = t->connection_type_count(user), current = t->connection_type(user);
    // Stays as the preview when no listed type has the current id, so an unknown value is visible
    // instead of showing a wrong name.
    const char* preview = T("Unsupported connection type");
    for (int32_t i = 0; i < count; ++i) {
      int32_t id = -1;
      const char* name = t->connection_type_name(user, i, &id);
      if (name && id == current) preview = name;
    }
    coloured(theme->text_muted, T("Connection type"));
    if (ImGui::BeginCombo("##connection_type", preview)) {
      for (int32_t i = 0; i < count; ++i) {
        int32_t id = -1;
        const char* name = t->connection_type_name(user, i, &id);
        if (!name) continue;
        // Pushing the index keeps two types with the same name from sharing an ImGui id.
        ImGui::PushID(i);
        if (ImGui::Selectable(name, id == current) && t->set_connection_type) t->set_connection_type(user, id);
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
  }
  ImGui::TextUnformatted(T("Manual Input Delay"));
  ImGui::SameLine();
  coloured(theme->text_muted, T("(frames)"));
  bool manual = model->np_input_delay_manual != 0;
  if (ImGui::Checkbox("##manual_input_delay", &manual)) model->np_input_delay_manual = manual ? 1 : 0;
  tip(T("Off: the host sets the delay from the highest peer latency when the match starts. On: the value to the "
        "right is used for every player."),
      360.0f);
  ImGui::SameLine();
  // This nests inside the guest's disabled block. The tick box lies outside it, so the host can
  // always switch back to manual.
  if (!manual) ImGui::BeginDisabled();
  int delay = int(model->np_input_delay);
  ImGui::SetNextItemWidth(140.0f);
  if (ImGui::InputInt("##lobby_input_delay", &delay, 1) || ImGui::IsItemDeactivatedAfterEdit()) {
    // InputInt accepts any number, so it is limited before being stored and sent: 30 becomes 20
    // and 0 becomes 2. The next frame shows the limited value.
    model->np_input_delay = uint32_t(std::clamp(delay, 2, 20));
    if (t->set_input_delay) t->set_input_delay(user, int32_t(model->np_input_delay));
  }
  if (!manual) ImGui::EndDisabled();
  help_button("?##input_delay_help",
              T("Automatic delay at match start, from the highest latency to another player. With rollback: below "
                "50 ms 4 frames, below 80 ms 5, below 120 ms 7, below 160 ms 8, up to 199 ms 9, 200 ms and above 10. "
                "Without rollback: 4 frames at 0 ms, else (latency + 32) / 33 + 3, at most 20."));
  const bool rollback = model->np_rollback != 0;
  // Prediction only applies with rollback, so without it the whole group is disabled, including
  // its tick box and help button.
  if (!rollback) ImGui::BeginDisabled();
  ImGui::TextUnformatted(T("Manual Input Prediction"));
  ImGui::SameLine();
  coloured(theme->text_muted, T("(frames)"));
  bool manual_p = model->np_prediction_manual != 0;
  if (ImGui::Checkbox("##manual_input_prediction", &manual_p)) model->np_prediction_manual = manual_p ? 1 : 0;
  ImGui::SameLine();
  if (!manual_p) ImGui::BeginDisabled();
  int prediction = int(model->np_prediction);
  ImGui::SetNextItemWidth(140.0f);
  if (ImGui::InputInt("##lobby_input_prediction", &prediction, 1) || ImGui::IsItemDeactivatedAfterEdit()) {
    model->np_prediction = uint32_t(std::clamp(prediction, 2, 16));
    if (t->set_prediction) t->set_prediction(user, int32_t(model->np_prediction));
  }
  if (!manual_p) ImGui::EndDisabled();
  help_button("?##input_prediction_help",
              T("The prediction should be 4 frames more than the input delay. Automatic: 4 + delay, within 6-16."));
  if (!rollback) ImGui::EndDisabled();
  if (launcher_model_multitap_analog_available(model)) {
    bool analog = t->multitap_analog ? t->multitap_analog(user) != 0 : launcher_model_multitap_analog_enabled(model);
    if (ImGui::Checkbox(T("Multitap analog (hack)"), &analog)) {
      // The model offers only a toggle, so it is called just when its state differs from the box.
      // An unconditional call could switch the setting the wrong way when the service and the
      // model disagree.
      if (analog != launcher_model_multitap_analog_enabled(model)) launcher_model_toggle_multitap_analog(model);
      if (t->set_multitap_analog) t->set_multitap_analog(user, analog ? 1 : 0);
    }
    tip("Host-enforced DualShock sticks on multitap tap seats for this match (match_caps.multitap_analog). Off = "
        "faithful digital taps. Peers apply the host setting at launch.",
        360.0f);
  }
  if (!host) ImGui::EndDisabled();
  if (ImGui::Button(T("Close"), ImVec2(120.0f, 0.0f)) || modal_cancel_pressed()) {
    model->np_room_info_open = 0;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

// Returns the first reason PLAY can't be used, or null when it can. The player's own missing game
// or files come before those of others, so the message names something this player can act on. The
// text is untranslated; the footer passes it through T().
const char* np_play_blocked(const LobbySnapshot& s) {
  if (s.seated < 2) return "Waiting for another player to join";
  if (s.local_not_ready) return "Select your copy of the game first";
  if (s.local_missing_count > 0) return "Select the files this lobby's mods need first";
  if (s.not_ready_count > 0) return "Waiting for every player to be ready (their copy of the game, or this lobby's mods)";
  if (s.needs_files_count > 0) return "Waiting for every player to select the files this lobby's mods need";
  return nullptr;
}

// Turns the worst latency in milliseconds into frames. These steps are also written out in the
// help text of the settings dialog, so change both together.
int32_t np_auto_input_delay(int32_t worst, bool rollback) {
  if (rollback) {
    if (worst < 50) return 4;
    if (worst < 80) return 5;
    if (worst < 120) return 7;
    if (worst < 160) return 8;
    if (worst <= 199) return 9;
    return 10;
  }
  if (worst <= 0) return 4;
  // Adding 32 before dividing by 33 rounds up: 33 ms gives 1 + 3 = 4 frames, 34 ms gives 2 + 3 =
  // 5, and 100 ms gives 4 + 3 = 7. Larger values stop at 20.
  return std::min((worst + 32) / 33 + 3, 20);
}

// Four frames above the delay, held to 6-16: a delay of 7 gives 11, a delay of 1 is raised to 2
// and gives 6, and 14 gives 16.
int32_t np_auto_prediction(int32_t delay) { return std::min(std::max(delay, 2) + 4, 16); }

// Sends the final settings to the service, then asks it to start. Rollback goes first, and the
// delay must be settled before the prediction, which is derived from it. With rollback on and a
// worst latency of 90 ms, the delay is 7 and the prediction 11.
void np_start_match(LauncherModel* model) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t) return;
  void* user = t->user_data;
  if (t->set_rollback) t->set_rollback(user, model->np_rollback);
  int32_t worst = 0;
  const int32_t members = t->member_count ? t->member_count(user) : 0;
  for (int32_t i = 0; t->get_member && i < members; ++i) {
    FerroxLauncherCNetplayMember m;
    std::memset(&m, 0, sizeof m);
    // The local player is left out, so only the latency to others counts. With no other members,
    // or no reported latency, worst stays 0 and the delay becomes 4.
    if (t->get_member(user, i, &m) && !m.is_self && m.latency > worst) worst = m.latency;
  }
  const bool rollback = model->np_rollback != 0;
  // A manual value is not sent again here: the settings dialog already sent it when it was edited.
  if (!model->np_input_delay_manual && t->set_input_delay) {
    model->np_input_delay = uint32_t(np_auto_input_delay(worst, rollback));
    t->set_input_delay(user, int32_t(model->np_input_delay));
  }
  if (rollback && !model->np_prediction_manual && t->set_prediction) {
    model->np_prediction = uint32_t(np_auto_prediction(int32_t(model->np_input_delay)));
    t->set_prediction(user, int32_t(model->np_prediction));
  }
  // A service that can't count unavailable mods is treated as having none, so mods are reported
  // ready.
  if (t->set_mods_ready)
    t->set_mods_ready(user, !t->unavailable_mod_count || t->unavailable_mod_count(user, 1) == 0 ? 1 : 0);
  if (!t->start_match || t->start_match(user, &model->settings) != 0) {
    std::snprintf(model->np_status, sizeof model->np_status, "%s",
                  T("Could not start lobby (need at least two players, or server rejected start)."));
    return;
  }
  model->np_status[0] = 0;
  // Launches right away if the service already has a match waiting; otherwise the status tells the
  // player that the start is under way.
  if (t->launch_pending && t->launch_pending(user))
    np_try_launch(model);
  else
    std::snprintf(model->np_status, sizeof model->np_status, "%s", T("Starting match…"));
}

// Takes the settled match from the service, checks that this launcher can run it, and hands it
// over through the settings. Returning early leaves netplay_match and result_request untouched, so
// nothing is launched.
void np_try_launch(LauncherModel* model) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !t->settle) return;
  void* user = t->user_data;
  FerroxLauncherCNetplayMatch match;
  std::memset(&match, 0, sizeof match);
  // No settled match is an ordinary outcome, not an error, so the status is left alone.
  if (!t->settle(user, &match) || !match.valid) return;
  if (!launcher_model_can_launch(model)) {
    std::fprintf(stderr, "netplay: launch refused: no verified %s selected\n", media_of(model));
    // The translated text is itself the format string, so every translation must keep exactly one
    // %s.
    std::snprintf(model->np_status, sizeof model->np_status, T("Cannot start: select your %s first."), media_of(model));
    if (t->after_settle) t->after_settle(user);
    return;
  }
  const FerroxLauncherCModProvider* p = model->mods;
  if (p && p->clear_for_match && !p->clear_for_match(p->user, launcher_model_rom_path(model))) {
    mod_note_error(model);
    std::snprintf(model->np_status, sizeof model->np_status, T("Cannot start: %s"), model->mod_status);
    return;
  }
  // The record is copied as raw bytes into a block in the settings. If either size changes, this
  // stops the build instead of letting the copy overrun or leave part of the block stale.
  static_assert(sizeof model->settings.netplay_match == sizeof match, "the match record fills the block");
  std::memcpy(model->settings.netplay_match, &match, sizeof match);
  if (t->after_settle) t->after_settle(user);
  // Set last, once the match record is in the settings, so the request never stands without its
  // data.
  model->result_request = 1;
}

void draw_lobby_footer(LauncherModel* model, const LauncherTheme* theme) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !theme) return;
  void* user = t->user_data;
  // Buttons are placed from this saved corner because each one moves ImGui's cursor. Leave is 150
  // wide, so the next starts at 160, and the third at 160 + 130 + 10 = 300.
  const ImVec2 start = ImGui::GetCursorPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.72f, 0.20f, 0.24f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.84f, 0.28f, 0.32f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.58f, 0.14f, 0.18f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
  const bool leave = ImGui::Button(T("Leave Lobby"), ImVec2(150.0f, 46.0f));
  // Popped before the click is handled, so the early return below doesn't leave colours on ImGui's
  // stack.
  ImGui::PopStyleColor(4);
  if (leave) {
    np_lobby_rom_reset();
    // Room state is cleared before changing view, so the next room doesn't inherit the LAN mark,
    // open dialogs or player limit. The rest of the footer is skipped, as it describes the room
    // just left.
    model->np_lan_room = 0;
    model->np_room_info_open = 0;
    model->np_lobby_mods_open = 0;
    model->np_room_max_players = 0;
    if (t->leave_lobby) t->leave_lobby(user);
    launcher_model_set_view(model, LAUNCHER_VIEW_NETPLAY);
    model->np_list_requested = 0;
    return;
  }
  LobbySnapshot snap;
  np_lobby_snapshot(model, t, &snap);
  ImGui::SetCursorPos(ImVec2(start.x + 160.0f, start.y));
  if (ImGui::Button(snap.is_host ? T("Settings") : T("Room Info"), ImVec2(130.0f, 46.0f))) {
    // Makes the dialog read the service's values again on opening, so the host starts from the
    // current settings.
    g_lobby_settings_synced = false;
    model->np_room_info_open = 1;
  }
  tip(snap.is_host ? T("Room address, match settings, and the mod plan")
                   : T("Room address and the settings the host chose"));
  // Without a mod provider there is nothing to pick or view, so the button is left out and its
  // space stays empty.
  if (model->mods) {
    ImGui::SetCursorPos(ImVec2(start.x + 300.0f, start.y));
    if (ImGui::Button(snap.is_host ? T("Mods") : T("View Mods"), ImVec2(130.0f, 46.0f))) model->np_lobby_mods_open = 1;
    tip(snap.is_host ? T("Pick the mods everyone in this lobby will run")
                     : T("See the mods the host has enabled for this lobby"));
  }
  ImGui::SetCursorPos(ImVec2(start.x + width - 210.0f, start.y));
  if (snap.is_host) {
    const char* blocked = np_play_blocked(snap);
    char label[64];
    std::snprintf(label, sizeof label, "%s", T("PLAY"));
    if (neon_cta("##lobby_play", label, ImVec2(210.0f, 46.0f), blocked == nullptr, true)) np_start_match(model);
    // ImGui normally reports no hover for disabled items; the flag allows it, so the reason can be
    // shown over a PLAY button that can't be pressed.
    if (blocked && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
      ImGui::BeginTooltip();
      ImGui::TextUnformatted(T(blocked));
      ImGui::EndTooltip();
    }
  } else if (snap.local_not_ready) {
    char label[96];
    std::snprintf(label, sizeof label, "Select %s…", media_of(model));
    if (neon_cta("##lobby_select_rom", label, ImVec2(210.0f, 46.0f), true, false)) lobby_pick_game_rom(model);
    tip(T("The match cannot start until you select your copy of the game."));
  } else {
    coloured(theme->text_muted, T("Waiting for the host to start…"));
  }
}
