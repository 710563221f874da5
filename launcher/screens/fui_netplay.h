// The netplay pages and the pieces of them the window frame draws: the mode
// page (view 8), the lobby list (view 3) with its footer, the header's name
// button, and the calls into joining, hosting, chat and the match start.
// Each returns at once while netplay is not available.
#pragma once

#include <string>
#include <vector>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/screens/fui_netplay_basics.h"
#include "launcher/screens/fui_netplay_records.h"

void draw_netplay_mode_page(LauncherModel* model, const LauncherTheme* theme);
void draw_netplay(LauncherModel* model, const LauncherTheme* theme);
// The list footer of view 3, 46 high, across width.
void draw_netplay_list_footer(LauncherModel* model, const LauncherTheme* theme);
// The header's 170 x 34 player-name button (views 3 and 8).
void draw_netplay_name_button(LauncherModel* model, const LauncherTheme* theme);
// The online card's state on the mode page at now (seconds of
// ImGui::GetTime): a saved sign-in still being checked keeps it disabled
// for 5 seconds.
struct NpOnlineCard {
  bool enabled;
  const char* body;
  const char* line;  // the line under the cards, null for none of these
};
NpOnlineCard np_online_card(const LauncherModel* model, double now);
// The lobby rows and online players the tables drew in their last frame.
extern int32_t g_np_lobby_rows_shown;
extern int32_t g_np_online_rows_shown;
// A mode card width x 150: true when clicked.
bool np_mode_card(const LauncherTheme* theme, const char* id, const char* title, const char* body, float width,
                  bool online);
// The host's flag before a name: two letters A-Z (either case), else nothing.
void np_draw_country_flag(const LauncherTheme* theme, const char* code);
// The label of the footer's automatch item into out (80 bytes).
void np_automatch_label(const LauncherModel* model, char* out, size_t capacity);
// The automatch item's tooltip: the first rule that applies.
const char* np_automatch_tooltip(const LauncherModel* model);

// Joining and network settings.
void np_refresh_host_ip(LauncherModel* model);
void np_connect_and_list(LauncherModel* model);
void np_join_selected(LauncherModel* model);
// A "Join Direct" port: digits only, 1 to 65535.
bool np_direct_port_valid(const char* port);
void draw_netplay_network_settings_modal(LauncherModel* model, const LauncherTheme* theme);
void draw_netplay_join_lobby_modal(LauncherModel* model, const LauncherTheme* theme);
// The dialogs' join buttons: true when joined (the dialog closes), else the status says why.
bool np_join_lobby_submit(LauncherModel* model);
bool np_join_direct_submit(LauncherModel* model);
void draw_netplay_join_direct_modal(LauncherModel* model, const LauncherTheme* theme);
struct LobbySnapshot;
// The agreed match, started when the client has one pending: the record
// copied into the settings and the run ended with play.
void np_try_launch(LauncherModel* model);
// The room's footer (view 7): leave, settings, mods and PLAY or the guest's state.
void draw_lobby_footer(LauncherModel* model, const LauncherTheme* theme);
// The ROOM block of "Lobby Settings".
void draw_lobby_room_panel(LauncherModel* model, const LauncherTheme* theme, const FerroxLauncherCNetplayCallbacks* table);
// A read-only field the player can select and copy.
void np_copyable_readonly_input(const char* id, char* text, size_t capacity, const LauncherTheme* theme);
// Why PLAY is disabled (the first reason that applies), null when it is enabled.
const char* np_play_blocked(const LobbySnapshot& snap);
// The automatic input delay for the worst latency, and the prediction for a delay.
int32_t np_auto_input_delay(int32_t worst_latency_ms, bool rollback);
int32_t np_auto_prediction(int32_t delay);
// PLAY pressed: the match settings pushed and the match started.
void np_start_match(LauncherModel* model);
// Hosting and automatch.
void np_host_lobby_action(LauncherModel* model);
// The "Host Lobby" dialog's line under its buttons; cleared while it is not shown.
extern char host_create_status[160];
// "Create Lobby" is enabled: a port of 1-65535, a real address, fit media.
bool np_host_can_create(const LauncherModel* model);
// "Create Lobby" pressed: true when the lobby was created (the dialog closes).
bool np_host_create(LauncherModel* model);
// The room sizes: L for this room (LAN flag np_host_from_lan) and O for online rooms.
int32_t np_host_room_limit(const LauncherModel* model);
// Picks n players: stored, and handed to the client with its rollback answer.
void np_host_pick_players(LauncherModel* model, int32_t n);
void draw_netplay_host_modal(LauncherModel* model, const LauncherTheme* theme);
void np_automatch_queue(LauncherModel* model, const char* queue_id);
void draw_netplay_automatch_modal(LauncherModel* model, const LauncherTheme* theme);
// The offer's countdown: the second accent while more than 5 s remain, else the warning colour.
const LauncherThemeColor& np_countdown_colour(const LauncherTheme* theme, int32_t seconds_left);
// ---- The lobby room (view 7)

