// A fake netplay client: a callback table whose entries answer from state a
// test sets, each call printed as "[fake-net] <entry> <arguments>" and kept
// in the journal. Clear an entry of table to switch its feature off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/screens/fui_netplay_records.h"

struct FakeNet {
  // What the client reports.
  std::string last_error;
  std::string automatch_error;
  int32_t relay_flag = 0;
  int32_t connected = 0;
  int32_t online_available = 1;
  int32_t sign_in_state = 3;
  int32_t sign_in_result = 0;
  std::string sign_in_error;
  std::string account_name;
  std::string account_handle;
  std::vector<std::string> rejected_names;
  int32_t set_account_name_result = 0;

  std::vector<FerroxLauncherCNetplayLobby> lobbies;
  int32_t failing_lobby = -1;  // get_lobby fails for this index
  std::vector<FerroxLauncherCNetplayPlayer> players;
  int32_t connecting = 0;
  int32_t automatch_available = 0;
  int32_t automatch_state = 0;
  int32_t queue_count = 1;
  int32_t queue_seconds = 0;
  int32_t queue_waiting = 0;
  int32_t launch_pending = 0;
  std::string lobby_url;
  int32_t join_result = 0;
  std::vector<FerroxLauncherCNetplayHostAddress> host_addresses;
  std::string local_address;
  std::vector<FerroxLauncherCNetplayChatLine> chat;  // both the room's and the server's
  int32_t send_result = 0;
  int32_t report_result = 0;
  int32_t create_result = 0;
  int32_t link_supported = 0;
  int32_t lobby_kind = 0;
  int32_t set_max_players_answer = -1;
  int32_t spectators_allowed = 0;
  std::vector<FerroxLauncherCNetplayQueue> queues;
  int32_t join_queue_result = 0;
  int32_t has_offer = 0;
  FerroxLauncherCNetplayOffer offer{};
  int32_t in_room = 0;
  int32_t is_host = 0;
  std::vector<FerroxLauncherCNetplayMember> members;
  int32_t room_size = 0;
  int32_t spectators_enabled = 0;
  int32_t spectator_count = 0;
  int32_t first_spectator = 0;
  int32_t move_result = 0;
  int32_t take_seat_result = 0;
  int32_t request_swap_result = 0;
  std::string swap_from;  // a pending swap request's name, "" for none
  int32_t swap_index = -1;
  int32_t swap_state = 0;
  int32_t host_can_spectate = 0;
  int32_t start_result = 0;
  int32_t start_makes_match = 0;  // start_match settles a match (launch_pending answers it)
  int32_t settled = 0;
  FerroxLauncherCNetplayMatch match{};
  int32_t input_delay = 6;
  int32_t prediction = 10;
  int32_t rollback = 1;
  // The lobby's mod plan and its downloads.
  std::vector<FerroxLauncherCNetplayModPlanEntry> plan;
  int32_t failing_plan_entry = -1;  // get_plan_entry fails for this index
  int32_t unavailable_mods = 0;
  int32_t download_supported = 0;
  int32_t download_progress = -1;
  std::vector<int32_t> download_states;  // per plan index; -1 beyond
  int32_t download_mod_result = 0;
  int32_t download_all_result = 0;
  std::string transfer_error;

  std::vector<std::string> journal;  // one line per call, without the tag
  FerroxLauncherCNetplayCallbacks table{};

  FakeNet();
  FakeNet(const FakeNet&) = delete;
  FakeNet& operator=(const FakeNet&) = delete;
  // A member record for tests and scenarios.
  static FerroxLauncherCNetplayMember member(uint32_t index, const char* name, uint32_t ready, uint32_t host,
                                             uint32_t self, uint32_t spectator = 0);
  // A plan entry for tests and scenarios.
  static FerroxLauncherCNetplayModPlanEntry plan_entry(const char* package, const char* version, const char* name,
                                                       int32_t installed, const char* feature_ids,
                                                       const char* status = "", int32_t built_in = 0,
                                                       const char* host_runs = "");
  // Sets the state of a named scenario: "lan" (four lobbies: an open LAN
  // one, a locked one, a two-console link one and one whose row fails) or
  // "online" (signed in, players online with a blocked and an ignored
  // account, automatch with two queues), "room-mods" (a guest in a room
  // whose plan holds the fake feature provider's "pack" with its music
  // feature, whose required "bank" is not verified, a package not installed
  // here and a built-in one, downloads offered, a transfer error). False for
  // another name.
  bool scenario(const std::string& name);
  // The calls of one entry, in order, as journal lines.
  std::vector<std::string> calls(const std::string& entry) const;
};
