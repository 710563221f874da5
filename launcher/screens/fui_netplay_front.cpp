// The netplay front door: the mode page, the lobby list with players online,
// the list footer, the header's name button and country flags.
#include <cstdio>
#include <cstring>

#include "imgui.h"
#include "launcher/screens/fui_netplay_ui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_moderation.h"
#include "launcher/screens/fui_netplay.h"
#include "launcher/screens/fui_netplay_records.h"
#include "platform/files.h"

using namespace npui;

namespace {

// Seconds of ImGui::GetTime when a saved sign-in was first seen being checked; 0 unset.
double quiet_signin_since = 0.0;

// Gives 0 when the table or callback is missing. Elsewhere in this file, 1 is handled as a saved
// sign-in being checked, 2 as signed in and 3 as failed with a possible reason.
int32_t sign_in_state(const FerroxLauncherCNetplayCallbacks* t) {
  return t && t->sign_in_state ? t->sign_in_state(t->user_data) : 0;
}

// Needs the sign-in callbacks as well as a nonzero answer from the client, so a table without
// sign-in counts as unavailable.
bool online_available(const FerroxLauncherCNetplayCallbacks* t) {
  return t && t->sign_in_state && t->sign_in && t->online_available && t->online_available(t->user_data) != 0;
}

bool connected(const FerroxLauncherCNetplayCallbacks* t) { return t && t->connected && t->connected(t->user_data); }

// The mode is set before the refresh so that the refresh runs in LAN mode. np_list_requested stops
// draw_netplay from asking again every frame.
void request_lan_list(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* t) {
  if (t->set_browse_mode) t->set_browse_mode(t->user_data, 1);
  if (t->refresh_lobbies) t->refresh_lobbies(t->user_data);
  model->np_list_requested = 1;
  model->np_status[0] = 0;
}

// The selection is an index into the client's list, so it is dropped when that list is about to
// change.
void refresh_list(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* t) {
  if (model->np_mode == 1)
    request_lan_list(model, t);
  else
    np_connect_and_list(model);
  model->np_selected_lobby = -1;
}

// np_join_selected takes only the model, so the row must be made the selection first. The old
// status is cleared so that a message from the join can stand alone.
void join_row(LauncherModel* model, int32_t index) {
  model->np_selected_lobby = index;
  model->np_status[0] = 0;
  np_join_selected(model);
}

// Rows are read from the client by index every frame and nothing is cached. The selection holds
// that same index, so an entry get_lobby declines leaves a gap in the numbering instead of
// shifting later rows.
void lobby_table(LauncherModel* model, const LauncherTheme* theme, const FerroxLauncherCNetplayCallbacks* t) {
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(14.0f, 3.0f));
  if (!ImGui::BeginTable("netplay_lobby_table", 5, ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY)) {
    // A false BeginTable must not be matched by EndTable, but the style pushed above still has to
    // be popped.
    ImGui::PopStyleVar();
    return;
  }
  ImGui::TableSetupColumn("Lobby", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn("Players", ImGuiTableColumnFlags_WidthFixed, 64.0f);
  ImGui::TableSetupColumn("Spectators", ImGuiTableColumnFlags_WidthFixed, 82.0f);
  ImGui::TableSetupColumn("Latency", ImGuiTableColumnFlags_WidthFixed, 64.0f);
  ImGui::TableSetupColumn("Join", ImGuiTableColumnFlags_WidthFixed, 80.0f);
  fui_imgui_table_headers_row();
  const int32_t count = t->lobby_count ? t->lobby_count(t->user_data) : 0;
  g_np_lobby_rows_shown = 0;
  if (count < 1 || !t->get_lobby) {
    ImGui::TableNextRow(0, 32.0f);
    ImGui::TableNextColumn();
    coloured(theme->text_muted, "No lobbies yet - host one.");
    // Steps through the other four columns so that the placeholder row is complete.
    for (int i = 0; i < 4; ++i) ImGui::TableNextColumn();
  }
  for (int32_t i = 0; t->get_lobby && i < count; ++i) {
    FerroxLauncherCNetplayLobby lobby;
    std::memset(&lobby, 0, sizeof lobby);
    if (!t->get_lobby(t->user_data, i, &lobby)) continue;
    ++g_np_lobby_rows_shown;
    lobby.id[sizeof lobby.id - 1] = 0;
    lobby.name[sizeof lobby.name - 1] = 0;
    lobby.country[sizeof lobby.country - 1] = 0;
    // All rows use the same widget names; the index keeps their IDs apart.
    ImGui::PushID(i);
    ImGui::TableNextRow(0, 32.0f);
    ImGui::TableNextColumn();
    // The selectable is drawn first across the whole row, then the cursor returns to this spot so
    // the flag and name are drawn over it, 4 pixels lower.
    const ImVec2 start = ImGui::GetCursorPos();
    if (fui_imgui_selectable_under("##lobby_row", model->np_selected_lobby == i, ImVec2(0.0f, 32.0f - 6.0f),
                                   ImGuiSelectableFlags_SpanAllColumns)) {
      model->np_selected_lobby = i;
      model->np_status[0] = 0;
      // The first click has already selected the row, so a double click joins the lobby under the
      // mouse.
      if (ImGui::IsMouseDoubleClicked(0)) np_join_selected(model);
    }
    ImGui::SetCursorPos(ImVec2(start.x, start.y + 4.0f));
    np_draw_country_flag(theme, lobby.country);
    // Kind and lock combine into one of four endings; kind 1 with a lock gives "  [DUD-Izur]
    // [locked]", and any other kind without one gives nothing.
    const char* suffix = lobby.kind == 1 ? (lobby.locked ? "  [DUD-Izur] [locked]" : "  [DUD-Izur]")
                                         : (lobby.locked ? "  [locked]" : "");
    ImGui::Text("%s%s", lobby.name[0] ? lobby.name : "Unnamed lobby", suffix);
    ImGui::TableNextColumn();
    ImGui::Text("%d/%d", int(lobby.players), int(lobby.max_players));
    ImGui::TableNextColumn();
    // Both the permission and a limit above zero are needed; otherwise the cell says "No" instead
    // of a count such as 0/0.
    if (lobby.spectators_allowed && lobby.max_spectators > 0)
      ImGui::Text("%d/%d", int(lobby.spectators), int(lobby.max_spectators));
    else
      coloured(theme->text_muted, "No");
    ImGui::TableNextColumn();
    // A negative latency means there is no figure to show. An estimate is muted and marked, as in
    // "~45 ms", while a measured one reads "45 ms".
    if (lobby.latency_ms < 0) {
      coloured(theme->text_muted, "—");
    } else if (lobby.latency_estimated) {
      char text[32];
      std::snprintf(text, sizeof text, "~%d ms", int(lobby.latency_ms));
      coloured(theme->text_muted, text);
    } else {
      ImGui::Text("%d ms", int(lobby.latency_ms));
    }
    ImGui::TableNextColumn();
    const bool fit = launcher_model_netplay_disc_ok(model);
    // Centres the 64 pixel button in the cell: with 80 pixels available it moves right by 8.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (ImGui::GetContentRegionAvail().x - 64.0f) * 0.5f);
    if (!fit) ImGui::BeginDisabled();
    const bool pressed = button_fit("Join", ImVec2(64.0f, 24.0f));
    if (!fit) ImGui::EndDisabled();
    if (pressed) {
      if (fit) {
        join_row(model, i);
      } else {
        std::snprintf(model->np_status, sizeof model->np_status, "%s",
                      model->disc_note && model->disc_note[0] ? model->disc_note
                                                              : "Mount the supported .cue dump before joining.");
      }
    }
    ImGui::PopID();
  }
  ImGui::EndTable();
  ImGui::PopStyleVar();
}

// Calls online_count and get_online_player unchecked; draw_netplay comes here only when both are
// present. The number beside the title is the client's count, so it can exceed the rows drawn when
// players are blocked or can't be read.
void players_online(LauncherModel* model, const LauncherTheme* theme, const FerroxLauncherCNetplayCallbacks* t) {
  coloured(theme->highlight, "PLAYERS ONLINE");
  const int32_t count = t->online_count(t->user_data);
  g_np_online_rows_shown = 0;
  ImGui::SameLine();
  char n[16];
  std::snprintf(n, sizeof n, "%d", int(count > 0 ? count : 0));
  coloured(theme->text_muted, n);
  tip("Players on the lobby server for this game.");
  if (count < 1) {
    coloured(theme->text_muted, "Nobody else is online for this game.");
    return;
  }
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8.0f, 3.0f));
  if (ImGui::BeginTable("netplay_online_table", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY)) {
    ImGui::TableSetupColumn("Player", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Where", ImGuiTableColumnFlags_WidthFixed, 72.0f);
    for (int32_t i = 0; i < count; ++i) {
      FerroxLauncherCNetplayPlayer p;
      std::memset(&p, 0, sizeof p);
      if (!t->get_online_player(t->user_data, i, &p)) continue;
      p.name[sizeof p.name - 1] = 0;
      p.account_id[sizeof p.account_id - 1] = 0;
      p.country[sizeof p.country - 1] = 0;
      p.lobby_name[sizeof p.lobby_name - 1] = 0;
      // Blocked players are left out altogether, while ignored ones stay listed with a tag. The
      // player's own entry is exempt from both checks.
      if (!p.is_self && ferrox_moderation_is_blocked(p.account_id)) continue;
      ++g_np_online_rows_shown;
      ImGui::PushID(i);
      ImGui::TableNextRow(0, 26.0f);
      ImGui::TableNextColumn();
      np_draw_country_flag(theme, p.country);
      char shown[96];
      emoji_display(p.name[0] ? p.name : "Player", shown, sizeof shown);
      if (p.is_self) {
        coloured(theme->highlight, shown);
        ImGui::SameLine();
        coloured(theme->text_muted, "(you)");
      } else {
        ImGui::TextUnformatted(shown);
        // There is no chat message behind this row, so the message id is null.
        np_player_menu(model, theme, p.account_id, p.name, nullptr);
        if (ferrox_moderation_is_ignored(p.account_id)) {
          ImGui::SameLine();
          coloured(theme->text_muted, "(ignored)");
        }
      }
      ImGui::TableNextColumn();
      if (p.in_lobby) {
        coloured(p.hosting ? theme->good : theme->text, p.hosting ? "Hosting" : "In lobby");
        if (p.lobby_name[0]) tip(p.lobby_name);
      } else {
        coloured(theme->text_muted, "Browsing");
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

}  // namespace

// With fewer than two choices there is nothing to pick and no combo is drawn. choice refers
// straight into the settings, so a selection takes effect in the model at once.
void npui::display_combo(LauncherModel* model) {
  if (model->netplay_view_choice_count < 2) return;
  int32_t& choice = model->settings.netplay_view;
  // The stored index may not fit the current number of choices, and it is used as an array index
  // just below, so it falls back to 0 first.
  if (choice < 0 || choice >= model->netplay_view_choice_count) choice = 0;
  ImGui::SetNextItemWidth(200.0f);
  if (ImGui::BeginCombo("Your display##netplay_view", model->netplay_view_choices[choice])) {
    for (int32_t i = 0; i < model->netplay_view_choice_count; ++i) {
      // Two choices may have the same text, so the index is what separates their IDs.
      ImGui::PushID(i);
      if (ImGui::Selectable(model->netplay_view_choices[i], i == choice)) choice = i;
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  tip("Only changes your view. Other players can use a different size.");
  ImGui::Spacing();
}

// Row counts from the last time each list was drawn. They are reset inside the drawing code, so
// they keep their old value while the list is off screen.
int32_t g_np_lobby_rows_shown = 0;
int32_t g_np_online_rows_shown = 0;

// Decides whether the online card can be clicked, its body text and an optional line below. It is
// not a pure query: it starts and resets the quiet_signin_since timer, with now given in seconds.
NpOnlineCard np_online_card(const LauncherModel* model, double now) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  NpOnlineCard card{false, T("Online play is not available in this build."), nullptr};
  const bool available = online_available(t);
  const int32_t state = sign_in_state(t);
  const bool exists = t && t->connect != nullptr;
  const char* find = T("Find players on the lobby server. Sign in with Discord so your name is yours across sessions.");
  if (state == 1 && available) {
    // Zero marks the timer as unset, so a check that begins at time 0 is stored as 1e-9.
    if (quiet_signin_since == 0.0) quiet_signin_since = now > 0.0 ? now : 1e-9;
    if (!exists) return card;
    // For the first five seconds the card stays disabled. A check first seen at 10.0 is still
    // waiting at 15.0; after that the card opens, and a click leads to the sign-in page because
    // the state is not yet 2.
    if (now - quiet_signin_since <= 5.0) {
      card.body = card.line = T("Checking your saved sign-in…");
    } else {
      card.enabled = true;
      card.body = find;
      card.line = T("Still checking your saved sign-in. Online play requires sign-in.");
    }
    return card;
  }
  // Leaving the checking state resets the timer, so a later check gets its own five seconds.
  quiet_signin_since = 0.0;
  if (exists) {
    card.enabled = true;
    // The card can be clicked even when sign-in is unavailable; only the text changes.
    card.body = available ? find : T("Online play requires Discord sign-in. Sign-in is currently unavailable.");
  }
  return card;
}

// An invisible button takes the input and the card is painted over its area through the draw list.
// Being disabled is the caller's business, through BeginDisabled around the call.
bool np_mode_card(const LauncherTheme* theme, const char* id, const char* title, const char* body, float width,
                  bool online) {
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton(id, ImVec2(width, 150.0f));
  const bool hovered = ImGui::IsItemHovered();
  const bool focused = ImGui::IsItemFocused();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 end(pos.x + width, pos.y + 150.0f);
  dl->AddRectFilled(pos, end, ImGui::ColorConvertFloat4ToU32(fui_col(hovered || focused ? theme->panel_raised : theme->panel)),
                    10.0f);
  const LauncherThemeColor& outline = hovered ? (online ? theme->highlight : theme->focus) : theme->border;
  dl->AddRect(pos, end, ImGui::ColorConvertFloat4ToU32(fui_col(outline)), 10.0f, 0, hovered ? 2.0f : 1.0f);
  dl->AddText(ImVec2(pos.x + 20.0f, pos.y + 18.0f),
              ImGui::ColorConvertFloat4ToU32(fui_col(online ? theme->highlight : theme->text)), title);
  // The text starts 20 pixels in and wraps at width - 48, which leaves 28 pixels free on the
  // right.
  dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(pos.x + 20.0f, pos.y + 50.0f),
              ImGui::ColorConvertFloat4ToU32(fui_col(theme->text_muted)), body, nullptr, width - 48.0f);
  // Draw list calls do not move the layout, so the cursor is set 14 pixels below the card by hand.
  ImGui::SetCursorScreenPos(ImVec2(pos.x, end.y + 14.0f));
  return clicked;
}

// Accepts exactly two ASCII letters in either case and draws nothing for other codes. After a flag
// the cursor stays on the same line, so the caller's name follows it.
void np_draw_country_flag(const LauncherTheme* theme, const char* code) {
  if (!code) return;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(code[0]) || !letter(code[1]) || code[2]) return;
  // Clearing bit 0x20 makes an ASCII letter upper case: 'd' (0x64) becomes 'D' (0x44). This holds
  // only because both characters were checked to be letters.
  const char a = char(code[0] & ~0x20), b = char(code[1] & ~0x20);
  const char* backend = ferrox_emoji_backend_name();
  // The letters are shown as "[DE]" when neither source can draw the flag: the emoji backend is
  // absent or is "directwrite", and ferrox_emoji_flags_has does not have the pair.
  if (!(ferrox_emoji_backend_available() && std::strcmp(backend, "directwrite") != 0) &&
      !ferrox_emoji_flags_has(a, b)) {
    char text[8];
    std::snprintf(text, sizeof text, "[%c%c]", a, b);
    coloured(theme->text_muted, text);
  } else {
    // Regional indicators U+1F1E6 + letter: F0 9F 87 A6+.
    char symbols[9] = {'\xF0', '\x9F', '\x87', char(0xA6 + (a - 'A')), '\xF0', '\x9F', '\x87', char(0xA6 + (b - 'A')), 0};
    char shown[64];
    emoji_display(symbols, shown, sizeof shown);
    ImGui::TextUnformatted(shown);
  }
  if (fui_imgui_begin_item_tip()) {
    ImGui::Text("%c%c", a, b);
    ImGui::EndTooltip();
  }
  ImGui::SameLine(0.0f, 6.0f);
}

// Both cards are placed from the saved row position, and the sign-in line sits 190 pixels below
// it. Choosing a card sets the mode and view; the list itself is requested later by draw_netplay.
void draw_netplay_mode_page(LauncherModel* model, const LauncherTheme* theme) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !theme) return;
  display_combo(model);
  if (t->pump) t->pump(t->user_data);
  coloured(theme->highlight, T("NETPLAY"));
  const float avail = ImGui::GetContentRegionAvail().x;
  wrapped(theme->text_muted, T("How do you want to play? You can change this any time by coming back here."),
          avail < 760.0f ? avail : 760.0f);
  ImGui::Dummy(ImVec2(0.0f, 18.0f));

  // Narrow pages split the width: 800 gives cards of 385, and two of them with the 24 pixel gap
  // take 794.
  const float card_w = avail > 900.0f ? 420.0f : (avail - 30.0f) / 2.0f;
  const ImVec2 row = ImGui::GetCursorPos();
  if (np_mode_card(theme, "lan", T("LAN / Direct IP"),
                   T("Play with someone on your network, or connect straight to an address they give you. No "
                     "account, no lobby server."),
                   card_w, false)) {
    // Clearing the request flag makes draw_netplay ask for a fresh list in the new mode.
    model->np_list_requested = 0;
    model->np_status[0] = 0;
    model->np_mode = 1;
    launcher_model_set_view(model, LAUNCHER_VIEW_NETPLAY);
  }

  const NpOnlineCard card = np_online_card(model, ImGui::GetTime());
  const bool available = online_available(t);
  const int32_t state = sign_in_state(t);
  const bool enabled = card.enabled;
  const char* body = card.body;
  const char* line = card.line;
  ImGui::SetCursorPos(ImVec2(row.x + card_w + 24.0f, row.y));
  if (!enabled) ImGui::BeginDisabled();
  const bool online_clicked = np_mode_card(theme, "online", T("Online Netplay"), body, card_w, true);
  if (!enabled) ImGui::EndDisabled();
  if (online_clicked && enabled) {
    // Only a signed-in player goes straight to the list. All other states lead to the sign-in
    // page, with the mode left unchanged.
    if (state == 2) {
      model->np_mode = 2;
      model->np_list_requested = 0;
      std::snprintf(model->np_status, sizeof model->np_status, "%s", T("Connecting to lobby server…"));
      launcher_model_set_view(model, LAUNCHER_VIEW_NETPLAY);
    } else {
      launcher_model_set_view(model, LAUNCHER_VIEW_NETPLAY_SIGN_IN);
    }
  }

  ImGui::SetCursorPos(ImVec2(row.x, row.y + 190.0f));
  // The card's own line comes first, so the account or the failure reason appears only when there
  // is none.
  if (line) {
    coloured(theme->text_muted, line);
  } else if (state == 2 && available) {
    coloured(theme->text_muted, T("Signed in as"));
    ImGui::SameLine(0.0f, 6.0f);
    const char* name = t->account_name ? t->account_name(t->user_data) : nullptr;
    char shown[128];
    emoji_display(name ? name : "", shown, sizeof shown);
    coloured(theme->good, shown);
  } else if (state == 3 && available) {
    const char* why = t->sign_in_error ? t->sign_in_error(t->user_data) : nullptr;
    const bool has = why && why[0];
    char text[512];
    // The translated text must keep both %s. A reason gives "Not signed in — reason"; without one
    // both parts are empty.
    std::snprintf(text, sizeof text, T("Not signed in%s%s"), has ? " — " : "", has ? why : "");
    wrapped(theme->warn, text, 760.0f);
  }
}