struct LobbySnapshot {
  FerroxLauncherCNetplayMember seats[8];
  bool seat_taken[8];
  FerroxLauncherCNetplayMember spectators[4];
  bool spectator_taken[4];
  int32_t room_size;  // 2-8
  int32_t spectator_count;  // 0-4
  int32_t first_spectator;
  int32_t seated;
  int32_t not_ready_count;
  char not_ready_names[160];
  int32_t needs_files_count;
  char needs_files_names[256];
  int32_t local_missing_count;
  char local_missing_names[160];
  bool local_not_ready;
  bool is_host;
  bool link_lobby;
};

// One seat table as drawn.
struct LobbySeatView {
  const FerroxLauncherCNetplayMember* members;
  const bool* taken;
  int32_t rows;
  int32_t first_index;  // member index of row 0
  bool spectator;
  const char* prefix;  // "P" or "S"
};

extern bool g_lobby_settings_synced;
// In a room: in_room, or without that entry np_lan_room.
bool np_in_room(const LauncherModel* model);
// The room switch at the start of every frame: into view 7 and back to the list.
void np_room_follow(LauncherModel* model);
// The header label of view 7.
const char* np_lobby_mod_summary(LauncherModel* model);
void np_lobby_snapshot(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* table, LobbySnapshot* out);
void draw_lobby(LauncherModel* model, const LauncherTheme* theme);
void draw_lobby_seat_row(LauncherModel* model, const LauncherTheme* theme, const FerroxLauncherCNetplayCallbacks* table,
                         const LobbySeatView& view, int32_t row, const LobbySeatView* views, int32_t view_count,
                         bool local_host, float line_height);
// Member from dropped on row of view: the moves, seats and swaps the rules allow.
void np_lobby_drop(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* table, const LobbySeatView& view,
                   int32_t row, const LobbySeatView* views, int32_t view_count, bool local_host, uint32_t from);
// Swap requests: the refusal window after "Keep my seat", and a request polled at now.
void np_swap_refuse(double now);
// True when a request waits for the dialog (name and index filled); a
// request inside the refusal window is answered no at once.
bool np_swap_poll(const FerroxLauncherCNetplayCallbacks* table, double now, char* name, size_t name_size,
                  int32_t* index);
// "Game ROM needed" should be open this frame.
bool np_lobby_rom_prompt(const LobbySnapshot& snap);
// "Later" puts the prompt off until the player is ready; leaving the room forgets it.
void np_lobby_rom_later();
void np_lobby_rom_reset();
void lobby_pick_game_rom(LauncherModel* model);
int32_t np_local_memcard_has_card(const LauncherModel* model);
// The room's dialog of the match settings.
void draw_netplay_lobby_settings_modal(LauncherModel* model, const LauncherTheme* theme);

// ---- The lobby's mods and mod files

