/*
 * Stands in for a netplay client by answering every table entry from fields a test can set, with
 * no network behind it. The constructor fills the table with functions that find their FakeNet
 * through the user pointer. Many of them also print a line and add it to a journal, which calls()
 * searches afterwards; plain state getters often stay silent. Only a few calls change state, such
 * as leaving a room or starting a match, so other progress has to be made by the test changing
 * fields. scenario() fills the fields for a named situation and is meant to run before the
 * launcher reads them.
 */
#include "tests/launcher/fake_netplay.h"

#include <cstdio>
#include <cstring>

namespace {

// The user pointer must be the one the constructor stored in the table; the cast cannot detect
// anything else.
FakeNet* net(void* user) { return static_cast<FakeNet*>(user); }

// Flushed line by line, so a process reading the output through a pipe sees each call as it
// happens, and lines already printed survive a crash.
void note(void* user, const std::string& line) {
  std::printf("[fake-net] %s\n", line.c_str());
  std::fflush(stdout);
  net(user)->journal.push_back(line);
}

// Turns an empty string into null for entries where null means "nothing to show". The pointer
// leads into the field itself, so it holds only until that field changes.
const char* text_or_null(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

}  // namespace

FakeNet::FakeNet() {
  // The table keeps this object's address, so the object must not be moved or copied while the
  // table is in use. The functions below capture nothing, which is what lets them be stored as
  // plain function pointers.
  table.user_data = this;
  table.last_error = [](void* u) -> const char* {
    note(u, "last_error");
    // An empty string, never null, when there is no error; the automatch and sign-in errors below
    // answer null instead.
    return net(u)->last_error.c_str();
  };
  table.clear_error = [](void* u) {
    note(u, "clear_error");
    net(u)->last_error.clear();
  };
  // The argument is only logged: every value of it gets the same answer.
  table.relay_flag = [](void* u, int32_t which) {
    note(u, "relay_flag " + std::to_string(which));
    return net(u)->relay_flag;
  };
  table.automatch_error = [](void* u) -> const char* {
    note(u, "automatch_error");
    return text_or_null(net(u)->automatch_error);
  };
  table.connected = [](void* u) {
    note(u, "connected");
    return net(u)->connected;
  };
  // Advances nothing. However often the launcher pumps, connection, lobby and queue states stay as
  // the test set them.
  table.pump = [](void* u) { note(u, "pump"); };
  table.online_available = [](void* u) {
    note(u, "online_available");
    return net(u)->online_available;
  };
  // Only returns the prepared result. sign_in_state does not move by itself, so a test that wants
  // the sign-in to finish must set it.
  table.sign_in = [](void* u) {
    note(u, "sign_in");
    return net(u)->sign_in_result;
  };
  table.sign_in_state = [](void* u) {
    note(u, "sign_in_state");
    return net(u)->sign_in_state;
  };
  table.sign_in_error = [](void* u) -> const char* {
    note(u, "sign_in_error");
    return text_or_null(net(u)->sign_in_error);
  };
  table.account_name = [](void* u) -> const char* {
    note(u, "account_name");
    return text_or_null(net(u)->account_name);
  };
  table.account_handle = [](void* u) -> const char* {
    note(u, "account_handle");
    return text_or_null(net(u)->account_handle);
  };
  table.sign_out = [](void* u) {
    note(u, "sign_out");
    // The same state the "host-lan" scenario starts in; the signed-in scenarios use 2. The account
    // name and handle are kept.
    net(u)->sign_in_state = 3;
  };
  // Like the other entries that join an argument to the log line, this needs a non-null string.
  // The stored account name is not changed, even when the result reports success.
  table.set_account_name = [](void* u, const char* name) {
    note(u, std::string("set_account_name ") + name);
    return net(u)->set_account_name_result;
  };
  table.name_rejected = [](void* u, const char* name) {
    note(u, std::string("name_rejected ") + name);
    // Whole names, compared exactly and with case, against the list the test supplied.
    for (const std::string& r : net(u)->rejected_names)
      if (r == name) return 1;
    return 0;
  };
  table.set_player_name = [](void* u, const char* name) { note(u, std::string("set_player_name ") + name); };
  table.set_blocked = [](void* u, const char* ids) { note(u, std::string("set_blocked ") + ids); };
  table.lobby_url = [](void* u) -> const char* {
    note(u, "lobby_url");
    return net(u)->lobby_url.c_str();
  };
  table.set_lobby_url = [](void* u, const char* url) {
    note(u, std::string("set_lobby_url ") + url);
    net(u)->lobby_url = url;
  };
  // Logged only. Neither connected nor connecting changes, so the test decides when a connection
  // appears.
  table.connect = [](void* u) { note(u, "connect"); };
  table.connecting = [](void* u) {
    note(u, "connecting");
    return net(u)->connecting;
  };
  table.refresh_lobbies = [](void* u) { note(u, "refresh_lobbies"); };
  table.set_browse_mode = [](void* u, int32_t mode) { note(u, "set_browse_mode " + std::to_string(mode)); };
  table.list_shown = [](void* u, int32_t shown) { note(u, "list_shown " + std::to_string(shown)); };
  table.list_shown_2 = [](void* u, int32_t shown) { note(u, "list_shown_2 " + std::to_string(shown)); };
  table.lobby_count = [](void* u) {
    note(u, "lobby_count");
    return int32_t(net(u)->lobbies.size());
  };
  table.get_lobby = [](void* u, int32_t index, FerroxLauncherCNetplayLobby* out) {
    note(u, "get_lobby " + std::to_string(index));
    FakeNet* n = net(u);
    // failing_lobby marks an entry that lobby_count still counts but that cannot be read, so
    // callers must cope with a 0 in the middle of the list. The output is not written in that
    // case.
    if (index < 0 || index >= int32_t(n->lobbies.size()) || index == n->failing_lobby) return 0;
    *out = n->lobbies[size_t(index)];
    return 1;
  };
  // A settled match counts as a pending launch too, so the launcher sees one after start_match
  // without the test touching launch_pending.
  table.launch_pending = [](void* u) {
    note(u, "launch_pending");
    return int32_t(net(u)->launch_pending || net(u)->settled);
  };
  // Hands out the match without using it up: repeated calls give the same one until after_settle
  // clears the flag.
  table.settle = [](void* u, FerroxLauncherCNetplayMatch* out) {
    note(u, "settle");
    FakeNet* n = net(u);
    if (!n->settled) return 0;
    *out = n->match;
    return 1;
  };
  table.after_settle = [](void* u) {
    note(u, "after_settle");
    net(u)->settled = 0;
  };
  table.leave_lobby = [](void* u) {
    note(u, "leave_lobby");
    // Only the room flag is cleared; the member list and the other room fields keep their values.
    net(u)->in_room = 0;
  };
  table.start_match = [](void* u, const FerroxLauncherCSettings*) {
    note(u, "start_match");
    FakeNet* n = net(u);
    // Zero is the success result here. With start_makes_match set, a successful start makes a
    // match available at once, which then goes through launch_pending, settle and after_settle.
    if (n->start_result == 0 && n->start_makes_match) n->settled = 1;
    return n->start_result;
  };
  table.set_mods_ready = [](void* u, int32_t ready) { note(u, "set_mods_ready " + std::to_string(ready)); };
  table.input_delay = [](void* u) { return net(u)->input_delay; };
  table.prediction = [](void* u) { return net(u)->prediction; };
  table.rollback = [](void* u) { return net(u)->rollback; };
  table.online_count = [](void* u) {
    note(u, "online_count");
    return int32_t(net(u)->players.size());
  };
  table.get_online_player = [](void* u, int32_t index, FerroxLauncherCNetplayPlayer* out) {
    note(u, "get_online_player " + std::to_string(index));
    FakeNet* n = net(u);
    if (index < 0 || index >= int32_t(n->players.size())) return 0;
    *out = n->players[size_t(index)];
    return 1;
  };
  table.automatch_available = [](void* u) {
    note(u, "automatch_available");
    return net(u)->automatch_available;
  };
  table.automatch_state = [](void* u) {
    note(u, "automatch_state");
    return net(u)->automatch_state;
  };
  table.queue_count = [](void* u) {
    note(u, "queue_count");
    return net(u)->queue_count;
  };
  table.queue_seconds = [](void* u) {
    note(u, "queue_seconds");
    return net(u)->queue_seconds;
  };
  table.queue_waiting = [](void* u) {
    note(u, "queue_waiting");
    return net(u)->queue_waiting;
  };
  table.leave_queue = [](void* u) { note(u, "leave_queue"); };
  table.join_lobby = [](void* u, const char* id, const char* password, const char* guest) {
    // Arguments are joined by single spaces with no quoting, so an empty password shows as two
    // spaces in a row: "join_lobby srv-1  Bob". A successful result does not set in_room.
    note(u, std::string("join_lobby ") + id + " " + password + " " + guest);
    return net(u)->join_result;
  };
  table.host_address = [](void* u, int32_t index, FerroxLauncherCNetplayHostAddress* out) {
    note(u, "host_address " + std::to_string(index));
    FakeNet* n = net(u);
    if (index < 0 || index >= int32_t(n->host_addresses.size())) return 0;
    *out = n->host_addresses[size_t(index)];
    return 1;
  };
  // Writes the text even when it is empty, in which case the buffer becomes an empty string and
  // the answer is 0.
  table.local_address = [](void* u, char* text, size_t size) {
    note(u, "local_address");
    std::snprintf(text, size, "%s", net(u)->local_address.c_str());
    return int32_t(!net(u)->local_address.empty());
  };
  // A sent line is logged but not added to chat, so nothing is echoed unless the test adds it to
  // the vector.
  auto send = [](void* u, const char* text) {
    note(u, std::string("send_chat ") + text);
    return net(u)->send_result;
  };
  auto count = [](void* u) {
    note(u, "chat_count");
    return int32_t(net(u)->chat.size());
  };
  auto get = [](void* u, int32_t index, FerroxLauncherCNetplayChatLine* out) {
    note(u, "get_chat " + std::to_string(index));
    FakeNet* n = net(u);
    if (index < 0 || index >= int32_t(n->chat.size())) return 0;
    *out = n->chat[size_t(index)];
    return 1;
  };
  table.send_chat = send;
  table.chat_count = count;
  table.get_chat = get;
  // The server's chat reads the same lines, logged under its own names.
  table.send_server_chat = [](void* u, const char* text) {
    note(u, std::string("send_server_chat ") + text);
    return net(u)->send_result;
  };
  table.server_chat_count = [](void* u) {
    note(u, "server_chat_count");
    return int32_t(net(u)->chat.size());
  };
  table.get_server_chat = [](void* u, int32_t index, FerroxLauncherCNetplayChatLine* out) {
    note(u, "get_server_chat " + std::to_string(index));
    FakeNet* n = net(u);
    if (index < 0 || index >= int32_t(n->chat.size())) return 0;
    *out = n->chat[size_t(index)];
    return 1;
  };
  table.create_lobby = [](void* u, const char* name, const char* endpoint, const char* password,
                          const FerroxLauncherCSettings*, int32_t lan, int32_t max_players) {
    // The settings pointer is ignored and left out of the log line. As with joining, success does
    // not put the launcher in a room.
    note(u, std::string("create_lobby ") + name + " " + endpoint + " " + password + " " + std::to_string(lan) + " " +
                std::to_string(max_players));
    return net(u)->create_result;
  };
  table.link_supported = [](void* u) { return net(u)->link_supported; };
  table.lobby_kind = [](void* u) { return net(u)->lobby_kind; };
  table.set_lobby_kind = [](void* u, int32_t kind) {
    note(u, "set_lobby_kind " + std::to_string(kind));
    net(u)->lobby_kind = kind;
  };
  // Returns the prepared answer without changing room_size.
  table.set_max_players = [](void* u, int32_t players) {
    note(u, "set_max_players " + std::to_string(players));
    return net(u)->set_max_players_answer;
  };
  table.spectators_allowed = [](void* u) { return net(u)->spectators_allowed; };
  table.set_spectators_allowed = [](void* u, int32_t on) {
    note(u, "set_spectators_allowed " + std::to_string(on));
    net(u)->spectators_allowed = on;
  };
  // This setter and the next two only log. The rollback, prediction and input_delay getters keep
  // returning the test's fields, so a value set here does not read back.
  table.set_rollback = [](void* u, int32_t on) { note(u, "set_rollback " + std::to_string(on)); };
  table.set_prediction = [](void* u, int32_t frames) { note(u, "set_prediction " + std::to_string(frames)); };
  table.set_input_delay = [](void* u, int32_t frames) { note(u, "set_input_delay " + std::to_string(frames)); };
  // Bounded by the queues vector; queue_count answers from a separate field that nothing here
  // derives from it.
  table.get_queue = [](void* u, int32_t index, FerroxLauncherCNetplayQueue* out) {
    FakeNet* n = net(u);
    if (index < 0 || index >= int32_t(n->queues.size())) return 0;
    *out = n->queues[size_t(index)];
    return 1;
  };
  table.join_queue = [](void* u, const char* id) {
    note(u, std::string("join_queue ") + id);
    return net(u)->join_queue_result;
  };
  table.get_offer = [](void* u, FerroxLauncherCNetplayOffer* out) {
    if (!net(u)->has_offer) return 0;
    *out = net(u)->offer;
    return 1;
  };
  // The offer stays in place after an answer, whether accepted or not, until the test clears
  // has_offer.
  table.answer_offer = [](void* u, int32_t accept) { note(u, "answer_offer " + std::to_string(accept)); };
  table.in_room = [](void* u) { return net(u)->in_room; };
  table.is_host = [](void* u) { return net(u)->is_host; };
  table.member_count = [](void* u) { return int32_t(net(u)->members.size()); };
  // The index is a position in the list, not the member_index inside the record. In "room-host"
  // Dee sits at position 3 but has member_index 8.
  table.get_member = [](void* u, int32_t index, FerroxLauncherCNetplayMember* out) {
    note(u, "get_member " + std::to_string(index));
    FakeNet* n = net(u);
    if (index < 0 || index >= int32_t(n->members.size())) return 0;
    *out = n->members[size_t(index)];
    return 1;
  };
  table.room_size = [](void* u) { return net(u)->room_size; };
  table.spectators_enabled = [](void* u) { return net(u)->spectators_enabled; };
  table.spectator_count = [](void* u) { return net(u)->spectator_count; };
  table.first_spectator = [](void* u, int32_t) { return net(u)->first_spectator; };
  // Records the wish and returns the prepared result; the members are not reordered. take_seat and
  // request_swap work the same way.
  table.move_member = [](void* u, int32_t from, int32_t to) {
    note(u, "move_member " + std::to_string(from) + " " + std::to_string(to));
    return net(u)->move_result;
  };
  table.take_seat = [](void* u, int32_t seat) {
    note(u, "take_seat " + std::to_string(seat));
    return net(u)->take_seat_result;
  };
  table.request_swap = [](void* u, int32_t member) {
    note(u, "request_swap " + std::to_string(member));
    return net(u)->request_swap_result;
  };
  table.swap_request = [](void* u, char* name, size_t size, int32_t* member) {
    FakeNet* n = net(u);
    // A non-empty swap_from is what makes a request pending; there is no separate flag.
    if (n->swap_from.empty()) return 0;
    std::snprintf(name, size, "%s", n->swap_from.c_str());
    *member = n->swap_index;
    return 1;
  };
  table.answer_swap = [](void* u, int32_t accept) {
    note(u, "answer_swap " + std::to_string(accept));
    // Accepting and refusing both end the request, and no seats change. swap_state is a separate
    // value with its own clear call.
    net(u)->swap_from.clear();
  };
  table.swap_state = [](void* u) { return net(u)->swap_state; };
  table.clear_swap_state = [](void* u) {
    note(u, "clear_swap_state");
    net(u)->swap_state = 0;
  };
  table.host_can_spectate = [](void* u) { return net(u)->host_can_spectate; };
  table.kick_member = [](void* u, int32_t member) { note(u, "kick_member " + std::to_string(member)); };
  table.set_local_ready = [](void* u, int32_t ready) { note(u, "set_local_ready " + std::to_string(ready)); };
  table.mods_changed = [](void* u) { note(u, "mods_changed"); };
  table.plan_count = [](void* u) { return int32_t(net(u)->plan.size()); };
  table.get_plan_entry = [](void* u, int32_t index, FerroxLauncherCNetplayModPlanEntry* out) {
    FakeNet* n = net(u);
    // As with failing_lobby, the failing entry is still included in plan_count.
    if (index < 0 || index >= int32_t(n->plan.size()) || index == n->failing_plan_entry) return 0;
    *out = n->plan[size_t(index)];
    return 1;
  };
  table.unavailable_mod_count = [](void* u, int32_t) { return net(u)->unavailable_mods; };
  table.mod_download_supported = [](void* u) { return net(u)->download_supported; };
  table.mod_download_progress = [](void* u) { return net(u)->download_progress; };
  table.mod_download_state = [](void* u, int32_t index) {
    FakeNet* n = net(u);
    // An index beyond the list answers -1, the same value a listed entry may hold, so the two
    // cannot be told apart by the result.
    return index >= 0 && index < int32_t(n->download_states.size()) ? n->download_states[size_t(index)] : -1;
  };
  table.download_mod = [](void* u, int32_t index) {
    note(u, "download_mod " + std::to_string(index));
    return net(u)->download_mod_result;
  };
  table.download_all_mods = [](void* u) {
    note(u, "download_all_mods");
    return net(u)->download_all_result;
  };
  table.cancel_mod_download = [](void* u) { note(u, "cancel_mod_download"); };
  table.mod_transfer_error = [](void* u, char* text, size_t size) {
    std::snprintf(text, size, "%s", net(u)->transfer_error.c_str());
    return int32_t(!net(u)->transfer_error.empty());
  };
  table.report_message = [](void* u, const char* const* ids, int32_t count, const char* reason, const char* text) {
    std::string line = "report_message";
    // The ids come first, then their count, the reason and the text; null reason or text becomes
    // empty. Ids "a" and "b" with reason "spam" and text "hi" give "report_message a b 2 spam hi".
    for (int32_t i = 0; i < count; ++i) line += std::string(" ") + ids[i];
    note(u, line + " " + std::to_string(count) + " " + (reason ? reason : "") + " " + (text ? text : ""));
    return net(u)->report_result;
  };
}

std::vector<std::string> FakeNet::calls(const std::string& entry) const {
  std::vector<std::string> out;
  // Matches the whole line or the entry followed by a space, so asking for "list_shown" does not
  // return "list_shown_2 1". Arguments may be part of the search: "get_lobby 1" finds that call
  // but not "get_lobby 12". Results keep the order of the calls.
  for (const std::string& line : journal)
    if (line == entry || line.compare(0, entry.size() + 1, entry + " ") == 0) out.push_back(line);
  return out;
}

namespace {

FerroxLauncherCNetplayLobby lobby(const char* id, const char* name, int32_t players, int32_t locked, int32_t kind,
                                  const char* country, int32_t latency, int32_t estimated) {
  FerroxLauncherCNetplayLobby l;
  // Zeroed first, so record fields without a parameter here read as zero or empty text. The other
  // builders below do the same.
  std::memset(&l, 0, sizeof l);
  std::snprintf(l.id, sizeof l.id, "%s", id);
  std::snprintf(l.name, sizeof l.name, "%s", name);
  std::snprintf(l.country, sizeof l.country, "%s", country);
  l.players = players;
  // Every made-up lobby holds two, so one created with players = 2 is full.
  l.max_players = 2;
  l.locked = locked;
  l.kind = kind;
  l.latency_ms = latency;
  l.latency_estimated = estimated;
  return l;
}

FerroxLauncherCNetplayPlayer player(const char* name, const char* account, const char* country, int32_t in_lobby,
                                    int32_t hosting, int32_t self) {
  FerroxLauncherCNetplayPlayer p;
  std::memset(&p, 0, sizeof p);
  std::snprintf(p.name, sizeof p.name, "%s", name);
  std::snprintf(p.account_id, sizeof p.account_id, "%s", account);
  std::snprintf(p.country, sizeof p.country, "%s", country);
  // Anyone marked as in a lobby is put in the same one, which is also the name of the first lobby
  // in the "lan" and "online" scenarios.
  std::snprintf(p.lobby_name, sizeof p.lobby_name, "%s", in_lobby ? "Ann's Lobby" : "");
  p.in_lobby = in_lobby;
  p.hosting = hosting;
  p.is_self = self;
  return p;
}

}  // namespace

FerroxLauncherCNetplayMember FakeNet::member(uint32_t index, const char* name, uint32_t ready, uint32_t host,
                                             uint32_t self, uint32_t spectator) {
  FerroxLauncherCNetplayMember m;
  std::memset(&m, 0, sizeof m);
  m.member_index = index;
  std::snprintf(m.name, sizeof m.name, "%s", name);
  std::snprintf(m.account_id, sizeof m.account_id, "acct-%s", name);
  m.ready = ready;
  m.is_host = host;
  m.is_self = self;
  m.is_spectator = spectator;
  // The local player has no latency to show and gets -1. Others get 30 plus their index, so Bob at
  // index 1 shows 31 and Dee at index 8 shows 38, which keeps the rows distinguishable.
  m.latency = self ? -1 : 30 + int32_t(index);
  return m;
}

FerroxLauncherCNetplayModPlanEntry FakeNet::plan_entry(const char* package, const char* version, const char* name,
                                                      int32_t installed, const char* feature_ids, const char* status,
                                                      int32_t built_in, const char* host_runs) {
  FerroxLauncherCNetplayModPlanEntry e;
  std::memset(&e, 0, sizeof e);
  std::snprintf(e.package_id, sizeof e.package_id, "%s", package);
  std::snprintf(e.version, sizeof e.version, "%s", version);
  std::snprintf(e.name, sizeof e.name, "%s", name);
  e.installed = installed;
  std::snprintf(e.feature_ids, sizeof e.feature_ids, "%s", feature_ids);
  std::snprintf(e.status, sizeof e.status, "%s", status);
  e.built_in = built_in;
  std::snprintf(e.host_runs, sizeof e.host_runs, "%s", host_runs);
  return e;
}

// Sets only the fields its situation needs and resets nothing, so it belongs on a fresh object; a
// second scenario on the same one would mix with the first. An unknown name changes nothing and
// returns false.
bool FakeNet::scenario(const std::string& name) {
  if (name == "room-mods") {
    online_available = 0;
    in_room = 1;
    is_host = 0;
    room_size = 2;
    members = {member(0, "Ann", 1, 1, 0), member(1, "Bob", 1, 0, 1)};
    for (FerroxLauncherCNetplayMember& m : members) m.uses_mods = 1;
    // The second member is also the local player here, so the missing mods are on this side and
    // not the host's.
    members[1].missing_mods = 1;
    // Three different cases: an installed pack with two newline-separated names in host_runs, a
    // pack that is not installed, and a built-in one.
    plan = {plan_entry("pack", "1.0", "Fake pack", 1, "music", "", 0, "Music pack\nWide view"),
            plan_entry("remote", "2.1", "Remote pack", 0, ""), plan_entry("core", "1.0", "Core mod", 1, "", "", 1)};
    unavailable_mods = 1;
    download_supported = 1;
    // One state per plan entry, in the same order; the -2 belongs to "remote", the entry that is
    // not installed.
    download_states = {-1, -2, -1};
    download_mod_result = -2;
    download_all_result = 0;
    transfer_error = "the host closed the transfer";
    return true;
  }
  if (name == "room-ready") {
    online_available = 0;
    in_room = 1;
    is_host = 1;
    room_size = 2;
    members = {member(0, "Ann", 1, 1, 1), member(1, "Bob", 1, 0, 0)};
    // Replaces the 31 that member() worked out from the index.
    members[1].latency = 100;
    rollback = 1;
    // Relies on start_result being 0: start_match then settles the match filled in below.
    start_makes_match = 1;
    match.valid = 1;
    match.slot = 0;
    match.session = 0x5EED;
    // Gives neighbouring bytes different values, so a shifted or shortened copy shows up: 1, 8, 15
    // and so on. The cast wraps past 255, so index 36 gives 253 and index 37 gives 260 - 256 = 4.
    for (size_t i = 0; i < sizeof match.client_8; ++i) match.client_8[i] = uint8_t(i * 7 + 1);
    return true;
  }
  if (name == "room-host" || name == "room-guest") {
    const bool host = name == "room-host";
    online_available = 0;
    in_room = 1;
    is_host = host;
    room_size = 4;
    spectators_enabled = 1;
    spectator_count = 2;
    // Equals Dee's member_index, not her position in the list; the two must be changed together.
    first_spectator = 8;
    // The same four people for both names; only who is the local player changes, Ann as host or
    // Bob as guest.
    members = {member(0, "Ann", 1, 1, host), member(1, "Bob", 1, 0, !host), member(2, "Cid", 0, 0, 0),
               member(8, "Dee", 0, 0, 0, 1)};
    // Only the guest gets a pending swap request. Its index 2 is Cid's, so name and index agree.
    swap_from = host ? "" : "Cid";
    swap_index = 2;
    return true;
  }

  if (name == "lan") {
    online_available = 0;
    // Each row differs in what a list has to display: a lower-case country, a locked room with
    // latency -1, an unnamed full room with an estimated latency, and a last row that cannot be
    // read.
    lobbies = {lobby("lan:127.0.0.1:7777", "Ann's Lobby", 1, 0, 0, "jp", 12, 0),
               lobby("lan:127.0.0.1:7778", "Locked Room", 1, 1, 0, "US", -1, 0),
               lobby("lan:127.0.0.1:7779", "", 2, 0, 1, "", 40, 1),
               lobby("lan:127.0.0.1:7780", "Broken", 0, 0, 0, "", 0, 0)};
    // Index 3 is "Broken": lobby_count says 4, but get_lobby succeeds for only three.
    failing_lobby = 3;
    return true;
  }
  if (name == "host-lan" || name == "host-online") {
    online_available = name == "host-online";
    sign_in_state = name == "host-online" ? 2 : 3;
    account_name = "Ann";
    connected = name == "host-online";
    FerroxLauncherCNetplayHostAddress a{};
    std::snprintf(a.address, sizeof a.address, "127.0.0.1");
    std::snprintf(a.label, sizeof a.label, "Loopback");
    // The list takes a copy, so the same record can be overwritten for the second address without
    // changing the first.
    host_addresses = {a};
    std::snprintf(a.address, sizeof a.address, "192.168.1.20");
    std::snprintf(a.label, sizeof a.label, "Local network");
    host_addresses.push_back(a);
    link_supported = 1;
    return true;
  }
  if (name == "automatch") {
    online_available = 1;
    sign_in_state = 2;
    account_name = "Ann";
    connected = 1;
    automatch_available = 1;
    FerroxLauncherCNetplayQueue q{};
    std::snprintf(q.id, sizeof q.id, "ranked");
    std::snprintf(q.label, sizeof q.label, "Ranked");
    std::snprintf(q.description, sizeof q.description, "Best of three.");
    std::snprintf(q.release, sizeof q.release, "1.0");
    queues = {q};
    std::snprintf(q.id, sizeof q.id, "casual");
    // An empty label leaves the launcher only the id "casual" to show. The description and release
    // are carried over from the first queue, since the record is reused.
    q.label[0] = 0;
    queues.push_back(q);
    queue_count = 2;
    has_offer = 1;
    std::snprintf(offer.opponent, sizeof offer.opponent, "Bob");
    std::snprintf(offer.handle, sizeof offer.handle, "bob");
    std::snprintf(offer.country, sizeof offer.country, "US");
    std::snprintf(offer.queue, sizeof offer.queue, "Ranked");
    offer.latency_ms = 35;
    offer.seconds_left = 12;
    return true;
  }
  if (name == "online") {
    online_available = 1;
    sign_in_state = 2;
    account_name = "Ann";
    account_handle = "ann";
    connected = 1;
    lobbies = {lobby("srv-1", "Ann's Lobby", 1, 0, 0, "JP", 80, 1)};
    // Ann is the local player and hosts, Bob is in no lobby, Blocked has no country, and Quiet is
    // in a lobby without hosting it. The account ids are what a test can put in a block or ignore
    // list to match the last two.
    players = {player("Ann", "acct-ann", "JP", 1, 1, 1), player("Bob", "acct-bob", "US", 0, 0, 0),
               player("Blocked", "acct-blocked", "", 0, 0, 0), player("Quiet", "acct-ignored", "GB", 1, 0, 0)};
    automatch_available = 1;
    queue_count = 2;
    return true;
  }
  return false;
}
