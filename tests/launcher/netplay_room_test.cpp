// The lobby room over the fake client: the snapshot's rules, the drop rules
// against the client's call log, the swap refusal window, the ROM prompt and
// the room switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/screens/fui_frame.h"
#include "launcher/screens/fui_netplay.h"
#include "tests/launcher/fake_netplay.h"
#include "tests/launcher/screens_test_support.h"

namespace {

// Drives the lobby room from the client's member records to the calls and texts that come out of
// it. np_lobby_snapshot turns the records into seats, counts and names; the drop and prompt rules
// decide from that snapshot, and the screen tests go through drawn frames and mouse input. The
// fake's journal shows what the client was asked to do, np_status what the player is told. The
// model, the settings flag, the "Later" choice and the swap refusal live outside a single test's
// FakeNet, so a test has to set the state it depends on.
LauncherModel s_room;

// A null scenario leaves the fake as constructed, for tests that fill in the room themselves. The
// model keeps a pointer to the fake's table, so net must outlive its use.
LauncherModel* room_over(FakeNet* net, const char* scenario) {
  if (scenario) {
    EXPECT_TRUE(net->scenario(scenario));
  }
  FerroxLauncherCIntegration in{};
  in.netplay_offered = 1;
  in.netplay = &net->table;
  launcher_model_init(&s_room, nullptr, &in, nullptr);
  s_room.netplay_available = 1;
  s_room.netplay = &net->table;
  std::strcpy(s_room.nickname, "Ann");
  return &s_room;
}

using Member = FerroxLauncherCNetplayMember;

TEST(NetplayRoom, SnapshotRules) {
  FakeNet net;
  LauncherModel* m = room_over(&net, nullptr);
  LobbySnapshot s;
  // A reported 1 is too small for a room, so the model's 3 is used; 9 is cut to 8; with 0 on both
  // sides the model's own limit applies, held to 2..8; 5 is taken as it is.
  struct SizeRow {
    int32_t reported, model_size, expected;
  } sizes[] = {{1, 3, 3}, {9, 0, 8}, {0, 0, std::max(2, std::min(launcher_model_netplay_room_max_players(m, 0), 8))}, {5, 0, 5}};
  for (const SizeRow& r : sizes) {
    net.room_size = r.reported;
    m->np_room_max_players = r.model_size;
    np_lobby_snapshot(m, &net.table, &s);
    EXPECT_EQ(s.room_size, r.expected) << r.reported << " " << r.model_size;
  }
  // The last row set this field to 0, so the 5 was written by the snapshot.
  EXPECT_EQ(m->np_room_max_players, 5);  // a reported size is kept

  net.room_size = 4;
  net.spectators_enabled = 1;
  net.spectator_count = 1;
  // Spectator places start at member index 8, and with a count of 1 only index 8 is a valid place.
  net.first_spectator = 8;
  Member needs = FakeNet::member(2, "Cid", 1, 0, 0);
  needs.uses_mods = 1;
  needs.missing_files = 1;
  std::snprintf(needs.missing_file_ids, sizeof needs.missing_file_ids, "pkg/a;pkg/b");
  net.members = {FakeNet::member(0, "Ann", 1, 1, 1), FakeNet::member(1, "Bob", 0, 0, 0), needs,
                 FakeNet::member(3, "Dan", 0, 0, 0), FakeNet::member(8, "Eve", 0, 0, 0, 1),
                 FakeNet::member(9, "Far", 0, 0, 0, 1),  // beyond the spectator count
                 FakeNet::member(8, "Gus", 0, 0, 0, 0)};  // a player record of seat 8
  np_lobby_snapshot(m, &net.table, &s);
  EXPECT_EQ(s.seated, 4);
  // Eve and Gus share index 8. Only the record marked as a spectator may fill the place, even
  // though the other one comes later in the list.
  EXPECT_TRUE(s.spectator_taken[0]);
  EXPECT_STREQ(s.spectators[0].name, "Eve");
  // Eve is not ready either, but spectators do not hold up the match. Cid is ready and only lacks
  // files, so he appears in the other count.
  EXPECT_EQ(s.not_ready_count, 2);
  EXPECT_STREQ(s.not_ready_names, "Bob, Dan");
  EXPECT_EQ(s.needs_files_count, 1);
  // The list "pkg/a;pkg/b" is split at the semicolon and each id loses the part up to its slash.
  EXPECT_STREQ(s.needs_files_names, "Cid (a, b)");  // no provider: the feature ids
  EXPECT_TRUE(s.is_host == false);

  net.link_supported = 1;
  for (int32_t size : {3, 4}) {
    net.room_size = size;
    np_lobby_snapshot(m, &net.table, &s);
    EXPECT_EQ(s.link_lobby, size == 4) << size;
  }
}

// One drop: who drags which member where, how the client answers, and the call and status
// expected. A result of 0 means the client accepts; the rows use 1 for a refusal.
struct DropCase {
  const char* name;
  bool host;             // the local player hosts
  uint32_t from;         // the dragged member index
  int32_t view, row;     // 0 players, 1 spectators
  int32_t can_spectate;
  int32_t move_result, take_result, swap_result;
  bool has_swap;
  const char* call;      // the client's call, "" for none
  const char* status;    // the status afterwards
};

TEST(NetplayRoom, DropRules) {
  const DropCase cases[] = {
      {"own row on itself", true, 0, 0, 0, 0, 0, 0, 0, true, "", ""},
      {"a guest drops another's row", false, 2, 0, 3, 0, 0, 0, 0, true, "", ""},
      {"the host moves a guest", true, 2, 0, 3, 0, 0, 0, 0, true, "move_member 2 3", ""},
      {"the host's move refused", true, 2, 0, 3, 0, 1, 0, 0, true, "move_member 2 3", "Could not move Cid to P4."},
      {"the host into the spectators, allowed", true, 0, 1, 1, 1, 0, 0, 0, true, "move_member 0 9", ""},
      {"the host into the spectators, refused", true, 0, 1, 1, 0, 0, 0, 0, true, "",
       "This room cannot run the match with the host in the spectator table."},
      {"a guest takes a free seat", false, 1, 0, 3, 0, 0, 0, 0, true, "take_seat 3", ""},
      {"a free seat refused", false, 1, 0, 3, 0, 0, 1, 0, true, "take_seat 3",
       "Could not move to P4 (seat refused by the host)."},
      {"a guest asks to swap", false, 1, 0, 2, 0, 0, 0, 0, true, "request_swap 2", ""},
      {"a swap that cannot be asked", false, 1, 0, 2, 0, 0, 0, 1, true, "request_swap 2",
       "Could not ask Cid to swap seats."},
      {"no swap entry", false, 1, 0, 2, 0, 0, 0, 0, false, "", "P3 is taken."},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeNet net;
    LauncherModel* m = room_over(&net, "room-host");
    net.is_host = c.host;
    // The self mark has to agree with is_host, because the rules depend on who is dragging: Ann
    // when the local player hosts, otherwise Bob.
    for (Member& mem : net.members) mem.is_self = mem.name == std::string(c.host ? "Ann" : "Bob");
    net.host_can_spectate = c.can_spectate;
    net.move_result = c.move_result;
    net.take_seat_result = c.take_result;
    net.request_swap_result = c.swap_result;
    // A client may lack this entry; the drop must then report the seat as taken instead of calling
    // through null. The fake is rebuilt for each case, so the change does not carry over.
    if (!c.has_swap) net.table.request_swap = nullptr;
    net.members.erase(net.members.begin() + 3);  // seat 3 (P4) and spectator place 1 (S2) free
    LobbySnapshot s;
    np_lobby_snapshot(m, &net.table, &s);
    // A row becomes a member index by adding the view's first index: spectator row 1 is 8 + 1,
    // hence "move_member 0 9". Labels count from one, so player row 3 is P4.
    const LobbySeatView views[2] = {{s.seats, s.seat_taken, s.room_size, 0, false, "P"},
                                    {s.spectators, s.spectator_taken, s.spectator_count, s.first_spectator, true, "S"}};
    m->np_status[0] = 0;
    // Cleared after the snapshot, so that only what the drop itself does is examined.
    net.journal.clear();
    np_lobby_drop(m, &net.table, views[c.view], c.row, views, 2, c.host, c.from);
    std::vector<std::string> calls;
    for (const std::string& l : net.journal)
      if (l.rfind("move_member", 0) == 0 || l.rfind("take_seat", 0) == 0 || l.rfind("request_swap", 0) == 0)
        calls.push_back(l);
    EXPECT_EQ(calls.empty() ? std::string() : calls.back(), c.call);
    // A refused call must not be followed by a second try of another kind.
    EXPECT_LE(calls.size(), 1u);
    EXPECT_STREQ(m->np_status, c.status);
  }
}

TEST(NetplayRoom, KeepMySeatRefusesRequestsForThirtySeconds) {
  FakeNet net;
  room_over(&net, "room-guest");
  char name[64];
  int32_t index = -1;
  ASSERT_TRUE(np_swap_poll(&net.table, 100.0, name, sizeof name, &index));
  EXPECT_STREQ(name, "Cid");
  EXPECT_EQ(index, 2);
  // Time is passed in, so no waiting is needed: a refusal at 100 lasts until 130, which makes 129
  // fall inside the window and 130.5 outside.
  np_swap_refuse(100.0);
  EXPECT_FALSE(np_swap_poll(&net.table, 129.0, name, sizeof name, &index));
  // np_swap_refuse is given no table, so it is the poll inside the window that has to turn the
  // pending request down.
  EXPECT_EQ(net.calls("answer_swap"), std::vector<std::string>{"answer_swap 0"});
  net.swap_from = "Dee";
  EXPECT_TRUE(np_swap_poll(&net.table, 130.5, name, sizeof name, &index));
  EXPECT_STREQ(name, "Dee");
}

TEST(NetplayRoom, GameRomPromptAndTheRoomSwitch) {
  LobbySnapshot s{};
  s.local_not_ready = true;
  EXPECT_TRUE(np_lobby_rom_prompt(s));
  np_lobby_rom_later();
  EXPECT_FALSE(np_lobby_rom_prompt(s));
  s.local_not_ready = false;
  // This call is more than a check: seeing the player ready is what drops the "Later", and the
  // next prompt depends on it.
  EXPECT_FALSE(np_lobby_rom_prompt(s));
  s.local_not_ready = true;
  EXPECT_TRUE(np_lobby_rom_prompt(s));  // readiness cleared the "Later"

  FakeNet net;
  LauncherModel* m = room_over(&net, "room-host");
  launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
  // Set beforehand to show that entering a room clears it, which makes the settings modal read the
  // client's values afresh.
  g_lobby_settings_synced = true;
  np_room_follow(m);
  EXPECT_EQ(m->view, LAUNCHER_VIEW_LOBBY);
  EXPECT_FALSE(g_lobby_settings_synced);
  m->np_room_info_open = m->np_lobby_mods_open = m->np_lan_room = m->np_list_requested = 1;
  net.in_room = 0;
  np_room_follow(m);
  EXPECT_EQ(m->view, LAUNCHER_VIEW_NETPLAY);
  EXPECT_FALSE(m->np_room_info_open || m->np_lobby_mods_open || m->np_lan_room || m->np_list_requested);
  // Without an in_room entry a LAN room counts.
  net.table.in_room = nullptr;
  // Leaving the room cleared this flag just above, so it must be set again for the fallback to
  // have something to find.
  m->np_lan_room = 1;
  np_room_follow(m);
  EXPECT_EQ(m->view, LAUNCHER_VIEW_LOBBY);
}

class NetplayRoomScreens : public ImguiContext {
 protected:
  void SetUp() override {
    ImguiContext::SetUp();
    screens_apply(&theme_, 1.0f);
    // Comes after the base SetUp because GetIO needs a current ImGui context.
    ImGui::GetIO().DisplaySize = ImVec2(1100.0f, 700.0f);
  }
};

TEST_F(NetplayRoomScreens, TheRoomAsksForMembersAndReportsReadiness) {
  FakeNet net;
  LauncherModel* m = room_over(&net, "room-host");
  np_room_follow(m);
  for (int i = 0; i < 2; ++i) frame([&] { draw_lobby(m, &theme_); });
  EXPECT_FALSE(net.calls("get_member").empty());
  // The expected value is asked of the model, so the check holds whether or not a ROM is
  // launchable at this point.
  EXPECT_EQ(net.calls("set_local_ready").back(), "set_local_ready " + std::to_string(launcher_model_can_launch(m) ? 1 : 0));
  net.in_room = 0;
  frame([&] { draw_lobby(m, &theme_); });  // leaving: one line, no snapshot
}

// The row's own buttons take their presses from the row's selectable under
// them: in the frame at 1100 x 620, the host drags Cid's handle (P3) onto
// the open slot P4, then kicks Bob (P2) with the boot.
TEST_F(NetplayRoomScreens, TheHostsHandleAndKickTakeTheirPresses) {
  FakeNet net;
  LauncherModel* m = room_over(&net, "room-host");
  // A ready player: no ROM prompt over the room.
  m->rom_selected = 1;
  // The fields are filled in directly; the test does not create a file at this path.
  std::snprintf(m->rom_path, sizeof m->rom_path, "%s", "/tmp/room_test.bin");
  std::snprintf(m->rom_size_text, sizeof m->rom_size_text, "%s", "0.50 MB");
  m->rom_status = 1;
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1100.0f, 620.0f);
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      ImGui::NewFrame();
      draw_ui(m, &theme_, 1100);
      ImGui::Render();
    }
  };
  auto at = [&](float x, float y, int n = 1) {
    fui_imgui_mouse_pos(io, x, y);
    frames(n);
  };
  frames(3);
  // Nothing here calls np_room_follow, so drawing the frames must have switched to the lobby. The
  // fixed coordinates below mean nothing in another view.
  ASSERT_EQ(m->view, LAUNCHER_VIEW_LOBBY);
  at(38, 294, 2);  // Cid's handle
  fui_imgui_mouse_button(io, 0, true);
  frames(2);
  // Five stops with the button held: ImGui starts a drag only after the mouse has moved past a
  // threshold, and the target must be drawn while the drag is under way.
  for (float y = 300; y <= 340; y += 10) at(40, y, 2);
  at(60, 340, 3);  // over P4
  fui_imgui_mouse_button(io, 0, false);
  // The release is only seen by the next frame, where the drop is delivered.
  frames(2);
  EXPECT_EQ(net.calls("move_member"), std::vector<std::string>{"move_member 2 3"});
  at(622, 244, 2);  // Bob's boot
  fui_imgui_mouse_button(io, 0, true);
  // Press and release fall in separate frames, so that the button sees the mouse go down on it
  // before it comes up.
  frames(1);
  fui_imgui_mouse_button(io, 0, false);
  frames(2);
  EXPECT_EQ(net.calls("kick_member"), std::vector<std::string>{"kick_member 1"});
  // The model is shared with the tests after this one.
  m->rom_selected = 0;
  m->rom_path[0] = 0;
  std::snprintf(m->rom_size_text, sizeof m->rom_size_text, "%s", "--");
  m->rom_status = 0;
}

}  // namespace
