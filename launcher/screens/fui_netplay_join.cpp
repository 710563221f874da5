// Joining lobbies: the lobby server connection, the selected row, the host
// addresses, and the "Network Settings", "Join Lobby" and "Join Direct" dialogs.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "imgui.h"
#include "launcher/screens/fui_netplay_ui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/core/launcher_udp.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_netplay.h"
#include "launcher/screens/fui_netplay_records.h"

using namespace npui;

namespace {

// Kept untranslated and passed through T() where it is shown, so np_join_selected and join()
// report a failed guest bind with the same text.
const char kNoPort[] = "No free UDP port near 7778. Try again.";

// Draws nothing while the status is empty, so a dialog without a message keeps no blank line. The
// join dialogs use it to show the message left by the last failed attempt.
void status_line(LauncherModel* model, const LauncherTheme* theme) {
  if (!model->np_status[0]) return;
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(theme->warn));
  // The wrap position is measured from the window's left edge, not from the cursor, so the
  // cursor's X is added to get a text column 440 wide.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 440.0f);
  ImGui::TextUnformatted(model->np_status);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// Copies the selected lobby's row and returns true only when the callback exists, reports success
// and yields a non-empty id. The row is zeroed first, so a failed fetch leaves no stale fields
// behind.
bool fetch_selected(const LauncherModel* model, const FerroxLauncherCNetplayCallbacks* t, FerroxLauncherCNetplayLobby* row) {
  std::memset(row, 0, sizeof *row);
  if (!t->get_lobby || !t->get_lobby(t->user_data, model->np_selected_lobby, row)) return false;
  // The id comes through a C callback into a fixed array; the forced terminator bounds the later
  // strncmp and string copies.
  row->id[sizeof row->id - 1] = 0;
  return row->id[0] != 0;
}

// The room fields after a join by lobby id.
void joined(LauncherModel* model, const char* id, int32_t max_players) {
  // The "lan:" prefix marks a direct room, and what follows it is the address. For example
  // "lan:host:7778" gives np_lan_room 1 and the address "host:7778"; an id without the prefix
  // gives 0 and an empty address.
  const bool lan = std::strncmp(id, "lan:", 4) == 0;
  model->np_lan_room = lan ? 1 : 0;
  put(model->np_lan_room_address, lan ? id + 4 : "");
  // A reported limit of 0 or 1 can't describe a two-player room, so it counts as unknown and the
  // model's own limit for that kind of room is used instead.
  model->np_room_max_players = max_players > 1 ? max_players : launcher_model_netplay_room_max_players(model, lan ? 1 : 0);
}

// A sentinel apart from the 0, -2 and -3 that the submit functions test for. It lets them tell
// "never reached join_lobby" from a refused join, and so keep the port message.
constexpr int32_t kNoGuestPort = INT32_MIN;

// Calls join_lobby with a fresh guest address: its result, or kNoGuestPort
// with the status set when no guest port was free.
int32_t join(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* t, const char* id, const char* password) {
  char guest[64];
  if (launcher_udp_prepare_guest_bind(guest, sizeof guest) != 0) {
    put(model->np_status, T(kNoPort));
    return kNoGuestPort;
  }
  return t->join_lobby(t->user_data, id, password, guest);
}

// Opens the popup on the first frame its request flag is set, then begins it. The IsPopupOpen test
// stops it being reopened every frame. Call ImGui::EndPopup only when this returns true.
bool begin_modal(const char* title, uint8_t* request) {
  if (*request && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  modal_centre_next(ImGuiCond_Always);
  return ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize);
}

// Clears the flag together with the popup: with the flag still set, begin_modal would open the
// dialog again on the next frame.
void close_modal(uint8_t* request) {
  *request = 0;
  ImGui::CloseCurrentPopup();
}

}  // namespace

// Accepts plain decimal digits with a value from 1 to 65535. Null, empty text, signs, spaces and
// "0" are refused; leading zeros pass, so "07778" counts as 7778.
bool np_direct_port_valid(const char* port) {
  if (!port || !port[0]) return false;
  long value = 0;
  for (const char* p = port; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    // Checking inside the loop stops long input before value can overflow. "65536" fails on its
    // last digit, when 6553 * 10 + 6 exceeds the limit.
    if (value > 65535) return false;
  }
  return value >= 1;
}

