// Hosting and automatch: the Host Lobby action and dialog, lobby creation,
// the queue picker and the match offer.
#include <algorithm>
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

// Builds the host and automatch dialogs afresh on each draw call from the launcher model, reaching
// the netplay layer through a table of optional callbacks that are tested for null before use.
// Hosting runs from np_host_lobby_action, which prepares the model and raises np_host_modal_open,
// to the dialog, which edits those fields, and on to np_host_create, which claims a port and asks
// for the lobby. This buffer carries the create step's failure text to the bottom of the dialog;
// success, cancel or a closed dialog empties it. Automatch draws a queue picker and then an offer
// popup driven by the callback state.
char host_create_status[160];

using namespace npui;

namespace {

void port_in_use(LauncherModel* model) {
  std::snprintf(host_create_status, sizeof host_create_status,
                T("Port %s is already in use. Choose a different port for this LAN lobby."), model->np_host_port);
}

void no_free_port(LauncherModel* model) {
  std::snprintf(host_create_status, sizeof host_create_status, T("No free UDP port near %s. Try again."),
                model->np_host_port);
}

// The room limit is applied last, so it wins over the 2 to 8 range: with a limit of 4, a request
// for 6 gives 4, and a request for 0 gives 2.
int32_t clamp_size(const LauncherModel* model, int32_t n) {
  const int32_t limit = np_host_room_limit(model);
  n = std::clamp(n, 2, 8);
  return n > limit ? limit : n;
}

// A missing callback counts as no link support, which also hides the lobby type row in the dialog.
bool link_supported(const FerroxLauncherCNetplayCallbacks* t) {
  return t->link_supported && t->link_supported(t->user_data) != 0;
}

// Kind 1 is the link lobby. Without the callback the kind is 0, the standard one.
int32_t lobby_kind(const FerroxLauncherCNetplayCallbacks* t) {
  return t->lobby_kind ? t->lobby_kind(t->user_data) : 0;
}

// The room size: a link lobby seats two players on each of its two consoles
// whatever the host game's own player count; any other room is clamped.
int32_t room_size(const LauncherModel* model, const FerroxLauncherCNetplayCallbacks* t) {
  if (t && link_supported(t) && lobby_kind(t) == 1) return 4;
  return clamp_size(model, model->np_host_max_players);
}

}  // namespace

// Opens the host dialog once three checks pass in order: a callback table, a valid disc and a
// usable player name. The dialog itself is drawn later, when draw_netplay_host_modal sees the flag
// set here.
void np_host_lobby_action(LauncherModel* model) {
  if (!np_table(model)) return;
  if (!launcher_model_netplay_disc_ok(model)) {
    put(model->np_status,
        model->disc_note && model->disc_note[0] ? model->disc_note : T("Mount the supported .cue dump before hosting."));
    return;
  }
  const char* name = np_effective_name(model);
  // With no name the name dialog is raised in place of the host dialog, and the hosting request is
  // not remembered.
  if (!name[0]) {
    put(model->np_name_entry, name);
    model->np_name_error[0] = 0;
    model->np_name_modal_open = 1;
    return;
  }
  // Fixed here for the life of the dialog, because the room limit, the port rules and the
  // spectator option all read it. It must be set before np_host_room_limit is asked.
  model->np_host_from_lan = model->np_mode == 1 ? 1 : 0;
  if (!model->np_host_from_lan) np_connect_and_list(model);
  np_refresh_host_ip(model);
  // A lobby name left from an earlier visit is kept, while the password below is cleared at each
  // opening so an old one is not reused unnoticed.
  if (!model->np_lobby_name[0])
    std::snprintf(model->np_lobby_name, sizeof model->np_lobby_name, "%s's Lobby", np_effective_name(model));
  model->np_lobby_password[0] = 0;
  model->np_host_modal_open = 1;
}

// The answer depends on np_host_from_lan, so the same game can give a different limit for a LAN
// room than for an online one.
int32_t np_host_room_limit(const LauncherModel* model) {
  return launcher_model_netplay_room_max_players(model, model->np_host_from_lan ? 1 : 0);
}