// A file the lobby's mods still need on this machine.
struct LobbyMissingFile {
  std::string package_id;
  std::string feature_id;
  std::string mod_name;  // the plan entry's name
  FerroxLauncherCModResource resource;
};
// The required, unverified resources of the features the host enabled in
// the installed packages of the plan, one per resource label; empty without
// the provider's resource entries or the client's plan entries.
std::vector<LobbyMissingFile> lobby_local_missing_files(const LauncherModel* model,
                                                        const FerroxLauncherCNetplayCallbacks* table);
// The ", "-joined labels of ";"-separated "package/feature" ids: each
// feature's required resource labels (its id when it has none or there is
// no provider), each label once in first-seen order.
std::string lobby_files_labels(const LauncherModel* model, const char* ids);
// The signature of the missing files last seen, and whether "Mod files
// needed" is asked for (also its close box).
extern std::string s_lobby_files_seen;
extern bool s_lobby_files_open;
// The signature of a missing-file list: "package/feature/resource;" per row.
std::string lobby_files_signature(const std::vector<LobbyMissingFile>& files);
// Takes this frame's signature: a longer one, or a first non-empty one,
// asks for the dialog; an empty one clears the request. The request.
bool lobby_files_note(const std::string& signature);
// "Mod files needed", drawn by the room while the local player has a
// verified game copy.
void draw_lobby_mod_files_popup(LauncherModel* model, const LauncherTheme* theme,
                                const FerroxLauncherCNetplayCallbacks* table, bool local_is_host);
// "Lobby Mods" while np_lobby_mods_open asks for it; false when it is asked
// for without a mod provider (the room then draws nothing more this frame).
bool draw_lobby_mods_popup(LauncherModel* model, const LauncherTheme* theme,
                           const FerroxLauncherCNetplayCallbacks* table, bool local_is_host);
// The host's switch of a lobby feature: the provider's enable, then the
// client told and, when switched on, the missing-resource prompt; a
// refusal goes to the mod status text. True when the provider took it.
bool lobby_switch_feature(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* table,
                          const FerroxLauncherCModFeature& feature, bool enable);
// A plan row's muted text after its name: version, "  — " and the state,
// "  [built-in]"; download_state is mod_download_state's answer (-1 none).
std::string lobby_plan_row_text(const FerroxLauncherCNetplayModPlanEntry& entry, int32_t download_state);
// A row's download arrow and "Download All": the client's answer in the mod status text.
void lobby_download_mod(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* table, int32_t index,
                        const FerroxLauncherCNetplayModPlanEntry& entry);
void lobby_download_all(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* table);

// Chat: one panel over three entries of the client (room or server chat).
struct FerroxLauncherCNetplayChatLine;
struct ChatPanelIo {
  void* user;
  int32_t (*send)(void* user, const char* text);  // non-zero on failure
  int32_t (*count)(void* user);
  int32_t (*get)(void* user, int32_t index, FerroxLauncherCNetplayChatLine* out);  // non-zero on success
};
struct ChatReason {
  const char* code;
  const char* label;
};
extern const ChatReason kReasons[7];
void draw_chat_panel(LauncherModel* model, const LauncherTheme* theme, const ChatPanelIo& io, const char* id,
                     const char* title, const char* placeholder, const char* hint, const char* failure,
                     LauncherChatInput* input);
// Sends a chat input: blanks trimmed, nothing when empty, emoji restored;
// false (and the status line) when the client refused it.
bool np_chat_send(LauncherModel* model, const ChatPanelIo& io, const char* failure, LauncherChatInput* input);
// The server chat panel in the current container.
void np_server_chat_panel(LauncherModel* model, const LauncherTheme* theme);
// "Report Message", drawn every frame by the window frame.
void draw_netplay_report_modal(LauncherModel* model, const LauncherTheme* theme);
// The report's Send: true when the client took it.
bool np_report_send(LauncherModel* model);