// Doesn't wait for the connection: it starts one if none is up or under way, asks for a refresh
// either way, and marks the list as requested. Each callback is optional and is tested before use.
void np_connect_and_list(LauncherModel* model) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t) return;
  void* user = t->user_data;
  // The name is handed over before connect is called, so it is already set when a new connection
  // starts.
  if (t->set_player_name && model->nickname[0]) t->set_player_name(user, model->nickname);
  const bool is_connected = t->connected && t->connected(user);
  if (!is_connected) {
    const bool is_connecting = t->connecting && t->connecting(user);
    if (!is_connecting && t->connect) t->connect(user);
    put(model->np_status, T("Connecting to lobby server…"));
  }
  if (t->refresh_lobbies) t->refresh_lobbies(user);
  model->np_list_requested = 1;
}

// Joins an unlocked lobby at once with an empty password. A locked one only opens the "Join Lobby"
// dialog, and np_join_lobby_submit makes the call later.
void np_join_selected(LauncherModel* model) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t) return;
  if (model->np_selected_lobby < 0) {
    put(model->np_status, T("Select a lobby from the server list."));
    return;
  }
  FerroxLauncherCNetplayLobby row;
  if (!fetch_selected(model, t, &row)) {
    put(model->np_status, T("Selected lobby is no longer available."));
    return;
  }
  if (row.locked) {
    // The direct dialog edits the same password buffer, so it is emptied here to keep text typed
    // there out of this prompt.
    model->np_join_password[0] = 0;
    model->np_join_lobby_open = 1;
    return;
  }
  if (!t->join_lobby) return;
  char guest[64];
  if (launcher_udp_prepare_guest_bind(guest, sizeof guest) != 0) {
    put(model->np_status, T(kNoPort));
    return;
  }
  const int32_t result = t->join_lobby(t->user_data, row.id, "", guest);
  if (result == -3) {
    put(model->np_status, T("No LAN/Direct IP lobby at that address. If the host is online, join from the server list."));
  } else if (result != 0) {
    put(model->np_status, T("Could not join lobby."));
  } else {
    joined(model, row.id, row.max_players);
  }
}

// Rebuilds the address list from the callbacks, then picks the one to show. The preferred address
// wins if it is still listed, otherwise the first entry is taken and becomes the new preference.
void np_refresh_host_ip(LauncherModel* model) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t) return;
  model->np_host_address_count = 0;
  // Skips empty and repeated addresses and stops when the array is full. For a duplicate, the
  // label that came first stays.
  auto add = [model](const char* address, const char* label) {
    if (!address[0] || model->np_host_address_count >= LAUNCHER_MODEL_NP_ADDRESSES) return;
    for (int32_t i = 0; i < model->np_host_address_count; ++i)
      if (std::strcmp(model->np_host_addresses[i].address, address) == 0) return;
    auto& slot = model->np_host_addresses[model->np_host_address_count++];
    put(slot.address, address);
    put(slot.label, label);
  };
  for (int32_t i = 0; t->host_address && i < LAUNCHER_MODEL_NP_ADDRESSES; ++i) {
    FerroxLauncherCNetplayHostAddress a;
    std::memset(&a, 0, sizeof a);
    // The first index that reports nothing ends the list, so entries have to be contiguous from 0.
    if (!t->host_address(t->user_data, i, &a)) break;
    a.address[sizeof a.address - 1] = 0;
    a.label[sizeof a.label - 1] = 0;
    add(a.address, a.label);
  }
  // The single local address is only a fallback for when host_address gave no usable entry.
  if (model->np_host_address_count == 0) {
    if (!t->local_address) {
      put(model->np_host_address, "Unavailable");
      return;
    }
    char local[64] = {};
    t->local_address(t->user_data, local, sizeof local);
    local[sizeof local - 1] = 0;
    add(local, "Local network");
  }
  if (model->np_host_address_count == 0) {
    // With no address at all, only the displayed text changes; np_preferred_ip keeps its value and
    // can match again on a later refresh.
    put(model->np_host_address, "Unavailable");
    return;
  }
  // Without a saved preference, the address already on display is looked for, so a refresh doesn't
  // change the choice while that address remains listed.
  const char* wanted = model->np_preferred_ip[0] ? model->np_preferred_ip : model->np_host_address;
  int32_t chosen = 0;
  for (int32_t i = 0; i < model->np_host_address_count; ++i)
    if (std::strcmp(model->np_host_addresses[i].address, wanted) == 0) {
      chosen = i;
      break;
    }
  char address[64];
  put(address, model->np_host_addresses[chosen].address);
  put(model->np_host_address, address);
  put(model->np_preferred_ip, address);
}

