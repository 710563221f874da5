// Netplay errors, the network settings file, player names and sign-in.
#include "launcher/screens/fui_netplay_basics.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "imgui.h"
#include "launcher/screens/fui_netplay_ui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "platform/files.h"

// Turns the netplay client's error codes into text on screen, keeps the server and host addresses
// in a small key=value file, and runs the player name dialog and the Discord sign-in page. The
// client is reached through the table from np_table, whose entries are tested before they are
// called. Results land in the model's text fields and open flags, which the dialogs read when they
// draw. Load the settings before saving them: a save rewrites the whole file from the model and
// from the strings the load filled.
const char kNetworkSettingsPath[] = "saves/netplay/network settings";
// Set before the file is opened, so a missing file is not looked for again during the run.
bool network_settings_loaded = false;

using namespace npui;

namespace {

// Kept untranslated and passed through T at each use; both the client's late refusal and the
// checks in np_name_save show it.
const char kNameRefused[] = "That name can't be used. Please pick another one.";
// The ImGui time at which the sign-in page began to wait. Negative means not waiting, since 0 is a
// valid time.
double s_signin_waiting_since = -1.0;

// A client error code, compared exactly, and the English status that goes through T when it is
// shown.
struct ErrorRow {
  const char* code;
  const char* status;
};

// The codes after the relay step, in order.
const ErrorRow kStatusRows[] = {
    {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
    {"not_host", "Only the host can start the match."},
    {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy ferrox-net-server main."},
    {"connect_timeout_ice", "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
    {"connect_timeout_lan",
     "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
    {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
    {"transport_unavailable", "Online transport could not start. This build must include ICE/NAT traversal."},
    {"netplay_start_failed", "Netplay could not start. Check the log and retry."},
    {"disc_mismatch", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
    {"version_mismatch", "Game version does not match the lobby."},
    {"game_mismatch", "This lobby is for a different game."},
    {"peer_needs_mods",
     "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
    {"peer_not_ready", "Cannot start yet: a player has not selected their copy of the game."},
    {"local_not_ready", "Cannot start yet: select your copy of the game first."},
    {"peer_needs_files",
     "Cannot start yet: a player has not selected the files this lobby's mods need (a ROM of another game)."},
    {"need_mods", "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
    {"mod_offer_too_large", "Too many mods installed to announce to the lobby. Remove some and try again."},
};

void set_status(LauncherModel* model, const char* text) { put(model->np_status, text); }

// Tries the codes in a fixed order: those that reopen a dialog, the fixed messages, the relay
// texts, kStatusRows, then the cooldown. The first match ends the search. The table must not be
// null; np_ingest_last_error checks that.
void apply_error(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* t, const char* code) {
  void* user = t->user_data;
  if (std::strcmp(code, "name_rejected") == 0) {
    put(model->np_name_error, T(kNameRefused));
    // With the nickname emptied, np_effective_name stops offering the refused name to a player
    // without an account, and Cancel then leaves netplay. The open flag is set directly because
    // np_open_name_modal would wipe the error just written.
    model->nickname[0] = 0;
    model->np_name_modal_open = 1;
    model->np_name_prompted = 1;
    return;
  }
  if (std::strcmp(code, "lobby_name_rejected") == 0) {
    put(model->np_host_error, T("That lobby name can't be used. Please rename the lobby."));
    model->np_host_modal_open = 1;
    return;
  }
  if (std::strcmp(code, "password_invalid") == 0)
    return set_status(model, T("That password can't be used. Use a shorter one without control characters."));
  if (std::strcmp(code, "need_players") == 0) return set_status(model, T("Need two players before starting."));
  if (std::strcmp(code, "missing_endpoints") == 0)
    return set_status(model, T("Peer connection info missing — have guests rejoin, then retry Play."));
  // Without the relay_flag entry the flag counts as 0. A relay text, when there is one, wins over
  // a row of the table with the same code.
  const int32_t flag = t->relay_flag ? t->relay_flag(user, 0) : 0;
  if (const char* relay = launcher_model_relay_error_text(code, flag)) return set_status(model, relay);
  for (const ErrorRow& row : kStatusRows)
    if (std::strcmp(code, row.code) == 0) return set_status(model, T(row.status));
  // The client's own text says more than the code, so it is preferred; a null or empty one falls
  // back to the fixed line.
  if (std::strcmp(code, "cooldown") == 0) {
    const char* text = t->automatch_error ? t->automatch_error(user) : nullptr;
    if (!text || !text[0]) return set_status(model, T("Cooldown For Declining"));
    std::snprintf(model->np_status, sizeof model->np_status, T("Matchmaking: %s"), text);
    return;
  }
  // An unknown code is shown as it came, cut to the size of the status field.
  std::snprintf(model->np_status, sizeof model->np_status, T("Lobby error: %s"), code);
}

// A value as one line: cut at its first CR or LF.
std::string one_line(const char* value) {
  // Null becomes an empty string. The cut matters when saving: a line break inside a value would
  // start another line of the file, which the next load could take for a setting.
  std::string s = value ? value : "";
  const size_t cut = s.find_first_of("\r\n");
  if (cut != std::string::npos) s.resize(cut);
  return s;
}

// As the dialogs use it, state 1 is waiting for the browser, 2 is signed in and 3 adds a failure
// reason. A table without account_name counts as signed out.
bool signed_in(const FerroxLauncherCNetplayCallbacks* t) {
  return t && t->sign_in_state && t->account_name && t->sign_in_state(t->user_data) == 2;
}

// The name of the signed-in account, or null.
const char* account_name(const LauncherModel* model) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  // An empty account name also gives null, so np_effective_name falls back to the nickname.
  if (!signed_in(t)) return nullptr;
  const char* name = t->account_name(t->user_data);
  return name && name[0] ? name : nullptr;
}

void start_sign_in(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* t) {
  if (!t->sign_in) return;
  // Zero means the sign-in was started. On failure the client's reason is preferred, with a
  // general text when it has none.
  if (t->sign_in(t->user_data) != 0) {
    const char* why = t->sign_in_error ? t->sign_in_error(t->user_data) : nullptr;
    put(model->np_name_error, why && why[0] ? why : T("Could not start the sign-in."));
  } else {
    model->np_name_error[0] = 0;
  }
}

// Clears only the model's side. The ImGui popup is closed by the caller, and the flag must be down
// by then or the next frame would open the popup again.
void close_name_modal(LauncherModel* model) {
  model->np_name_modal_open = 0;
  model->np_name_error[0] = 0;
}

}  // namespace

// Asks the client about the name first, so a refused one changes nothing but the error text. After
// that a signed-in player renames the account, and anyone else the local nickname. False means the
// dialog should stay open.
bool np_name_save(LauncherModel* model) {
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  void* user = t ? t->user_data : nullptr;
  const char* entry = model->np_name_entry;
  if (t && t->name_rejected && t->name_rejected(user, entry) != 0) {
    put(model->np_name_error, T(kNameRefused));
    return false;
  }
  // The nickname and the lobby name are left alone here. If the client has no set_account_name,
  // the name goes straight to set_player_name.
  if (signed_in(t)) {
    if (t->set_account_name && t->set_account_name(user, entry) != 0) {
      put(model->np_name_error, T(kNameRefused));
      return false;
    }
    if (t->set_player_name) t->set_player_name(user, entry);
    close_name_modal(model);
    return true;
  }
  // Must be built before the nickname is overwritten, as it tells a default lobby name from a
  // typed one. With nickname "Fox", the lobby "Fox's Lobby" becomes "Wolf's Lobby" when the player
  // saves "Wolf", while "Friday Games" stays. An empty lobby name counts as default.
  char old_default[96];
  std::snprintf(old_default, sizeof old_default, "%s's Lobby", model->nickname);
  const bool typed_lobby = model->np_lobby_name[0] && std::strcmp(model->np_lobby_name, old_default) != 0;
  put(model->nickname, entry);
  if (!typed_lobby) std::snprintf(model->np_lobby_name, sizeof model->np_lobby_name, "%s's Lobby", np_effective_name(model));
  if (t && t->set_player_name) t->set_player_name(user, model->nickname);
  close_name_modal(model);
  return true;
}

// With a usable name the edit is dropped and the dialog closes. Without one the player is sent to
// the dashboard, and np_name_prompted returns to 0, undoing the mark apply_error sets.
void np_name_cancel(LauncherModel* model) {
  const char* effective = np_effective_name(model);
  if (effective[0]) {
    put(model->np_name_entry, effective);
    close_name_modal(model);
    return;
  }
  model->np_name_entry[0] = 0;
  model->np_name_error[0] = 0;
  model->np_name_modal_open = 0;
  model->np_name_prompted = 0;
  launcher_model_set_view(model, LAUNCHER_VIEW_DASHBOARD);
}

// The single gate to the client: null for a null model, while netplay is unavailable, or without a
// table. Callers must test the result.
const FerroxLauncherCNetplayCallbacks* np_table(const LauncherModel* model) {
  return model && model->netplay_available && model->netplay ? model->netplay : nullptr;
}

// Handles at most one pending code per call and clears it afterwards, so the same error does not
// reopen a dialog on the next call. Null or empty text means nothing is pending.
void np_ingest_last_error(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* table) {
  if (!model || !table || !table->last_error) return;
  const char* code = table->last_error(table->user_data);
  if (!code || !code[0]) return;
  const std::string kept(code);  // the client may reuse the text once cleared
  apply_error(model, table, kept.c_str());
  if (table->clear_error) table->clear_error(table->user_data);
}

namespace {

// A lobby_url read from the file that is longer than the model's field: the
// field holds its start for the screens, the client and the file get it whole.
std::string s_long_lobby_url;
// A lobby_url line too long to be read (without its line feed): never used,
// written back unchanged after the URL the model holds until the player saves
// one in Network Settings.
std::string s_refused_lobby_line;

}  // namespace

// Set by np_load_network_settings when it refuses an over-long lobby_url line; empty otherwise as
// far as the load is concerned.
std::string network_settings_note;

// Returns the long URL only while the field is full and still equals its start. If the field had 8
// bytes, "abcdefghij" would show as "abcdefg"; editing that to "abcdef" makes the field's own text
// count from then on.
const char* np_lobby_url_text(const LauncherModel* model) {
  if (!model) return "";
  const size_t field = sizeof model->np_lobby_url - 1;
  if (s_long_lobby_url.size() > field && std::strlen(model->np_lobby_url) == field &&
      s_long_lobby_url.compare(0, field, model->np_lobby_url) == 0)
    return s_long_lobby_url.c_str();
  return model->np_lobby_url;
}

// Writes all settings in one go. A value missing from the model is therefore lost from the file
// too, apart from the refused lobby_url line.
bool np_save_network_settings(LauncherModel* model) {
  if (!model) return false;
  platform_folder_create("saves");
  platform_folder_create("saves/netplay");
  const std::string url = one_line(np_lobby_url_text(model));
  // With no URL in the model, a refused line is written alone, without an empty lobby_url line
  // before it. With both, the model's URL comes first; the next load uses it and refuses the long
  // one again.
  std::string lobby_lines = url.empty() && !s_refused_lobby_line.empty() ? "" : "lobby_url=" + url + "\n";
  if (!s_refused_lobby_line.empty()) lobby_lines += s_refused_lobby_line + "\n";
  // The preferred address falls back to the current host address while none is set.
  const std::string text = lobby_lines + "preferred_ip=" +
                           one_line(model->np_preferred_ip[0] ? model->np_preferred_ip : model->np_host_address) +
                           "\npreferred_port=" + one_line(model->np_host_port) + "\n";
  // The failure path below reads errno, so no call that could change it may come between this
  // store and the strerror.
  if (platform_atomic_store_in_place(platform_atomic_file_store(kNetworkSettingsPath, text.data(), text.size()),
                                     kNetworkSettingsPath, "launcher")) {
    launcher_status_saved(model, kNetworkSettingsPath, model->np_status, sizeof model->np_status);
    return true;
  }
  // The settings stay in the model for this run; the next change writes them all again.
  launcher_status_not_saved(model, kNetworkSettingsPath, std::strerror(errno));
  safe_copy(model->np_status, sizeof model->np_status, model->status_text);  // the netplay pages' own status line
  return false;
}

// Call it before np_save_network_settings; a save made earlier still writes the refused line back.
void np_lobby_url_saved(void) { s_refused_lobby_line.clear(); }

// Runs once per process for a non-null model. Keys that are absent or have no value leave the
// model as it was, and unknown keys are ignored.
void np_load_network_settings(LauncherModel* model) {
  if (!model || network_settings_loaded) return;
  network_settings_loaded = true;
  s_refused_lobby_line.clear();
  FILE* f = platform_file_read_stream(kNetworkSettingsPath, 1);
  if (!f) return;
  // Holds 319 characters and the terminator. A line of 318 characters still fits with its line
  // feed; a read that fills the buffer without ending in a line feed counts as over-long.
  char line[320];
  while (std::fgets(line, sizeof line, f)) {
    // The rest of an over-long line is skipped, never read as a line of its own.
    const bool over_long = std::strlen(line) + 1 == sizeof line && line[sizeof line - 2] != '\n';
    std::string whole;
    if (over_long) {
      whole = line;
      // The line feed is consumed but not kept, because the save adds its own.
      for (int c = std::fgetc(f); c != EOF && c != '\n'; c = std::fgetc(f)) whole += char(c);
    }
    // Only lobby_url is refused as a whole. Another over-long line goes on with its first 319
    // characters.
    if (over_long && std::strncmp(line, "lobby_url=", 10) == 0) {
      // Only its start was read: a server address cut short is not used.
      network_settings_note = "The lobby server URL in \"saves/netplay/network settings\" is too long and was not used.";
      std::fputs("[launcher] netplay: the network settings file's lobby_url line is too long; not used\n", stderr);
      s_refused_lobby_line = whole;
      continue;
    }
    // Cutting the carriage return as well lets files with Windows line ends read the same.
    if (char* lf = std::strchr(line, '\n')) *lf = 0;
    if (char* cr = std::strchr(line, '\r')) *cr = 0;
    // Splits at the first equals sign, so a value may contain more of them: "lobby_url=x?a=b"
    // gives "x?a=b".
    char* eq = std::strchr(line, '=');
    if (!eq) continue;
    *eq = 0;
    const char* value = eq + 1;
    if (!value[0]) continue;
    if (std::strcmp(line, "lobby_url") == 0) {
      put(model->np_lobby_url, value);
      // The comparison includes equality because the field also needs its terminator: 8 characters
      // do not fit in 8 bytes. A short value empties the long one, so the last lobby_url line read
      // decides.
      s_long_lobby_url = std::strlen(value) >= sizeof model->np_lobby_url ? value : "";
    } else if (std::strcmp(line, "preferred_ip") == 0) {
      // One key fills both the address in use and the remembered preference, which the save looks
      // at first.
      put(model->np_host_address, value);
      put(model->np_preferred_ip, value);
    } else if (std::strcmp(line, "preferred_port") == 0) {
      put(model->np_host_port, value);
    }
  }
  std::fclose(f);
}

// The account name goes before the nickname. The result can be empty, which np_name_cancel takes
// as having no name yet.
const char* np_effective_name(const LauncherModel* model) {
  if (!model) return "";
  if (const char* account = account_name(model)) return account;
  return model->nickname;
}

// Only prepares the entry and raises the flag; draw_netplay_player_modal opens the popup when it
// next runs.
void np_open_name_modal(LauncherModel* model) {
  if (!model) return;
  put(model->np_name_entry, np_effective_name(model));
  model->np_name_error[0] = 0;
  model->np_name_modal_open = 1;
}

// Call it each frame, as the model's flag becomes an ImGui popup here. The sign-in part appears
// only when the client offers online play; the name field below it serves LAN players too.
void draw_netplay_player_modal(LauncherModel* model, const LauncherTheme* theme) {
  if (!model || !theme) return;
  // Also the popup's ID, so the open test, the opening and the begin call must all get this same
  // string.
  const char* kTitle = "Player Name";
  if (model->np_name_modal_open && !ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  modal_centre_next(ImGuiCond_Always);
  if (!ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  void* user = t ? t->user_data : nullptr;
  const char* label = T("Player name");
  if (t && t->sign_in_state && t->online_available && t->online_available(user) != 0) {
    const int32_t state = t->sign_in_state(user);
    if (state == 2) {
      coloured(theme->text_muted, T("Signed in as"));
      ImGui::SameLine(0.0f, 6.0f);
      const char* name = t->account_name ? t->account_name(user) : nullptr;
      char shown[128];
      emoji_display(name && name[0] ? name : T("Signed in"), shown, sizeof shown);
      coloured(theme->good, shown);
      const char* handle = t->account_handle ? t->account_handle(user) : nullptr;
      if (handle && handle[0]) {
        char at[128];
        std::snprintf(at, sizeof at, "@%s", handle);
        coloured(theme->text_muted, at);
      }
      // The dialog stays open after signing out, and the next frame draws whatever state the
      // client then reports.
      if (ImGui::Button(T("Sign out"), ImVec2(120.0f, 0.0f))) {
        if (t->sign_out) t->sign_out(user);
        model->np_name_error[0] = 0;
      }
      ImGui::Separator();
      label = T("Display name (other players see this)");
    } else if (state == 1) {
      coloured(theme->highlight, T("Waiting for Discord…"));
      wrapped(theme->text_muted,
                      T("Finish signing in on the page that opened in your browser, then come back here."), 360.0f);
    } else {
      wrapped(theme->text_muted,
                      T("Sign in with Discord so your name is yours across sessions. Online play requires sign-in; "
                        "LAN does not."),
                      360.0f);
      if (ImGui::Button(T("Sign in with Discord"), ImVec2(200.0f, 0.0f))) start_sign_in(model, t);
      if (state == 3) {
        const char* why = t->sign_in_error ? t->sign_in_error(user) : nullptr;
        if (why && why[0]) wrapped(theme->warn, why, 360.0f);
      }
    }
  }
  coloured(theme->text_muted, label);
  ImGui::SetNextItemWidth(320.0f);
  // With this flag the call returns true on Enter rather than on each edit, which is why edits are
  // detected separately below.
  const bool enter = ImGui::InputText("##player_name", model->np_name_entry, sizeof model->np_name_entry,
                                      ImGuiInputTextFlags_EnterReturnsTrue);
  // The first keystroke removes the old refusal, so it is not shown against a name it was not
  // about.
  if (ImGui::IsItemEdited()) {
    model->np_name_error[0] = 0;
  } else if (model->np_name_error[0]) {
    wrapped(theme->warn, model->np_name_error, 320.0f);
  }
  if (ImGui::Button(T("Cancel"), ImVec2(120.0f, 0.0f))) {
    np_name_cancel(model);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  // Read once into a local so that BeginDisabled and EndDisabled stay paired. Enter ignores the
  // disabled button, hence the second test of it below.
  const bool empty = model->np_name_entry[0] == 0;
  if (empty) ImGui::BeginDisabled();
  const bool save = ImGui::Button(T("Save"), ImVec2(120.0f, 0.0f));
  if (empty) ImGui::EndDisabled();
  // The open flag is tested because Cancel may have cleared it earlier in this frame. A refused
  // name keeps the popup open with its error.
  if ((save || enter) && !empty && model->np_name_modal_open && np_name_save(model)) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// Follows the client's sign-in state and moves to the lobby list by itself once it reaches 2;
// until then it offers the sign-in button or shows the wait.
void draw_netplay_sign_in_page(LauncherModel* model, const LauncherTheme* theme) {
  if (!model || !theme) return;
  const FerroxLauncherCNetplayCallbacks* t = np_table(model);
  void* user = t ? t->user_data : nullptr;
  int32_t state = 0;
  if (t) {
    // Pumped before the state is read, so a sign-in completed by this pump is acted on in the same
    // frame.
    if (t->pump) t->pump(user);
    state = t->sign_in_state ? t->sign_in_state(user) : 0;
    if (state == 2) {
      // The mode, the list request and the status are set before the view changes, and the return
      // keeps the rest of this page from being drawn.
      model->np_mode = 2;
      model->np_list_requested = 0;
      set_status(model, T("Connecting to lobby server…"));
      launcher_model_set_view(model, LAUNCHER_VIEW_NETPLAY);
      return;
    }
  }
  coloured(theme->highlight, T("SIGN IN"));
  wrapped(theme->text,
                  T("Signing in with Discord gives you a name that is yours across sessions and devices, on this "
                    "server and any other that uses it."),
                  640.0f);
  wrapped(theme->text_muted,
                  T("Online play on this server needs an account. LAN and Direct IP do not — go back and pick those "
                    "to play without signing in."),
                  640.0f);
  ImGui::Dummy(ImVec2(0.0f, 16.0f));
  if (state == 1) {
    const double now = ImGui::GetTime();
    // Only the first waiting frame stores the time; later frames measure from it.
    if (s_signin_waiting_since < 0.0) s_signin_waiting_since = now;
    coloured(theme->highlight, T("Waiting for Discord…"));
    wrapped(theme->text_muted,
                    T("Finish signing in on the page that opened in your browser. This screen will move on by itself."),
                    640.0f);
    // A wait begun at 40.0 shows the retry button from just after 50.0.
    if (now - s_signin_waiting_since > 10.0) {
      coloured(theme->text_muted, T("Still waiting. If the browser never opened, or you closed the page, start again:"));
      if (ImGui::Button(T("Retry Discord Sign In"), ImVec2(240.0f, 36.0f))) {
        // Starting the count again hides the button for another 10 seconds.
        s_signin_waiting_since = now;
        if (t && t->sign_in) t->sign_in(user);
      }
    }
  } else {
    // Any state other than waiting resets the clock, so a later attempt gets its full 10 seconds.
    s_signin_waiting_since = -1.0;
    // The button comes first in the condition so that it is drawn even without a client table; a
    // click then does nothing.
    if (ImGui::Button(T("Sign in with Discord"), ImVec2(240.0f, 40.0f)) && t && t->sign_in) t->sign_in(user);
    if (state == 3 && t) {
      const char* why = t->sign_in_error ? t->sign_in_error(user) : nullptr;
      if (why && why[0]) wrapped(theme->warn, why, 640.0f);
    }
  }
  ImGui::Dummy(ImVec2(0.0f, 20.0f));
  // Leaves a running sign-in alone, and the start of its wait is kept as well.
  if (ImGui::Button(T("Back"), ImVec2(120.0f, 34.0f))) launcher_model_set_view(model, LAUNCHER_VIEW_NETPLAY_MODE);
}