// Runs one frame of the list page: sign-in guard, one-time settings, name prompt, list request,
// client update, then layout. The early steps change the model and client state that the later
// ones draw.
void draw_netplay(LauncherModel* model, const LauncherTheme* theme) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !theme) return;
  void* user = t->user_data;
  // Signing out while on the online list lands here too, since the state is checked every frame.
  if (model->np_mode == 2 && sign_in_state(t) != 2) {
    launcher_model_set_view(model, LAUNCHER_VIEW_NETPLAY_SIGN_IN);
    return;
  }
  display_combo(model);
  if (!network_settings_loaded) {
    // Checked before loading, so that a URL is handed to the client only when a settings file was
    // there. np_lobby_url_text is used because the file's URL may be longer than the model field.
    const bool had_file = platform_file_exists(kNetworkSettingsPath);
    np_load_network_settings(model);
    if (had_file && model->np_lobby_url[0] && t->set_lobby_url) t->set_lobby_url(user, np_lobby_url_text(model));
    if (t->list_shown) t->list_shown(user, 1);
    if (t->list_shown_2) t->list_shown_2(user, 1);
    np_refresh_host_ip(model);
  }
  // np_name_prompted limits this to one automatic prompt, so closing the dialog without a name
  // does not bring it back on the next frame.
  if (!np_effective_name(model)[0] && !model->np_name_modal_open && !model->np_name_prompted) {
    model->np_name_prompted = 1;
    model->np_name_entry[0] = 0;
    model->np_name_error[0] = 0;
    model->np_name_modal_open = 1;
  }
  if (!model->np_list_requested) {
    if (model->np_mode == 1)
      request_lan_list(model, t);
    else
      np_connect_and_list(model);
    model->np_selected_lobby = -1;
  }
  // The note waits until the status line is free and is then shown once. Clearing it stops it from
  // returning after the status is emptied.
  if (!network_settings_note.empty() && !model->np_status[0]) {
    put(model->np_status, network_settings_note.c_str());
    network_settings_note.clear();
  }
  // The client is pumped before its error, launch and connection state are read, so this frame
  // works with the result.
  if (t->pump) t->pump(user);
  np_ingest_last_error(model, t);
  if (t->launch_pending && t->launch_pending(user)) np_try_launch(model);

  const bool is_connected = connected(t);
  const bool is_connecting = t->connecting && t->connecting(user);
  // A status that starts with "Connecting" is treated as progress: it is removed once connected,
  // and replaced by a failure once the client has stopped trying. Other messages are left alone.
  if (std::strncmp(model->np_status, "Connecting", 10) == 0) {
    if (is_connected)
      model->np_status[0] = 0;
    else if (!is_connecting && model->np_list_requested)
      std::snprintf(model->np_status, sizeof model->np_status, "%s", "Could not reach lobby server.");
  }

  const bool online = model->np_mode != 1;
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // The players column takes 300 pixels and a gap of 20, so at the minimum width of 880 the lobby
  // table keeps 560.
  const bool side = online && t->online_count && t->get_online_player && avail.x >= 880.0f;
  const bool chat = online && t->send_server_chat && t->server_chat_count && t->get_server_chat && is_connected;
  float gap = ImGui::GetStyle().ItemSpacing.y * 2.0f;
  if (gap < 10.0f) gap = 10.0f;
  const float table_w = side ? avail.x - 300.0f - 20.0f : avail.x;
  // 230 is the height of the box in np_server_chat_panel and must match it. With 700 available and
  // a gap of 16 the table gets 452. At 430 or less with chat, 0 makes the child fill the remaining
  // height and chat follows below.
  const float table_h = chat && avail.y > 430.0f ? avail.y - (230.0f + gap + 2.0f) : (chat ? 0.0f : avail.y);
  const ImVec2 top = ImGui::GetCursorPos();
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  if (fui_imgui_begin_child("netplay_lobbies", ImVec2(table_w, table_h), false)) {
    coloured(theme->highlight, "LOBBIES");
    if (model->np_status[0]) coloured(theme->warn, model->np_status);
    ImGui::Spacing();
    np_push_blocks(model);
    // Sent every frame, so the client's mode follows the page even if it was changed elsewhere.
    if (t->set_browse_mode) t->set_browse_mode(user, online ? 2 : 1);
    lobby_table(model, theme, t);
  }
  ImGui::EndChild();
  if (side) {
    ImGui::SetCursorPos(ImVec2(top.x + table_w + 20.0f, top.y));
    if (fui_imgui_begin_child("netplay_online", ImVec2(300.0f, table_h), false)) players_online(model, theme, t);
    ImGui::EndChild();
  }
  ImGui::PopStyleColor();
  if (chat) {
    if (side) ImGui::SetCursorPosX(top.x);
    np_server_chat_panel(model, theme);
  }
}