// Submits the dialog's password for the selected row. On success it clears the request flag and
// returns true, but closing the popup is left to the caller, which is inside the ImGui scope. On
// failure the dialog stays open with the reason in np_status.
bool np_join_lobby_submit(LauncherModel* model) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t) return false;
  FerroxLauncherCNetplayLobby row;
  std::memset(&row, 0, sizeof row);
  if (t->get_lobby) t->get_lobby(t->user_data, model->np_selected_lobby, &row);
  row.id[sizeof row.id - 1] = 0;
  if (!t->join_lobby) return false;
  const int32_t result = join(model, t, row.id, model->np_join_password);
  if (result == -2) {
    put(model->np_status, T("Incorrect password."));
  } else if (result == -3) {
    put(model->np_status, T("No LAN/Direct IP lobby at that address."));
  } else if (result != 0) {
    // For kNoGuestPort, join() has already written the more exact port message, which must not be
    // overwritten.
    if (result != kNoGuestPort) put(model->np_status, T("Could not join lobby."));
  } else {
    joined(model, row.id, row.max_players);
    model->np_status[0] = 0;
    model->np_join_lobby_open = 0;
    return true;
  }
  return false;
}

// Builds a "lan:host:port" id, the form joined() recognises, and joins with it. A missing host or
// invalid port returns false without touching the status; the dialog disables its button for the
// same cases.
bool np_join_direct_submit(LauncherModel* model) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !t->join_lobby || !model->np_direct_host[0] || !np_direct_port_valid(model->np_direct_port)) return false;
  char id[96];
  std::snprintf(id, sizeof id, "lan:%s:%s", model->np_direct_host, model->np_direct_port);
  const int32_t result = join(model, t, id, model->np_join_password);
  if (result == -2) {
    put(model->np_status, T("Incorrect password."));
  } else if (result == -3) {
    put(model->np_status, T("No response from that IP:port. Check the host is in the LAN waiting room, UDP is "
                            "forwarded, and the firewall allows the game port."));
  } else if (result != 0) {
    if (result != kNoGuestPort)
      put(model->np_status, T("Could not join (lobby full, already started, or game/version mismatch)."));
  } else {
    model->np_lan_room = 1;
    std::snprintf(model->np_lan_room_address, sizeof model->np_lan_room_address, "%s:%s", model->np_direct_host,
                  model->np_direct_port);
    // No lobby row exists for a typed address, so the limit comes from the model's LAN value
    // instead of from the host's listing.
    model->np_room_max_players = launcher_model_netplay_room_max_players(model, 1);
    model->np_status[0] = 0;
    model->np_join_direct_open = 0;
    return true;
  }
  return false;
}

