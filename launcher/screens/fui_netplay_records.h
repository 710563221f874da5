// The records the netplay client fills for the netplay screens.
#pragma once

#include <cstddef>
#include <cstdint>

// One row of the lobby list (zeroed before get_lobby fills it).
struct FerroxLauncherCNetplayLobby {
  char id[40];  // "lan:<host>:<port>" for a LAN / Direct IP lobby
  char name[160];
  int32_t players;
  int32_t max_players;
  int32_t locked;
  int32_t latency_ms;  // negative when unknown
  int32_t kind;        // 1 two-console link lobby
  char country[4];
  int32_t spectators_allowed;
  int32_t max_spectators;
  int32_t spectators;
  int32_t latency_estimated;
};
static_assert(sizeof(FerroxLauncherCNetplayLobby) == 240, "a lobby row is 240 bytes");
static_assert(offsetof(FerroxLauncherCNetplayLobby, players) == 200 &&
                  offsetof(FerroxLauncherCNetplayLobby, country) == 220 &&
                  offsetof(FerroxLauncherCNetplayLobby, latency_estimated) == 236,
              "the lobby row's fields");

// One row of "PLAYERS ONLINE".
struct FerroxLauncherCNetplayPlayer {
  char name[64];
  char account_id[40];  // empty for a signed-out player
  char country[4];
  char lobby_name[64];
  int32_t in_lobby;
  int32_t hosting;
  int32_t is_self;
};
static_assert(sizeof(FerroxLauncherCNetplayPlayer) == 184, "a player row is 184 bytes");
static_assert(offsetof(FerroxLauncherCNetplayPlayer, lobby_name) == 108 &&
                  offsetof(FerroxLauncherCNetplayPlayer, is_self) == 180,
              "the player row's fields");

// One local address offered for hosting.
struct FerroxLauncherCNetplayHostAddress {
  char address[64];
  char label[64];
};
static_assert(sizeof(FerroxLauncherCNetplayHostAddress) == 128, "a host address is 128 bytes");

// One chat line.
struct FerroxLauncherCNetplayChatLine {
  char sender[64];
  char message_id[40];
  char account_id[40];
  char text[256];
  int32_t is_self;
  int32_t is_system;
  float marker;  // changes when a new line arrives
};
static_assert(sizeof(FerroxLauncherCNetplayChatLine) == 412, "a chat line is 412 bytes");
static_assert(offsetof(FerroxLauncherCNetplayChatLine, text) == 144 &&
                  offsetof(FerroxLauncherCNetplayChatLine, marker) == 408,
              "the chat line's fields");

// One automatch queue.
struct FerroxLauncherCNetplayQueue {
  char id[48];
  char label[64];
  char description[128];
  char release[52];
};
static_assert(sizeof(FerroxLauncherCNetplayQueue) == 292, "a queue is 292 bytes");

// A match offer.
struct FerroxLauncherCNetplayOffer {
  char opponent[64];
  char handle[64];
  char country[4];
  char queue[64];
  int32_t latency_ms;       // negative when unknown
  int32_t seconds_left;     // until it is declined by itself
};
static_assert(sizeof(FerroxLauncherCNetplayOffer) == 204, "an offer is 204 bytes");

// One member of a room: a seat (0-7) or a spectator place.
struct FerroxLauncherCNetplayMember {
  uint32_t member_index;  // seat 0-7, or first_spectator + place
  char name[64];          // empty: the place is free
  char account_id[40];
  uint32_t ready;
  uint32_t is_host;
  int32_t latency;  // ms, negative when unknown
  uint32_t is_self;
  uint32_t has_bios_info;
  uint32_t has_scph_dump;
  uint32_t uses_openbios;
  uint32_t is_spectator;
  uint32_t memcard_capable;
  uint32_t has_memcard;
  uint32_t memcard_offered;
  char country[4];
  uint32_t uses_mods;
  int32_t missing_mods;
  int32_t missing_files;
  char missing_file_ids[256];  // ";"-separated "package/feature"
};
static_assert(sizeof(FerroxLauncherCNetplayMember) == 424, "a member is 424 bytes");
static_assert(offsetof(FerroxLauncherCNetplayMember, country) == 152 &&
                  offsetof(FerroxLauncherCNetplayMember, missing_file_ids) == 168,
              "the member's fields");

// One mod of the lobby's plan (zeroed before get_plan_entry fills it).
struct FerroxLauncherCNetplayModPlanEntry {
  char package_id[96];
  char version[32];
  char name[64];
  int32_t installed;  // the package is installed here
  char status[96];    // the client's word on this mod; may name a different "image" of the game
  int32_t built_in;   // built into the game
  int32_t reserved;
  char host_runs[192];    // the features the host runs, one per line
  char feature_ids[192];  // ","-separated ids of the features the host enabled
};
static_assert(sizeof(FerroxLauncherCNetplayModPlanEntry) == 684, "a plan entry is 684 bytes");
static_assert(offsetof(FerroxLauncherCNetplayModPlanEntry, installed) == 192 &&
                  offsetof(FerroxLauncherCNetplayModPlanEntry, built_in) == 292 &&
                  offsetof(FerroxLauncherCNetplayModPlanEntry, host_runs) == 300 &&
                  offsetof(FerroxLauncherCNetplayModPlanEntry, feature_ids) == 492,
              "the plan entry's fields");
