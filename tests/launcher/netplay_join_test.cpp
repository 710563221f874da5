// Joining over the fake client: the selected row, the password and direct
// dialogs' rules, host addresses, a busy guest port range; chat sending and
// hiding; the report.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_model.h"
#include "launcher/screens/fui_moderation.h"
#include "launcher/screens/fui_netplay.h"
#include "tests/launcher/fake_netplay.h"
#include "tests/launcher/screens_test_support.h"

namespace fs = std::filesystem;

namespace {

// Shared by the joining, chat and report tests. join_over sets it up anew, so one test's
// selection, password or status does not reach the next.
LauncherModel s_join;

// Leaves the scenario to the test, which can load one before or after this call, as the model
// holds the address of the fake's table and sees later changes. For the same reason the FakeNet
// must outlive the use of the model.
LauncherModel* join_over(FakeNet* net) {
  FerroxLauncherCIntegration in{};
  in.netplay_offered = 1;
  in.netplay = &net->table;
  launcher_model_init(&s_join, nullptr, &in, nullptr);
  s_join.netplay_available = 1;
  s_join.netplay = &net->table;
  std::strcpy(s_join.nickname, "Ann");
  return &s_join;
}

// Zeroes the whole record first so that the fields not written here have a known value. snprintf
// cuts text that is too long and still ends it with a zero.
FerroxLauncherCNetplayHostAddress address(const char* a) {
  FerroxLauncherCNetplayHostAddress h;
  std::memset(&h, 0, sizeof h);
  std::snprintf(h.address, sizeof h.address, "%s", a);
  std::snprintf(h.label, sizeof h.label, "label %s", a);
  return h;
}

TEST(NetplayJoin, SelectedRowJoinsOrAsksForThePassword) {
  FakeNet net;
  ASSERT_TRUE(net.scenario("lan"));
  LauncherModel* m = join_over(&net);
  // -1 means that no row is selected, so there is nothing to fetch and the player is asked to
  // choose.
  m->np_selected_lobby = -1;
  np_join_selected(m);
  EXPECT_STREQ(m->np_status, "Select a lobby from the server list.");
  m->np_selected_lobby = 3;  // the row whose fetch fails
  np_join_selected(m);
  EXPECT_STREQ(m->np_status, "Selected lobby is no longer available.");

  m->np_selected_lobby = 1;  // locked
  // A password left from an earlier try. Opening the dialog for a locked row must empty the field,
  // and the join itself waits for the dialog, so no join_lobby call is made yet.
  std::strcpy(m->np_join_password, "old");
  np_join_selected(m);
  EXPECT_TRUE(m->np_join_lobby_open);
  EXPECT_STREQ(m->np_join_password, "");
  EXPECT_TRUE(net.calls("join_lobby").empty());

  m->np_selected_lobby = 0;
  m->np_status[0] = 0;
  np_join_selected(m);
  ASSERT_EQ(net.calls("join_lobby").size(), 1u);
  EXPECT_EQ(net.calls("join_lobby")[0].rfind("join_lobby lan:127.0.0.1:7777  0.0.0.0:", 0), 0u);
  EXPECT_TRUE(m->np_lan_room);
  EXPECT_STREQ(m->np_lan_room_address, "127.0.0.1:7777");
  EXPECT_EQ(m->np_room_max_players, 2);

  // A row of max players 0 or 1 takes the model's room size.
  for (int32_t max : {0, 1}) {
    net.lobbies[0].max_players = max;
    // 99 is a mark that neither the row nor the model would give, so the check proves that the
    // join wrote the size. A row with 2 players, as above, is taken as it stands.
    m->np_room_max_players = 99;
    np_join_selected(m);
    EXPECT_EQ(m->np_room_max_players, launcher_model_netplay_room_max_players(m, 1));
  }
  struct Row {
    int32_t result;
    const char* status;
  } rows[] = {{-3, "No LAN/Direct IP lobby at that address. If the host is online, join from the server list."},
              {-1, "Could not join lobby."}};
  // The same result codes as in the two dialogs, but -3 here adds advice to join from the server
  // list.
  for (const Row& r : rows) {
    net.join_result = r.result;
    np_join_selected(m);
    EXPECT_STREQ(m->np_status, r.status);
  }
}

TEST(NetplayJoin, EachDialogGivesItsFailureTexts) {
  struct Row {
    bool direct;
    int32_t result;
    const char* status;
  } rows[] = {
      {false, -2, "Incorrect password."},
      {false, -3, "No LAN/Direct IP lobby at that address."},
      {false, -1, "Could not join lobby."},
      {true, -2, "Incorrect password."},
      {true, -3,
       "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and the firewall "
       "allows the game port."},
      {true, -1, "Could not join (lobby full, already started, or game/version mismatch)."},
  };
  // Every row runs a failure and then a success on the same model. The second half thus also shows
  // that a success removes the failure text and closes the dialog.
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.direct ? "direct " : "lobby ") + std::to_string(r.result));
    FakeNet net;
    ASSERT_TRUE(net.scenario("lan"));
    LauncherModel* m = join_over(&net);
    m->np_selected_lobby = 1;
    std::strcpy(m->np_join_password, "pw");
    std::strcpy(m->np_direct_port, "7790");
    net.join_result = r.result;
    EXPECT_FALSE(r.direct ? np_join_direct_submit(m) : np_join_lobby_submit(m));
    EXPECT_STREQ(m->np_status, r.status);
    net.join_result = 0;
    (r.direct ? m->np_join_direct_open : m->np_join_lobby_open) = 1;
    EXPECT_TRUE(r.direct ? np_join_direct_submit(m) : np_join_lobby_submit(m));
    EXPECT_STREQ(m->np_status, "");
    EXPECT_FALSE(m->np_join_lobby_open || m->np_join_direct_open);
    EXPECT_TRUE(m->np_lan_room);
    EXPECT_STREQ(m->np_lan_room_address, r.direct ? "127.0.0.1:7790" : "127.0.0.1:7778");
    EXPECT_EQ(net.calls("join_lobby").back().rfind(r.direct ? "join_lobby lan:127.0.0.1:7790 pw 0.0.0.0:"
                                                            : "join_lobby lan:127.0.0.1:7778 pw 0.0.0.0:",
                                                   0),
              0u);
  }
  // An empty host or a bad port joins nothing.
  FakeNet net;
  LauncherModel* m = join_over(&net);
  m->np_direct_host[0] = 0;
  EXPECT_FALSE(np_join_direct_submit(m));
  std::strcpy(m->np_direct_host, "10.0.0.9");
  // The host is valid by now, so port 0 alone must cause the refusal.
  std::strcpy(m->np_direct_port, "0");
  EXPECT_FALSE(np_join_direct_submit(m));
  EXPECT_TRUE(net.calls("join_lobby").empty());
}