void draw_netplay_network_settings_modal(LauncherModel* model, const LauncherTheme* theme) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !theme) return;
  ImGui::SetNextWindowSize(ImVec2(520.0f, 0.0f));
  if (model->np_network_settings_open && !ImGui::IsPopupOpen("Network Settings")) ImGui::OpenPopup("Network Settings");
  modal_centre_next(ImGuiCond_Always);
  if (!ImGui::BeginPopupModal("Network Settings", nullptr, ImGuiWindowFlags_NoResize)) return;
  muted(theme, T("Lobby server URL"));
  ImGui::SetNextItemWidth(440.0f);
  const bool enter = ImGui::InputText("##lobby_url", model->np_lobby_url, sizeof model->np_lobby_url,
                                      ImGuiInputTextFlags_EnterReturnsTrue);
  if (ImGui::Button(T("Cancel"), ImVec2(120.0f, 0.0f))) {
    // The text box edits np_lobby_url directly, so Cancel has to put back the address the service
    // currently holds.
    const char* url = t->lobby_url ? t->lobby_url(t->user_data) : nullptr;
    put(model->np_lobby_url, url);
    close_modal(&model->np_network_settings_open);
  }
  ImGui::SameLine();
  // Taken once so that BeginDisabled and EndDisabled stay paired.
  const bool empty = !model->np_lobby_url[0];
  if (empty) ImGui::BeginDisabled();
  const bool save = ImGui::Button(T("Save"), ImVec2(120.0f, 0.0f));
  if (empty) ImGui::EndDisabled();
  // Enter bypasses the disabled Save button, so emptiness is tested again here. The flag test
  // keeps a dialog that was just cancelled from saving.
  if ((save || enter) && !empty && model->np_network_settings_open) {
    // The new address is set before np_connect_and_list runs, so a connection started there comes
    // after the change.
    if (t->set_lobby_url) t->set_lobby_url(t->user_data, np_lobby_url_text(model));
    np_lobby_url_saved();
    np_save_network_settings(model);
    np_connect_and_list(model);
    close_modal(&model->np_network_settings_open);
  }
  ImGui::EndPopup();
}

void draw_netplay_join_lobby_modal(LauncherModel* model, const LauncherTheme* theme) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !theme) return;
  if (!begin_modal("Join Lobby", &model->np_join_lobby_open)) return;
  muted(theme, T("Password"));
  ImGui::SetNextItemWidth(320.0f);
  ImGui::InputText("##join_password", model->np_join_password, sizeof model->np_join_password,
                   ImGuiInputTextFlags_Password);
  status_line(model, theme);
  if (ImGui::Button(T("Cancel"), ImVec2(120.0f, 0.0f))) close_modal(&model->np_join_lobby_open);
  ImGui::SameLine();
  // The submit function has already cleared the flag when it returns true, so only the popup
  // itself remains to be closed.
  if (ImGui::Button(T("Join"), ImVec2(120.0f, 0.0f)) && model->np_join_lobby_open && np_join_lobby_submit(model))
    ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void draw_netplay_join_direct_modal(LauncherModel* model, const LauncherTheme* theme) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !theme) return;
  if (!begin_modal("Join Direct", &model->np_join_direct_open)) return;
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(theme->text_muted));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460.0f);
  ImGui::TextUnformatted(
      T("Join a LAN / Direct IP lobby by its address, or press Refresh and pick a LAN row from the list: hosts "
        "announce themselves on the local network by UDP broadcast. The host must create the lobby in LAN / Direct "
        "IP mode and keep its waiting room open. On the same network use the host's LAN address; over the "
        "internet use their public address, with the UDP port forwarded to them. Online lobbies are joined from "
        "the server list."));
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  muted(theme, T("Host IP"));
  ImGui::SetNextItemWidth(280.0f);
  ImGui::InputText("##direct_host", model->np_direct_host, sizeof model->np_direct_host);
  muted(theme, T("Port"));
  ImGui::SetNextItemWidth(160.0f);
  ImGui::InputText("##direct_port", model->np_direct_port, sizeof model->np_direct_port,
                   ImGuiInputTextFlags_CharsDecimal);
  muted(theme, T("Password (optional)"));
  ImGui::SetNextItemWidth(280.0f);
  ImGui::InputText("##direct_password", model->np_join_password, sizeof model->np_join_password,
                   ImGuiInputTextFlags_Password);
  status_line(model, theme);
  if (ImGui::Button(T("Cancel"), ImVec2(120.0f, 0.0f))) close_modal(&model->np_join_direct_open);
  ImGui::SameLine();
  // Both fields were edited above in this same frame, so the button reflects what is typed now.
  // np_join_direct_submit repeats the test for itself.
  const bool ready = model->np_direct_host[0] && np_direct_port_valid(model->np_direct_port);
  if (!ready) ImGui::BeginDisabled();
  const bool pressed = ImGui::Button(T("Join Direct"), ImVec2(140.0f, 0.0f));
  if (!ready) ImGui::EndDisabled();
  if (pressed && ready && model->np_join_direct_open && np_join_direct_submit(model)) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}