// Decides whether the Create Lobby button is enabled. The address field can hold the words
// "Unavailable" or "Detecting..." in place of an address, so a non-empty field alone is not
// enough.
bool np_host_can_create(const LauncherModel* model) {
  const char* a = model->np_host_address;
  return np_direct_port_valid(model->np_host_port) && a[0] && std::strcmp(a, "Unavailable") != 0 &&
         std::strcmp(a, "Detecting...") != 0 && launcher_model_netplay_disc_ok(model);
}

// Stores the choice, then tells the callback, whose answer may switch rollback: negative leaves
// np_rollback as it was, 0 turns it off and a positive value turns it on.
void np_host_pick_players(LauncherModel* model, int32_t n) {
  model->np_host_max_players = n;
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !t->set_max_players) return;
  const int32_t answer = t->set_max_players(t->user_data, n);
  if (answer >= 0) model->np_rollback = answer != 0 ? 1 : 0;
}

// Returns true only when the lobby exists and the model describes it. Each failure leaves
// np_host_modal_open alone, so the dialog stays up for another try.
bool np_host_create(LauncherModel* model) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  // A rejected name is reported through np_host_error, which the dialog shows under the name
  // field, not through the status line at the bottom. An empty name skips the test because a
  // default replaces it further down.
  if (t && t->name_rejected && model->np_lobby_name[0] && t->name_rejected(t->user_data, model->np_lobby_name) != 0) {
    put(model->np_host_error, T("That lobby name can't be used. Please rename the lobby."));
    return false;
  }
  if (!launcher_model_netplay_disc_ok(model)) {
    put(host_create_status,
        model->disc_note && model->disc_note[0] ? model->disc_note : T("Disc TOC not valid for netplay."));
    return false;
  }
  if (!t || !t->create_lobby) return false;
  const bool lan = model->np_host_from_lan != 0;
  if (!lan) np_connect_and_list(model);
  char endpoint[96];
  std::snprintf(endpoint, sizeof endpoint, "%s:%s", model->np_host_address, model->np_host_port);
  const int port = launcher_endpoint_port(endpoint);
  // A LAN lobby must get exactly the port that was typed, so a busy port is an error. An online
  // lobby may move to another port found by the search, and fails only if none turns up.
  if (lan) {
    if (!launcher_udp_port_available(port)) {
      port_in_use(model);
      return false;
    }
  } else {
    const int free_port = launcher_udp_find_free_port(port, 32);
    if (free_port < 0) {
      no_free_port(model);
      return false;
    }
    // The endpoint text is rewritten only when the search settled on a different port. If the new
    // port cannot be written into it, the result is reported like a failed search.
    if (free_port != port && launcher_endpoint_set_port(endpoint, sizeof endpoint, free_port) != 0) {
      no_free_port(model);
      return false;
    }
  }
  const char* name = model->np_lobby_name[0] ? model->np_lobby_name : "Netplay Lobby";
  const int32_t size = room_size(model, t);
  // Written back so the model holds the size really requested: a link lobby stores 4 even if the
  // player count field said 2.
  model->np_host_max_players = size;
  void* user = t->user_data;
  // These settings are handed over before create_lobby is called, and each is skipped if its
  // callback is absent.
  if (t->set_rollback) t->set_rollback(user, model->np_rollback);
  if (t->set_prediction) t->set_prediction(user, int32_t(model->np_prediction));
  if (t->set_input_delay) t->set_input_delay(user, int32_t(model->np_input_delay));
  const int32_t result =
      t->create_lobby(user, name, endpoint, model->np_lobby_password, &model->settings, lan ? 1 : 0, size);
  // A result of -4 gets the same port messages as the checks above, since the port can still be
  // refused after it tested free. Any other non-zero result gets the general message.
  if (result == -4) {
    if (lan)
      port_in_use(model);
    else
      no_free_port(model);
    return false;
  }
  if (result != 0) {
    put(host_create_status, T("Could not create lobby."));
    return false;
  }
  // The port is read back from the endpoint because the online search may have changed it. If 7000
  // was typed and 7003 was found, the text after the last colon is "7003", and that is what gets
  // stored and saved.
  const char* colon = std::strrchr(endpoint, ':');
  put(model->np_host_port, colon ? colon + 1 : "");
  put(model->np_lan_room_address, endpoint);
  put(model->np_preferred_ip, model->np_host_address);
  np_save_network_settings(model);
  model->np_room_max_players = size;
  host_create_status[0] = 0;
  // An online request made without a live connection is also marked as a LAN room, as is one where
  // the connected callback is missing.
  model->np_lan_room = lan || !t->connected || !t->connected(user) ? 1 : 0;
  model->np_host_modal_open = 0;
  return true;
}