// Writes at most 80 bytes even into a larger buffer. While queued it shows minutes and seconds, so
// 125 seconds reads 2:05; a negative time counts as 0.
void np_automatch_label(const LauncherModel* model, char* out, size_t capacity) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  const int32_t state = t && t->automatch_state ? t->automatch_state(t->user_data) : 0;
  char label[96];
  if (state == 1) {
    const int32_t seconds = t->queue_seconds ? t->queue_seconds(t->user_data) : 0;
    const int32_t s = seconds > 0 ? seconds : 0;
    std::snprintf(label, sizeof label, "⚡ %s %d:%02d", T("Queued"), int(s / 60), int(s % 60));
  } else {
    std::snprintf(label, sizeof label, "⚡ %s", T("Automatch"));
  }
  emoji_display(label, out, capacity < 80 ? capacity : 80);
}

// The checks run from missing support to server refusal to queue state, so the first obstacle is
// the one explained. The text is untranslated; the footer passes it through T.
const char* np_automatch_tooltip(const LauncherModel* model) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !t->automatch_available) return "This build has no automatch support yet";
  if (!t->automatch_available(t->user_data)) return "This lobby server does not offer automatch";
  const int32_t state = t->automatch_state ? t->automatch_state(t->user_data) : 0;
  if (state == 2 || state == 3) return "Answer the match offer to continue";
  if (state == 1) {
    const int32_t waiting = t->queue_waiting ? t->queue_waiting(t->user_data) : 0;
    return waiting > 0 ? "Others are waiting in this queue - click to leave" : "Nobody else is waiting yet - click to leave";
  }
  return "Queue for a match against anyone else waiting";
}