TEST(NetplayJoin, DirectPortRule) {
  struct Row {
    const char* port;
    bool ok;
  } rows[] = {{"0", false}, {"65536", false}, {"77a", false}, {"", false}, {"1", true}, {"65535", true}, {"7777", true}};
  // The accepted range is 1 to 65535 with both ends included. The whole text has to be a number,
  // so "77a" is refused and not read as 77.
  for (const Row& r : rows) EXPECT_EQ(np_direct_port_valid(r.port), r.ok) << r.port;
}

TEST(NetplayJoin, HostAddressesAskOnlyEightAndListEachOnce) {
  FakeNet net;
  LauncherModel* m = join_over(&net);
  for (const char* a : {"10.0.0.1", "10.0.0.2", "10.0.0.1", "", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6", "10.0.0.7"})
    net.host_addresses.push_back(address(a));
  std::strcpy(m->np_preferred_ip, "10.0.0.3");
  np_refresh_host_ip(m);
  const std::vector<std::string> asked = net.calls("host_address");
  ASSERT_EQ(asked.size(), 8u);
  EXPECT_EQ(asked.back(), "host_address 7");
  ASSERT_EQ(m->np_host_address_count, 6);
  EXPECT_STREQ(m->np_host_addresses[2].address, "10.0.0.3");
  EXPECT_STREQ(m->np_host_address, "10.0.0.3");

  // A preferred address no longer reported falls back to the first, which becomes preferred.
  std::strcpy(m->np_preferred_ip, "192.168.9.9");
  np_refresh_host_ip(m);
  EXPECT_STREQ(m->np_host_address, "10.0.0.1");
  EXPECT_STREQ(m->np_preferred_ip, "10.0.0.1");

  net.host_addresses.clear();
  // With no reported addresses, the client's single local address becomes the one entry and gets a
  // fixed label. If that is empty too, the field holds the text "Unavailable", which
  // np_host_can_create refuses as an address.
  net.local_address = "192.168.1.5";
  np_refresh_host_ip(m);
  ASSERT_EQ(m->np_host_address_count, 1);
  EXPECT_STREQ(m->np_host_addresses[0].label, "Local network");
  EXPECT_STREQ(m->np_host_address, "192.168.1.5");
  net.local_address.clear();
  np_refresh_host_ip(m);
  EXPECT_STREQ(m->np_host_address, "Unavailable");
}

TEST(NetplayJoin, ConnectAndListStatesAndABusyGuestPortRange) {
  FakeNet net;
  LauncherModel* m = join_over(&net);
  struct Row {
    int32_t connected, connecting;
    size_t connects;
    const char* status;
  } rows[] = {{1, 0, 0, "kept"}, {0, 1, 0, "Connecting to lobby server…"}, {0, 0, 1, "Connecting to lobby server…"}};
  // A new connection is started just when the client is neither connected nor connecting. The name
  // and the list request go out in all three cases. An existing connection leaves the status
  // alone, while the other two rows replace it with the connecting text.
  for (const Row& r : rows) {
    net.journal.clear();
    net.connected = r.connected;
    net.connecting = r.connecting;
    std::strcpy(m->np_status, "kept");
    // Cleared so that the check after the call shows the flag being set in this row and not in the
    // one before.
    m->np_list_requested = 0;
    np_connect_and_list(m);
    EXPECT_EQ(net.calls("connect").size(), r.connects);
    EXPECT_EQ(net.calls("set_player_name"), std::vector<std::string>{"set_player_name Ann"});
    EXPECT_EQ(net.calls("refresh_lobbies").size(), 1u);
    EXPECT_TRUE(m->np_list_requested);
    EXPECT_STREQ(m->np_status, r.status);
  }

  // Every guest port 7778-7809 held on 127.0.0.1.
  std::vector<int> held;
  // These 32 ports are the whole range a guest tries for its own end. Holding them on the loopback
  // address is enough for the join to find them busy.
  for (int port = 7778; port <= 7809; ++port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      GTEST_SKIP() << "port " << port << " is taken on this machine";
    }
    // The descriptors stay open until the join has been checked; closing one earlier would free a
    // port for it.
    held.push_back(fd);
  }
  ASSERT_TRUE(net.scenario("lan"));
  m->np_selected_lobby = 0;
  net.journal.clear();
  np_join_selected(m);
  EXPECT_STREQ(m->np_status, "No free UDP port near 7778. Try again.");
  // The search for a port comes before the client is called, so a join that finds none leaves
  // nothing behind to undo.
  EXPECT_TRUE(net.calls("join_lobby").empty());
  for (int fd : held) close(fd);
}

class NetplayChat : public ImguiContext {
 protected:
  void SetUp() override {
    ImguiContext::SetUp();
    screens_apply(&theme_, 1.0f);
  }
};

// Builds one chat line from a zeroed record. The message id is made from the sender, "m-Bob" for
// Bob, so several lines by one sender share an id. The marker is what the chat panel compares to
// notice a new line.
FerroxLauncherCNetplayChatLine line(const char* sender, const char* account, const char* text, int32_t self,
                                    int32_t system, float marker) {
  FerroxLauncherCNetplayChatLine l;
  std::memset(&l, 0, sizeof l);
  std::snprintf(l.sender, sizeof l.sender, "%s", sender);
  std::snprintf(l.account_id, sizeof l.account_id, "%s", account);
  std::snprintf(l.message_id, sizeof l.message_id, "m-%s", sender);
  std::snprintf(l.text, sizeof l.text, "%s", text);
  l.is_self = self;
  l.is_system = system;
  l.marker = marker;
  return l;
}

TEST_F(NetplayChat, SendingTrimsBlanksAndKeepsAFailedText) {
  FakeNet net;
  LauncherModel* m = join_over(&net);
  // The chat panel and np_chat_send reach the client through these four entries and not through
  // the table itself, in the order user data, send, count and get.
  const ChatPanelIo io{net.table.user_data, net.table.send_chat, net.table.chat_count, net.table.get_chat};
  LauncherChatInput in{};
  std::strcpy(in.input, "    ");
  // Blanks alone count as handled: the result is true although nothing is sent.
  EXPECT_TRUE(np_chat_send(m, io, "Chat is not available in this room.", &in));
  EXPECT_TRUE(net.calls("send_chat").empty());
  std::strcpy(in.input, "  hello there  ");
  EXPECT_TRUE(np_chat_send(m, io, "Chat is not available in this room.", &in));
  // Blanks are trimmed at both ends while the one between the words stays. The field is emptied
  // after the client has accepted the text.
  EXPECT_EQ(net.calls("send_chat"), std::vector<std::string>{"send_chat hello there"});
  EXPECT_STREQ(in.input, "");
  // A result other than 0 is a failure. The text stays in the field so the player can send it
  // again, and the status takes the message the caller passed in.
  net.send_result = 1;
  std::strcpy(in.input, "again");
  EXPECT_FALSE(np_chat_send(m, io, "Chat is not available in this room.", &in));
  EXPECT_STREQ(in.input, "again");
  EXPECT_STREQ(m->np_status, "Chat is not available in this room.");

  // A typed emoji is sent as its sequence, not as the display form's sprite.
  net.send_result = 0;
  char shown[64];
  // Puts the text into the form the input field holds after typing. np_chat_send has to turn that
  // form back, so other players receive the plain emoji sequence.
  emoji_display("gg \xF0\x9F\x98\x80", shown, sizeof shown);
  std::strcpy(in.input, shown);
  EXPECT_TRUE(np_chat_send(m, io, "Chat is not available in this room.", &in));
  EXPECT_EQ(net.calls("send_chat").back(), "send_chat gg \xF0\x9F\x98\x80");
}

TEST_F(NetplayChat, IgnoredSendersAreHiddenAndANewLineScrollsOnce) {
  const fs::path dir = fs::temp_directory_path() / ("fui-chat-" + std::to_string(getpid()));
  fs::create_directories(dir);
  ferrox_moderation_load(dir.c_str());
  ferrox_moderation_set("acct-ig", "Ig", FERROX_MODERATION_IGNORED);
  ferrox_moderation_set("acct-bl", "Bl", FERROX_MODERATION_BLOCKED);
  // The player's own account is blocked too, so the line marked is_self below tests that one's own
  // lines are exempt from hiding.
  ferrox_moderation_set("acct-me", "Me", FERROX_MODERATION_BLOCKED);
  FakeNet net;
  LauncherModel* m = join_over(&net);
  // Thirty lines are more than the 300 pixel high room can show, which gives the log a scroll
  // range. The markers rise through the whole list, and the system line ends it with 43.
  for (int i = 0; i < 30; ++i) net.chat.push_back(line("Bob", "acct-bob", "filler line", 0, 0, float(i)));
  net.chat.push_back(line("Ig", "acct-ig", "hidden", 0, 0, 40.0f));
  net.chat.push_back(line("Bl", "acct-bl", "hidden too", 0, 0, 41.0f));
  net.chat.push_back(line("Me", "acct-me", "mine", 1, 0, 42.0f));
  net.chat.push_back(line("", "", "system says", 0, 1, 43.0f));
  const ChatPanelIo io{net.table.user_data, net.table.send_chat, net.table.chat_count, net.table.get_chat};
  float scroll = -1.0f, max_scroll = 0.0f, content = 0.0f;
  // Draws one frame and then reads the log window's scroll position, range and content height into
  // the variables above. ImGui composes a child window's name from its parent's, so the log is
  // found by a part of its name.
  auto draw = [&] {
    frame([&] {
      ImGui::BeginChild("room", ImVec2(400.0f, 300.0f));
      draw_chat_panel(m, &theme_, io, "chat", "CHAT", "nobody yet", "Say something", "Chat is not available in this room.",
                      &m->np_lobby_chat);
      ImGui::EndChild();
    });
    ImGuiWindow* log = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      if (std::strstr(w->Name, "##chat_log")) log = w;
    ASSERT_NE(log, nullptr);
    scroll = log->Scroll.y;
    max_scroll = log->ScrollMax.y;
    content = log->ContentSize.y;
  };
  // Two frames are needed because ImGui applies a scroll request when the window begins again,
  // after the new line has been measured.
  draw();
  draw();
  // The panel remembers the marker of the last line. While it stays the same there is no new
  // scroll, which lets the player read older lines undisturbed.
  EXPECT_FLOAT_EQ(m->np_lobby_chat.last_marker, 43.0f);
  EXPECT_GT(max_scroll, 0.0f);
  EXPECT_FLOAT_EQ(scroll, max_scroll);
  // The player scrolls up; without a new line it stays there.
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::strstr(w->Name, "##chat_log")) w->Scroll.y = 0.0f, w->ScrollTarget.y = 0.0f;
  draw();
  EXPECT_FLOAT_EQ(scroll, 0.0f);
  // Marker 44 differs from the remembered 43, so the log goes to its end once more, even though
  // the player had scrolled to the top.
  net.chat.push_back(line("Bob", "acct-bob", "new", 0, 0, 44.0f));
  draw();
  draw();
  EXPECT_FLOAT_EQ(scroll, max_scroll);

  // Hidden: the ignored and the blocked sender; shown: one's own line although
  // listed, and the system line. Unlisting both adds exactly their two lines.
  const float hidden = content;
  ferrox_moderation_set("acct-me", nullptr, 0);
  draw();
  draw();
  // Unlisting the player's own account must not change the height, since that line was drawn all
  // along.
  EXPECT_FLOAT_EQ(content, hidden);
  ferrox_moderation_set("acct-ig", nullptr, 0);
  ferrox_moderation_set("acct-bl", nullptr, 0);
  draw();
  draw();
  // The two senders have one line each, so the content grows by two line heights with their
  // spacing; the tolerance of one pixel absorbs rounding.
  EXPECT_NEAR(content - hidden, 2.0f * ImGui::GetTextLineHeightWithSpacing(), 1.0f);
  fs::remove_all(dir);
}

