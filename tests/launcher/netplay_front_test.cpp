// The netplay front door over the fake client, headless: the online card's
// quiet sign-in, the lobby table's rows, players online, flags, the status
// upkeep, the footer's two forms and the automatch tooltips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "imgui_internal.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_model.h"
#include "launcher/screens/fui_moderation.h"
#include "launcher/screens/fui_netplay.h"
#include "tests/launcher/fake_netplay.h"
#include "tests/launcher/screens_test_support.h"

namespace fs = std::filesystem;

namespace {

// Shared by the tests through front_over, which sets it up anew on each call. Two pointers taken
// from front_over are therefore the same object, and the later call decides which fake client both
// of them reach.
LauncherModel s_front;

// Gives launcher_model_init the fake's table and then writes the netplay fields directly, so the
// pages find netplay offered and available whatever the set-up made of them. The model keeps the
// address of net's table, so the FakeNet must stay alive for as long as the model is drawn or
// acted on.
LauncherModel* front_over(FakeNet* net) {
  FerroxLauncherCIntegration in{};
  in.netplay_offered = 1;
  in.netplay = &net->table;
  launcher_model_init(&s_front, nullptr, &in, nullptr);
  s_front.netplay_available = 1;
  s_front.netplay = &net->table;
  std::strcpy(s_front.nickname, "Ann");
  network_settings_loaded = true;  // no file is read here
  return &s_front;
}

class NetplayFront : public ImguiContext {
 protected:
  void SetUp() override {
    ImguiContext::SetUp();
    // The base class must have made its ImGui context first: the GetIO call below works on the
    // current context, which a frame needs as well.
    screens_apply(&theme_, 1.0f);
    ImGui::GetIO().DisplaySize = ImVec2(1100.0f, 700.0f);
  }
};

TEST_F(NetplayFront, SavedSignInBeingCheckedKeepsTheOnlineCardDisabledForFiveSeconds) {
  FakeNet net;
  LauncherModel* m = front_over(&net);
  net.sign_in_state = 1;
  // The caller passes the time in seconds, so the wait is tested without sleeping. This first call
  // in state 1 starts the clock at 100.0. At 105.0 exactly five seconds have passed and the card
  // is still disabled; at 105.5 it is enabled with another line.
  NpOnlineCard c = np_online_card(m, 100.0);
  EXPECT_FALSE(c.enabled);
  EXPECT_STREQ(c.line, "Checking your saved sign-in…");
  c = np_online_card(m, 105.0);
  EXPECT_FALSE(c.enabled);
  c = np_online_card(m, 105.5);
  EXPECT_TRUE(c.enabled);
  EXPECT_STREQ(c.line, "Still checking your saved sign-in. Online play requires sign-in.");
  net.sign_in_state = 3;  // any other state resets the clock
  c = np_online_card(m, 106.0);
  EXPECT_TRUE(c.enabled);
  EXPECT_EQ(c.line, nullptr);
  net.sign_in_state = 1;
  // Proves the reset. Measured from 100.0 this would be seven seconds and the card would be
  // enabled, but the pass through state 3 makes 107.0 a new start.
  EXPECT_FALSE(np_online_card(m, 107.0).enabled);
  net.online_available = 0;
  EXPECT_STREQ(np_online_card(m, 120.0).body, "Online play requires Discord sign-in. Sign-in is currently unavailable.");
  // A table without a connect entry stands for a build without online play. online_available is
  // still 0 here, so this text must win over the one about sign-in being unavailable.
  net.table.connect = nullptr;
  c = np_online_card(m, 121.0);
  EXPECT_FALSE(c.enabled);
  EXPECT_STREQ(c.body, "Online play is not available in this build.");
}

TEST_F(NetplayFront, LobbyTableRowsAndPlayersOnline) {
  FakeNet net;
  ASSERT_TRUE(net.scenario("lan"));
  LauncherModel* m = front_over(&net);
  // Mode 1 is the LAN list and mode 2 further down the online one; the page passes the number on
  // to the client through set_browse_mode.
  m->np_mode = 1;
  launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
  frame([&] { draw_netplay(m, &theme_); });
  EXPECT_EQ(g_np_lobby_rows_shown, 3);  // the failing row alone is dropped
  EXPECT_EQ(net.calls("set_browse_mode").front(), "set_browse_mode 1");
  EXPECT_EQ(net.calls("refresh_lobbies").size(), 1u);
  EXPECT_TRUE(m->np_list_requested);
  // The rows are read from the client again on every frame, so the emptied list shows at once
  // although no second refresh is sent.
  net.lobbies.clear();
  frame([&] { draw_netplay(m, &theme_); });
  EXPECT_EQ(g_np_lobby_rows_shown, 0);
  EXPECT_EQ(net.calls("refresh_lobbies").size(), 1u);  // asked once while the page stays

  // The process id in the folder name keeps test runs going on at the same time from sharing a
  // moderation list.
  const fs::path dir = fs::temp_directory_path() / ("fui-front-" + std::to_string(getpid()));
  fs::create_directories(dir);
  ferrox_moderation_load(dir.c_str());
  ferrox_moderation_set("acct-blocked", "Blocked", FERROX_MODERATION_BLOCKED);
  ferrox_moderation_set("acct-ann", "Me", FERROX_MODERATION_BLOCKED);  // the local player is listed all the same
  ferrox_moderation_set("acct-ignored", "Quiet", FERROX_MODERATION_IGNORED);
  FakeNet online;
  ASSERT_TRUE(online.scenario("online"));
  // From here m and o are one object that talks to the online fake; the LAN fake's journal gets no
  // more entries.
  LauncherModel* o = front_over(&online);
  o->np_mode = 2;
  launcher_model_set_view(o, LAUNCHER_VIEW_NETPLAY);
  frame([&] { draw_netplay(o, &theme_); });
  EXPECT_EQ(g_np_online_rows_shown, 3);
  EXPECT_EQ(g_np_lobby_rows_shown, 1);
  EXPECT_EQ(online.calls("set_browse_mode").back(), "set_browse_mode 2");
  // The vector has one element, so the list went out once. It joins the blocked accounts with
  // semicolons in the order they were set and leaves out acct-ignored, whose level is not the
  // blocked one.
  EXPECT_EQ(online.calls("set_blocked"), std::vector<std::string>{"set_blocked acct-blocked;acct-ann"});
  fs::remove_all(dir);

  // Online mode without a sign-in goes to the sign-in page and draws nothing more.
  online.sign_in_state = 3;
  // Without this the lobby_count calls of the frame before would still be in the journal, and the
  // check for none below would fail.
  online.journal.clear();
  frame([&] { draw_netplay(o, &theme_); });
  EXPECT_EQ(o->view, LAUNCHER_VIEW_NETPLAY_SIGN_IN);
  EXPECT_TRUE(online.calls("lobby_count").empty());
}

TEST_F(NetplayFront, ARefusedIgnoreOrBlockIsToldOnTheStatusLine) {
  const fs::path dir = fs::temp_directory_path() / ("fui-refused-" + std::to_string(getpid()));
  fs::create_directories(dir);
  ferrox_moderation_load(dir.c_str());
  FakeNet online;
  ASSERT_TRUE(online.scenario("online"));
  // Copying an existing player fills the remaining fields with usable values; just the account id
  // and the name are then changed, to an id the moderation list refuses.
  online.players.push_back(online.players[1]);
  std::snprintf(online.players.back().account_id, sizeof online.players.back().account_id, "=odd");
  std::snprintf(online.players.back().name, sizeof online.players.back().name, "Odd");
  LauncherModel* o = front_over(&online);
  o->np_mode = 2;
  launcher_model_set_view(o, LAUNCHER_VIEW_NETPLAY);
  frame([&] { draw_netplay(o, &theme_); });
  // The count before any change. A refused ignore or block must leave the player's row in place,
  // so the number has to stay the same below.
  const int shown = g_np_online_rows_shown;
  const struct {
    int32_t level;
    const char* status;
  } cases[] = {
      {FERROX_MODERATION_BLOCKED, "Could not block Odd: the moderation list cannot store this account."},
      {FERROX_MODERATION_IGNORED, "Could not ignore Odd: the moderation list cannot store this account."},
  };
  for (const auto& c : cases) {
    o->np_status[0] = 0;
    EXPECT_FALSE(np_moderation_change(o, "=odd", "Odd", c.level));
    std::string text;
    frame([&] {
      // Logging collects the text drawn in this frame, which shows that the message reaches the
      // screen and not just the model. The buffer has to be copied before LogFinish, which empties
      // it.
      ImGui::LogToBuffer();
      draw_netplay(o, &theme_);
      text = ImGui::GetCurrentContext()->LogBuffer.c_str();
      ImGui::LogFinish();
    });
    EXPECT_STREQ(o->np_status, c.status) << "kept on the page";
    EXPECT_NE(text.find(c.status), std::string::npos) << text;
    EXPECT_EQ(g_np_online_rows_shown, shown);
  }
  // A change the list takes says nothing.
  o->np_status[0] = 0;
  EXPECT_TRUE(np_moderation_change(o, "acct-bob", "Bob", FERROX_MODERATION_BLOCKED));
  // Level 0 takes the account off the list again. The full-list cases below need acct-bob to be a
  // new account, since a listed one would be accepted.
  EXPECT_TRUE(np_moderation_change(o, "acct-bob", "Bob", 0));
  EXPECT_STREQ(o->np_status, "");
  // A full list refuses a new account and says so; a listed one still
  // changes its level.
  for (int i = ferrox_moderation_count(); i < FERROX_MODERATION_MAX; ++i)
    ferrox_moderation_set(("acct-" + std::to_string(i)).c_str(), "Filler", FERROX_MODERATION_IGNORED);
  ASSERT_EQ(ferrox_moderation_count(), FERROX_MODERATION_MAX);
  const struct {
    int32_t level;
    const char* status;
  } full[] = {
      {FERROX_MODERATION_BLOCKED,
       "Could not block Bob. The list is full (512 entries): remove one under Ignored & Blocked."},
      {FERROX_MODERATION_IGNORED,
       "Could not ignore Bob. The list is full (512 entries): remove one under Ignored & Blocked."},
  };
  for (const auto& c : full) {
    o->np_status[0] = 0;
    EXPECT_FALSE(np_moderation_change(o, "acct-bob", "Bob", c.level));
    EXPECT_STREQ(o->np_status, c.status);
  }
  o->np_status[0] = 0;
  // acct-7 is one of the fillers added as ignored above. Raising it to blocked needs no new entry,
  // so it succeeds while the list is at its maximum.
  EXPECT_TRUE(np_moderation_change(o, "acct-7", "Filler", FERROX_MODERATION_BLOCKED));
  EXPECT_STREQ(o->np_status, "");
  fs::remove_all(dir);
}

TEST_F(NetplayFront, ARefusedSettingsLineIsToldOnTheStatusLine) {
  FakeNet net;
  ASSERT_TRUE(net.scenario("lan"));
  LauncherModel* m = front_over(&net);
  m->np_mode = 1;
  launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
  // The note is a global text waiting to be shown. Drawing the page moves it to np_status and
  // empties it, so a later frame has nothing left to repeat.
  network_settings_note = "refused line";
  frame([&] { draw_netplay(m, &theme_); });  // the list request clears the status first
  EXPECT_STREQ(m->np_status, "refused line");
  EXPECT_EQ(network_settings_note, "") << "told once";
}

TEST_F(NetplayFront, ConnectingStatusBecomesCouldNotReach) {
  FakeNet net;
  LauncherModel* m = front_over(&net);
  m->np_mode = 1;
  launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
  // This frame uses up the page's single list request, which clears the status. Without it the
  // request would fall into the first row's frame and disturb the text under test.
  frame([&] { draw_netplay(m, &theme_); });
  struct Row {
    int32_t connected, connecting;
    const char* after;
  } rows[] = {{0, 1, "Connecting to lobby server…"}, {1, 0, ""}, {0, 0, "Could not reach lobby server."}};
  // The page rewrites its own connecting text from the client's state: still connecting keeps it,
  // connected clears it, and neither of the two turns it into the failure text.
  for (const Row& r : rows) {
    std::strcpy(m->np_status, "Connecting to lobby server…");
    net.connected = r.connected;
    net.connecting = r.connecting;
    frame([&] { draw_netplay(m, &theme_); });
    EXPECT_STREQ(m->np_status, r.after);
  }
}

TEST_F(NetplayFront, FlagsNeedTwoLetters) {
  struct Row {
    const char* code;
    bool drawn;
  } rows[] = {{"jp", true}, {"JP", true}, {"J1", false}, {"J", false}, {"JPN", false}, {"", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    float width = 0.0f, marker = 0.0f;
    frame([&] {
      // A known last item of width 3. When np_draw_country_flag draws nothing, GetItemRectSize
      // still reports this dummy, which is how the refused codes are recognised.
      ImGui::Dummy(ImVec2(3.0f, 3.0f));
      np_draw_country_flag(&theme_, r.code);
      width = ImGui::GetItemRectSize().x;
      // With the colour-emoji back end the pair is drawn in its display form
      // (the flag's sprite); without it or a sheet as "[JP]".
      char shown[64];
      emoji_display("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5", shown, sizeof shown);
      marker = ImGui::CalcTextSize(ferrox_emoji_backend_available() ? shown : "[JP]").x;
    });
    if (r.drawn)
      EXPECT_FLOAT_EQ(width, marker);
    else
      EXPECT_FLOAT_EQ(width, 3.0f);
  }
}

TEST_F(NetplayFront, FooterNarrowAndWideFormsAndAutomatchTooltips) {
  for (float width : {707.0f, 708.0f}) {
    FakeNet net;
    LauncherModel* m = front_over(&net);
    m->np_mode = 1;
    // The window's padding is added on both sides, so the footer gets exactly 707 or 708 pixels to
    // lay itself out in, one on either side of the switch between its forms.
    ImGui::GetIO().DisplaySize = ImVec2(width + 2.0f * ImGui::GetStyle().WindowPadding.x, 300.0f);
    // A click at x 175 lands on the wide form's "Host Lobby" (190 wide) and past the narrow "Actions" (160).
    ImVec2 at;
    // One input step per frame: the first frame finds where the footer starts, the second moves
    // the mouse there, the third presses and the fourth releases. A button reports its click on
    // release, and it must have been hovered before the press.
    for (int i = 0; i < 4; ++i) {
      ImGuiIO& io = ImGui::GetIO();
      if (i == 1) fui_imgui_mouse_pos(io, at.x + 175.0f, at.y + 23.0f);
      if (i == 2) fui_imgui_mouse_button(io, 0, true);
      if (i == 3) fui_imgui_mouse_button(io, 0, false);
      frame([&] {
        at = ImGui::GetCursorScreenPos();
        draw_netplay_list_footer(m, &theme_);
      });
    }
    EXPECT_EQ(m->np_host_modal_open != 0, width >= 708.0f) << width;
  }

  FakeNet net;
  LauncherModel* m = front_over(&net);
  struct Row {
    bool entry;
    int32_t available, state, waiting;
    const char* tip;
  } rows[] = {
      {false, 0, 0, 0, "This build has no automatch support yet"},
      {true, 0, 0, 0, "This lobby server does not offer automatch"},
      {true, 1, 2, 0, "Answer the match offer to continue"},
      {true, 1, 3, 0, "Answer the match offer to continue"},
      {true, 1, 1, 2, "Others are waiting in this queue - click to leave"},
      {true, 1, 1, 0, "Nobody else is waiting yet - click to leave"},
      {true, 1, 0, 0, "Queue for a match against anyone else waiting"},
  };
  // The table's function pointer is saved because the first row replaces it with null to act as a
  // client without that entry. net.automatch_available, set in the loop, is the fake's answer when
  // the entry is called.
  const auto entry = net.table.automatch_available;
  for (const Row& r : rows) {
    net.table.automatch_available = r.entry ? entry : nullptr;
    net.automatch_available = r.available;
    net.automatch_state = r.state;
    net.queue_waiting = r.waiting;
    // The checks run from outside in: entry missing, server not offering, then the state. In state
    // 1 the number waiting picks the text, so 2 gives the line about others waiting and 0 the line
    // about nobody else.
    EXPECT_STREQ(np_automatch_tooltip(m), r.tip);
  }
  net.automatch_state = 1;
  // 75 seconds are one minute and 15 seconds, shown as 1:15.
  net.queue_seconds = 75;
  char label[80];
  np_automatch_label(m, label, sizeof label);
  char expected[80];  // the bolt becomes its sprite when the colour-emoji back end draws it
  emoji_display("⚡ Queued 1:15", expected, sizeof expected);
  EXPECT_STREQ(label, expected);
}

}  // namespace