namespace {

// States 2 and 3 are a pending match offer, which has to be answered first. State 1 stays enabled
// because the same button leaves the queue.
bool automatch_enabled(const FerroxLauncherCNetplayCallbacks* t) {
  if (!t->automatch_available || !t->automatch_available(t->user_data)) return false;
  const int32_t state = t->automatch_state ? t->automatch_state(t->user_data) : 0;
  return state != 2 && state != 3;
}

// A click leaves the queue when already queued. Otherwise more than one queue opens the choice
// dialog, and with one or no known count the player is queued directly.
void automatch_click(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* t) {
  const int32_t state = t->automatch_state ? t->automatch_state(t->user_data) : 0;
  if (state == 1) {
    if (t->leave_queue) t->leave_queue(t->user_data);
  } else if (t->queue_count && t->queue_count(t->user_data) > 1) {
    model->np_automatch_open = 1;
  } else {
    np_automatch_queue(model, "");
  }
}

// Refills the field from the client each time the dialog is opened, which discards an edit left
// from before. A URL longer than the field is cut to fit.
void network_settings_click(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* t) {
  const char* url = t->lobby_url ? t->lobby_url(t->user_data) : nullptr;
  std::snprintf(model->np_lobby_url, sizeof model->np_lobby_url, "%s", url ? url : "");
  model->np_network_settings_open = 1;
}

}  // namespace