// Draws the dialog for one frame. np_host_modal_open asks for it to be open, while ImGui keeps the
// popup's own state, so closing it means both clearing the flag and calling CloseCurrentPopup.
void draw_netplay_host_modal(LauncherModel* model, const LauncherTheme* theme) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !theme) return;
  const char* kTitle = "Host Lobby";
  if (model->np_host_modal_open && !ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  modal_centre_next(ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(520.0f, 0.0f));
  // EndPopup may be called only when this returns true, hence the early return. Clearing the
  // status here keeps an old failure from showing at the next opening.
  if (!ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_NoResize)) {
    host_create_status[0] = 0;
    return;
  }
  void* user = t->user_data;
  coloured(theme->text_muted, T("Lobby name"));
  ImGui::SetNextItemWidth(430.0f);
  ImGui::InputText("##host_lobby_name", model->np_lobby_name, sizeof model->np_lobby_name);
  // Refers to the input drawn just before it, so nothing may be placed between them. Typing hides
  // the rejection until the next attempt to create.
  if (ImGui::IsItemEdited())
    model->np_host_error[0] = 0;
  else if (model->np_host_error[0])
    wrapped(theme->warn, model->np_host_error, 430.0f);

  const bool type_row = link_supported(t);
  if (type_row) {
    coloured(theme->text_muted, T("Lobby Type"));
    const char* link = T("DUD-Izur — 2 consoles, 4 players");
    const char* standard = T("Standard — 1 console, 2 players");
    // Wide enough for the longer choice, within the dialog.
    const float widest = std::max(ImGui::CalcTextSize(link).x, ImGui::CalcTextSize(standard).x);
    // Leaves room for the arrow button, which is as wide as a frame is high, and for padding on
    // both sides. Text 300 wide with a frame height of 20 and padding of 4 gives 328, cut down if
    // the dialog offers less.
    const float combo_w = std::min(ImGui::GetContentRegionAvail().x,
                                   std::max(220.0f, widest + ImGui::GetFrameHeight() + 2.0f * ImGui::GetStyle().FramePadding.x));
    ImGui::SetNextItemWidth(combo_w);
    if (ImGui::BeginCombo("##host_lobby_kind", lobby_kind(t) == 1 ? link : standard)) {
      if (ImGui::Selectable(standard, lobby_kind(t) != 1) && t->set_lobby_kind) t->set_lobby_kind(user, 0);
      if (ImGui::Selectable(link, lobby_kind(t) == 1) && t->set_lobby_kind) t->set_lobby_kind(user, 1);
      ImGui::EndCombo();
    }
    // The kind is asked for again after the combo, so a choice the callback applies at once is
    // reflected in the same frame.
    if (lobby_kind(t) == 1) {
      // Beside the combo when it fits there, else wrapped below it.
      const char* seats = T("P1/P2 on console A, P3/P4 on console B");
      // The cursor has already moved below the combo, so the available width is that of a whole
      // row; the combo and one gap are taken off to find what is left beside it.
      const float room = ImGui::GetContentRegionAvail().x - combo_w - ImGui::GetStyle().ItemSpacing.x;
      if (ImGui::CalcTextSize(seats).x <= room) {
        ImGui::SameLine();
        coloured(theme->text_muted, seats);
      } else {
        ImGui::PushStyleColor(ImGuiCol_Text, fui_col(theme->text_muted));
        ImGui::TextWrapped("%s", seats);
        ImGui::PopStyleColor();
      }
      model->np_host_max_players = 4;
    } else {
      model->np_host_max_players = 2;
    }
  }

  const int32_t limit = np_host_room_limit(model);
  const int32_t online = launcher_model_netplay_room_max_players(model, 0);
  const int32_t top = limit < 8 ? limit : 8;
  // Brought back into range on every frame, so a count of 6 kept from an online visit drops to 2
  // in a LAN room limited to 2.
  model->np_host_max_players = room_size(model, t);
  coloured(theme->text_muted, T("Max Players"));
  // The combo is locked when the lobby type decides the size or when 2 is the largest choice. The
  // same value guards BeginDisabled and EndDisabled, which must stay paired.
  const bool fixed = type_row || limit < 3;
  if (fixed) ImGui::BeginDisabled();
  ImGui::SetNextItemWidth(140.0f);
  char preview[16];
  std::snprintf(preview, sizeof preview, "%d", int(model->np_host_max_players));
  if (ImGui::BeginCombo("##host_max_players", preview)) {
    for (int32_t n = 2; n <= top; ++n) {
      char item[16];
      std::snprintf(item, sizeof item, "%d", int(n));
      if (ImGui::Selectable(item, n == model->np_host_max_players)) np_host_pick_players(model, n);
    }
    ImGui::EndCombo();
  }
  if (fixed) ImGui::EndDisabled();
  // Takes priority over the "fixed" notes, because here it is the LAN limit and not the game that
  // holds the size down. With a LAN limit of 2 and an online limit of 6, the player is told that
  // hosting online allows 6.
  if (model->np_host_from_lan && !type_row && top < online) {
    ImGui::SameLine();
    char note[96];
    std::snprintf(note, sizeof note, T("(LAN / Direct IP rooms are %d-player)"), int(top));
    coloured(theme->text_muted, note);
    std::snprintf(note, sizeof note, T("Host online for up to %d players."), int(online));
    coloured(theme->text_muted, note);
  } else if (fixed) {
    ImGui::SameLine();
    coloured(theme->text_muted, type_row ? (lobby_kind(t) == 1 ? T("(set by lobby type)") : T("(one console seats 2)"))
                                         : T("(this game is 2-player)"));
  }

  if (t->spectators_allowed && t->set_spectators_allowed && !model->np_host_from_lan) {
    // The setting lives behind the callbacks, so the checkbox works on a local copy and sends it
    // back only when toggled.
    bool allowed = t->spectators_allowed(user) != 0;
    if (ImGui::Checkbox(T("Allow Spectators"), &allowed)) t->set_spectators_allowed(user, allowed ? 1 : 0);
    ImGui::SameLine();
    char note[64];
    std::snprintf(note, sizeof note, T("up to %d, on top of the players"), 4);
    coloured(theme->text_muted, note);
  }

  if (ImGui::BeginTable("##host_lan_conn", 2)) {
    ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 300.0f);
    ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120.0f);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    coloured(theme->text_muted, T("Advertised IP Address"));
    ImGui::TableNextColumn();
    coloured(theme->text_muted, T("Port"));
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-1.0f);
    // With fewer than two addresses there is nothing to choose, so the field is read-only text.
    if (model->np_host_address_count < 2) {
      ImGui::InputText("##host_ip", model->np_host_address, sizeof model->np_host_address,
                       ImGuiInputTextFlags_ReadOnly);
    } else {
      // Stays at the first entry if the current address matches none in the list.
      int32_t shown = 0;
      for (int32_t i = 0; i < model->np_host_address_count; ++i)
        if (std::strcmp(model->np_host_addresses[i].address, model->np_host_address) == 0) {
          shown = i;
          break;
        }
      auto label_of = [model](int32_t i, char* out, size_t n) {
        const auto& a = model->np_host_addresses[i];
        if (a.label[0])
          std::snprintf(out, n, "%s (%s)", a.label, a.address);
        else
          std::snprintf(out, n, "%s", a.address);
      };
      char current[160];
      label_of(shown, current, sizeof current);
      if (ImGui::BeginCombo("##host_ip", current)) {
        for (int32_t i = 0; i < model->np_host_address_count; ++i) {
          char item[160];
          label_of(i, item, sizeof item);
          // Gives each row its own ImGui ID, so two entries with the same text do not clash.
          ImGui::PushID(i);
          if (ImGui::Selectable(item, i == shown)) {
            char address[64];
            put(address, model->np_host_addresses[i].address);
            put(model->np_host_address, address);
            // Recorded as the preferred address as well as the current one, then saved at once.
            put(model->np_preferred_ip, address);
            np_save_network_settings(model);
          }
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
    }
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-1.0f);
    // The decimal filter also lets through signs and points, so np_direct_port_valid still has to
    // judge the text before a lobby can be created.
    ImGui::InputText("##host_port", model->np_host_port, sizeof model->np_host_port, ImGuiInputTextFlags_CharsDecimal);
    // Saves once when editing ends rather than at each keystroke.
    if (ImGui::IsItemDeactivatedAfterEdit()) np_save_network_settings(model);
    ImGui::EndTable();
  }

  coloured(theme->text_muted, T("Password (optional)"));
  ImGui::SetNextItemWidth(430.0f);
  ImGui::InputText("##host_password", model->np_lobby_password, sizeof model->np_lobby_password,
                   ImGuiInputTextFlags_Password);

  if (ImGui::Button(T("Cancel"), ImVec2(120.0f, 0.0f)) || modal_cancel_pressed()) {
    // Without clearing the flag, the next frame would open the popup again.
    model->np_host_modal_open = 0;
    host_create_status[0] = 0;
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  const bool can = np_host_can_create(model);
  if (!can) ImGui::BeginDisabled();
  const bool create = ImGui::Button(T("Create Lobby"), ImVec2(150.0f, 0.0f));
  if (!can) ImGui::EndDisabled();
  // Tests the Create Lobby button, the last item drawn. A disabled item normally reports no hover,
  // so the flag is needed for the tooltip to explain why the button is off.
  if (!launcher_model_netplay_disc_ok(model) && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(model->disc_note && model->disc_note[0] ? model->disc_note
                                                                  : T("Mount the supported .cue dump for netplay."));
    ImGui::EndTooltip();
  }
  // np_host_create has already cleared the open flag when it returns true, leaving just the popup
  // to close. On failure the popup stays and the line below shows the reason.
  if (create && can && np_host_create(model)) ImGui::CloseCurrentPopup();
  if (host_create_status[0]) coloured(theme->warn, host_create_status);
  ImGui::EndPopup();
}