TEST(NetplayReport, ReasonOutOfRangeAndBothResults) {
  FakeNet net;
  LauncherModel* m = join_over(&net);
  m->np_report_open = 1;
  // There is no reason with this index. The send with a message id below must bring it back to 0
  // before it is used to look into kReasons.
  m->np_report_reason = 9;
  // Without a message id the report is refused before the client is called.
  EXPECT_FALSE(np_report_send(m));  // no message id
  EXPECT_TRUE(net.calls("report_message").empty());
  std::strcpy(m->np_report_message_id, "msg-7");
  std::strcpy(m->np_report_note, "rude");
  net.report_result = 1;
  EXPECT_FALSE(np_report_send(m));
  // The failure text goes to the dialog's own error field and not to the status line.
  EXPECT_STREQ(m->np_report_error, "Could not send the report. Are you still connected?");
  EXPECT_EQ(m->np_report_reason, 0);
  EXPECT_STREQ(kReasons[m->np_report_reason].label, "Harassment");
  net.report_result = 0;
  // Nothing is typed again, so this also shows that the failed try kept the message id and the
  // note.
  EXPECT_TRUE(np_report_send(m));
  EXPECT_FALSE(m->np_report_open);
  EXPECT_STREQ(m->np_status, "Report sent to the moderation queue.");
  EXPECT_EQ(net.calls("report_message").back(), "report_message msg-7 1 harassment rude");
}

}  // namespace