// Below 708 pixels the buttons collapse into one menu with the same actions. At exactly 708 the
// right button starts at 518 and Refresh ends at 500, so the row still fits with 18 pixels between
// them.
void draw_netplay_list_footer(LauncherModel* model, const LauncherTheme* theme) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  if (!t || !theme) return;
  const bool lan = model->np_mode == 1;
  char automatch[80];
  np_automatch_label(model, automatch, sizeof automatch);
  const bool am_enabled = automatch_enabled(t);
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 start = ImGui::GetCursorPos();
  if (width < 708.0f) {
    if (ImGui::Button(T("Actions##np_footer"), ImVec2(160.0f, 46.0f))) ImGui::OpenPopup("##netplay_footer_menu");
    if (ImGui::BeginPopup("##netplay_footer_menu")) {
      if (fui_imgui_begin_child("##np_footer_scroll", ImVec2(220.0f, 168.0f), false)) {
        if (ImGui::Selectable(T("Host Lobby"))) np_host_lobby_action(model);
        if (ImGui::Selectable(T("Network Settings"))) network_settings_click(model, t);
        if (ImGui::Selectable(T("Refresh"))) refresh_list(model, t);
        tip(T("Reload server lobbies and rescan LAN/Direct IP"));
        if (lan) {
          if (ImGui::Selectable(T("Join Direct"))) model->np_join_direct_open = 1;
        } else {
          if (ImGui::Selectable(automatch, false, am_enabled ? 0 : ImGuiSelectableFlags_Disabled))
            automatch_click(model, t);
          // A disabled item normally reports no hover; the flag lets the tooltip explain why
          // automatch can't be used.
          if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
            ImGui::BeginTooltip();
            ImGui::TextUnformatted(T(np_automatch_tooltip(model)));
            ImGui::EndTooltip();
          }
        }
      }
      ImGui::EndChild();
      ImGui::EndPopup();
    }
    return;
  }
  if (neon_cta("np_host", T("Host Lobby"), ImVec2(190.0f, 46.0f), true, false)) np_host_lobby_action(model);
  ImGui::SetCursorPos(ImVec2(start.x + 200.0f, start.y));
  if (ImGui::Button(T("Network Settings"), ImVec2(170.0f, 46.0f))) network_settings_click(model, t);
  ImGui::SetCursorPos(ImVec2(start.x + 380.0f, start.y));
  if (ImGui::Button(T("Refresh"), ImVec2(120.0f, 46.0f))) refresh_list(model, t);
  tip(T("Reload server lobbies and rescan LAN/Direct IP"));
  ImGui::SetCursorPos(ImVec2(start.x + width - 190.0f, start.y));
  if (lan) {
    if (ImGui::Button(T("Join Direct"), ImVec2(190.0f, 46.0f))) model->np_join_direct_open = 1;
    // LAN mode has no queue, so the waiting count below is skipped.
    return;
  }
  if (neon_cta("np_automatch", automatch, ImVec2(190.0f, 46.0f), am_enabled, false)) automatch_click(model, t);
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(T(np_automatch_tooltip(model)));
    ImGui::EndTooltip();
  }
  const int32_t state = t->automatch_state ? t->automatch_state(t->user_data) : 0;
  if (state == 1) {
    char waiting[32];
    std::snprintf(waiting, sizeof waiting, T("%d waiting"), int(t->queue_waiting ? t->queue_waiting(t->user_data) : 0));
    const float w = ImGui::CalcTextSize(waiting).x;
    // Centres the text under the 190 pixel button, whose middle is 95 from the right edge. With a
    // width of 1000 and text of 60 it starts at 875 and is centred on 905.
    ImGui::SetCursorPos(ImVec2(start.x + width - 95.0f - w * 0.5f, start.y + 46.0f));
    coloured(theme->text_muted, waiting);
  }
}

void draw_netplay_name_button(LauncherModel* model, const LauncherTheme* theme) {
  if (!np_table(model) || !theme) return;
  const char* name = np_effective_name(model);
  char shown[96];
  emoji_display(name[0] ? name : T("Set player name"), shown, sizeof shown);
  char label[128];
  // The part after ## is not shown but sets this button apart from another with the same text. The
  // name still counts towards the ID, so the ID changes when the name does.
  std::snprintf(label, sizeof label, "%s##np_name_button", shown);
  if (ImGui::Button(label, ImVec2(170.0f, 34.0f))) np_open_name_modal(model);
}