// The warning colour starts at 5 seconds: 6 gives the normal text colour, 5 the warning. The
// result refers into the theme, so it must not outlive it.
const LauncherThemeColor& np_countdown_colour(const LauncherTheme* theme, int32_t seconds_left) {
  return seconds_left > 5 ? theme->text : theme->warn;
}

// Joins a queue and leaves the outcome in np_status: the callback's own reason if it gives one, a
// general message if not, or nothing on success. A null id is passed on as an empty string.
void np_automatch_queue(LauncherModel* model, const char* queue_id) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !t->join_queue) return;
  if (t->join_queue(t->user_data, queue_id ? queue_id : "") != 0) {
    const char* why = t->automatch_error ? t->automatch_error(t->user_data) : nullptr;
    put(model->np_status, why && why[0] ? why : T("Could not join the automatch queue."));
  } else {
    model->np_status[0] = 0;
  }
}

namespace {

void draw_queue_picker(LauncherModel* model, const LauncherTheme* theme, const FerroxLauncherCNetplayCallbacks* t) {
  const char* kTitle = "Automatch";
  if (model->np_automatch_open && !ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  modal_centre_next(ImGuiCond_Always);
  if (!ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  wrapped(theme->text,
          T("Pick a queue. The server owns these settings for the whole match -- both players agreed to them by "
            "queueing here, so neither side can change them once a pair is found."),
          420.0f);
  const int32_t count = t->queue_count ? t->queue_count(t->user_data) : 0;
  if (count <= 0) coloured(theme->warn, T("This server has no automatch queues."));
  for (int32_t i = 0; t->get_queue && i < count; ++i) {
    FerroxLauncherCNetplayQueue q;
    // Zeroed first and then ended by hand in each text field, so a field the callback leaves alone
    // reads as empty and one it fills completely still has an end.
    std::memset(&q, 0, sizeof q);
    if (!t->get_queue(t->user_data, i, &q)) continue;
    q.id[sizeof q.id - 1] = q.label[sizeof q.label - 1] = 0;
    q.description[sizeof q.description - 1] = q.release[sizeof q.release - 1] = 0;
    ImGui::PushID(i);
    // A queue without a label shows its id. The PushID above keeps buttons with equal labels
    // apart.
    if (ImGui::Button(q.label[0] ? q.label : q.id, ImVec2(280.0f, 34.0f))) {
      np_automatch_queue(model, q.id);
      // The picker closes whether or not the join worked; a failure is shown through np_status.
      model->np_automatch_open = 0;
      ImGui::CloseCurrentPopup();
    }
    if (q.description[0]) coloured(theme->text_muted, q.description);
    if (q.release[0]) {
      char release[96];
      std::snprintf(release, sizeof release, T("Release %s"), q.release);
      coloured(theme->text_muted, release);
    }
    ImGui::Spacing();
    ImGui::PopID();
  }
  if (ImGui::Button(T("Cancel"), ImVec2(120.0f, 0.0f)) || modal_cancel_pressed()) {
    model->np_automatch_open = 0;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

// Follows the automatch state: 2 is an offer awaiting this player's answer, 3 means waiting for
// the other side, and any other value closes the popup.
void draw_match_found(LauncherModel* model, const LauncherTheme* theme, const FerroxLauncherCNetplayCallbacks* t) {
  const char* kTitle = "Match found";
  const int32_t state = t->automatch_state ? t->automatch_state(t->user_data) : 0;
  if (state != 2 && state != 3) {
    model->np_match_offer_seen = 0;
    // CloseCurrentPopup acts on the popup being drawn, so the popup has to be begun once more in
    // order to be closed.
    if (ImGui::IsPopupOpen(kTitle) && ImGui::BeginPopupModal(kTitle)) {
      ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
    return;
  }
  // Opens the popup once per offer. The mark is reset when the state leaves 2 and 3, which lets
  // the next offer open it again.
  if (!model->np_match_offer_seen) {
    model->np_match_offer_seen = 1;
    ImGui::OpenPopup(kTitle);
  }
  modal_centre_next(ImGuiCond_Always);
  if (!ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  FerroxLauncherCNetplayOffer offer;
  std::memset(&offer, 0, sizeof offer);
  // If no details can be had, the zeroed offer stands in and the popup still appears with a
  // general line, so the player can answer.
  const bool have = t->get_offer && t->get_offer(t->user_data, &offer);
  offer.opponent[sizeof offer.opponent - 1] = offer.handle[sizeof offer.handle - 1] = 0;
  offer.country[sizeof offer.country - 1] = offer.queue[sizeof offer.queue - 1] = 0;
  const char* opponent = offer.opponent[0] ? offer.opponent : "Opponent";
  if (have) {
    np_draw_country_flag(theme, offer.country);
    char name[96];
    emoji_display(opponent, name, sizeof name);
    ImGui::TextUnformatted(name);
    char line[128];
    if (offer.handle[0]) {
      std::snprintf(line, sizeof line, "@%s", offer.handle);
      coloured(theme->text_muted, line);
    }
    if (offer.queue[0]) {
      std::snprintf(line, sizeof line, T("Queue: %s"), offer.queue);
      coloured(theme->text_muted, line);
    }
    // A negative latency means there is no estimate.
    if (offer.latency_ms < 0)
      std::snprintf(line, sizeof line, "%s", T("Estimated latency: unknown"));
    else
      std::snprintf(line, sizeof line, T("Estimated latency: ~%d ms"), int(offer.latency_ms));
    coloured(theme->text_muted, line);
  } else {
    ImGui::TextUnformatted(T("An opponent is ready."));
  }
  if (state == 3) {
    char waiting[128];
    std::snprintf(waiting, sizeof waiting, T("Waiting for %s to accept..."),
                  have && offer.opponent[0] ? offer.opponent : T("the other player"));
    coloured(theme->highlight, waiting);
    coloured(theme->text_muted, T("If they decline you go back to the front of the queue, not the back."));
  } else {
    if (have) {
      char left[64];
      std::snprintf(left, sizeof left, T("Auto-declines in %ds"), int(offer.seconds_left));
      coloured(np_countdown_colour(theme, offer.seconds_left), left);
    }
    // Answering does not close the popup here; it changes or closes when a later frame reads a new
    // automatch state.
    if (ImGui::Button(T("Accept"), ImVec2(140.0f, 34.0f)) && t->answer_offer) t->answer_offer(t->user_data, 1);
    ImGui::SameLine();
    if (ImGui::Button(T("Decline"), ImVec2(140.0f, 34.0f)) && t->answer_offer) t->answer_offer(t->user_data, 0);
    coloured(theme->text_muted, T("Declining or letting this lapse puts you on a short queue cooldown."));
  }
  ImGui::EndPopup();
}

}  // namespace

// Both popups are handled on each call. The offer does not depend on the picker being open, so a
// match can appear after the picker has closed.
void draw_netplay_automatch_modal(LauncherModel* model, const LauncherTheme* theme) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !theme) return;
  draw_queue_picker(model, theme, t);
  draw_match_found(model, theme, t);
}
