// Hosting and automatch over the fake client: the Create Lobby rule, creation
// with real port probes, the room size, and the match offer's dialog.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "imgui_internal.h"
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_udp.h"
#include "launcher/screens/fui_netplay.h"
#include "tests/launcher/fake_netplay.h"
#include "tests/launcher/screens_test_support.h"

namespace {

// Shared by all the hosting tests. host_over sets it up anew each time, so dialog fields and flags
// do not carry over from one test to the next.
LauncherModel s_host;

// Hands back a model on which the host action has already run, so the dialog is open and its
// fields are filled. Mode 1 goes with "host-lan"; the other scenarios, "automatch" among them, get
// mode 2. The nickname has to be set before the action, which otherwise asks for a name and opens
// no host dialog. The calls made by the action are already in the fake's journal when a test
// starts.
LauncherModel* host_over(FakeNet* net, const char* scenario) {
  EXPECT_TRUE(net->scenario(scenario));
  FerroxLauncherCIntegration in{};
  in.netplay_offered = 1;
  in.netplay = &net->table;
  launcher_model_init(&s_host, nullptr, &in, nullptr);
  s_host.netplay_available = 1;
  s_host.netplay = &net->table;
  std::strcpy(s_host.nickname, "Ann");
  s_host.np_mode = std::strcmp(scenario, "host-lan") == 0 ? 1 : 2;
  np_host_lobby_action(&s_host);
  return &s_host;
}

// A UDP port held on 127.0.0.1 for the test's lifetime; 0 when none could be.
struct HeldPort {
  int fd = -1, port = 0;
  // Looks through up to 200 start ports for a pair p and p + 1 that are both free, and binds the
  // first. The second is left unbound because the creation tests expect np_host_create to get it.
  explicit HeldPort(int first) {
    for (int p = first; p < first + 200 && fd < 0; ++p) {
      if (!launcher_udp_port_available(p) || !launcher_udp_port_available(p + 1)) continue;
      fd = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(uint16_t(p));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        // Set after a successful bind alone, so a port of 0 tells the test that nothing is held.
        port = p;
      } else {
        close(fd);
        // Back to -1, which lets the loop go on to the next port and keeps the destructor from
        // closing the same descriptor again.
        fd = -1;
      }
    }
  }
  ~HeldPort() {
    if (fd >= 0) close(fd);
  }
};

TEST(NetplayHost, TheActionPreparesTheDialog) {
  FakeNet net;
  LauncherModel* m = host_over(&net, "host-online");
  EXPECT_TRUE(m->np_host_modal_open);
  EXPECT_FALSE(m->np_host_from_lan);
  EXPECT_STREQ(m->np_lobby_name, "Ann's Lobby");
  EXPECT_EQ(m->np_host_address_count, 2);
  EXPECT_FALSE(net.calls("refresh_lobbies").empty());  // online: connected and listed
  // The dialog flag is still set from the first action and must be cleared, or the check below
  // could not tell that the second action left it closed.
  m->np_host_modal_open = 0;
  m->nickname[0] = 0;
  // The missing name is asked for even though the client is not signed in, so the name comes
  // before the sign-in.
  net.sign_in_state = 3;
  np_host_lobby_action(m);
  EXPECT_FALSE(m->np_host_modal_open);
  EXPECT_TRUE(m->np_name_modal_open);  // a name first
}

TEST(NetplayHost, CreateLobbyEnableRule) {
  FakeNet net;
  LauncherModel* m = host_over(&net, "host-lan");
  struct Row {
    const char* address;
    const char* port;
    bool ok;
  } rows[] = {{"Detecting...", "7777", false}, {"Unavailable", "7777", false}, {"", "7777", false},
              {"127.0.0.1", "", false},        {"127.0.0.1", "0", false},     {"127.0.0.1", "70000", false},
              {"127.0.0.1", "77a", false},     {"127.0.0.1", "7777", true}};
  // The address field can hold a status text instead of an address, and the rule must refuse those
  // as well as an empty one. Of the ports, 0 and 70000 lie outside 1 to 65535 and "77a" is not a
  // whole number.
  for (const Row& r : rows) {
    std::strcpy(m->np_host_address, r.address);
    std::strcpy(m->np_host_port, r.port);
    EXPECT_EQ(np_host_can_create(m), r.ok) << r.address << " " << r.port;
  }
}

// Creation writes the network settings file below the working folder: a
// temporary one of its own.
class NetplayHostFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place with the name it made.
    char folder[] = "/tmp/netplay_host_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    // The old working folder has to be noted before the chdir, since TearDown returns to it.
    ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // Leave the folder before deleting it, so that later tests in this process do not run in a
    // removed one. The error_code form of remove_all keeps a failed clean-up from throwing.
    EXPECT_EQ(chdir(old_), 0);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string dir_;
  char old_[4096] = {};
};

TEST_F(NetplayHostFiles, ALinkLobbyIsCreatedForFour) {
  FakeNet net;
  LauncherModel* m = host_over(&net, "host-online");
  net.lobby_kind = 1;
  ASSERT_EQ(np_host_room_limit(m), 2);  // the game's own player count
  m->np_host_max_players = 2;
  ASSERT_TRUE(np_host_create(m));
  const std::string sent = net.calls("create_lobby").back();
  // The recorded call ends with the LAN flag and the room size, so the last four characters " 0 4"
  // mean an online lobby for four, although both the limit and the model's choice were 2.
  EXPECT_EQ(sent.substr(sent.size() - 4), " 0 4") << sent;
  EXPECT_EQ(m->np_room_max_players, 4);
  net.lobby_kind = 0;  // a standard lobby keeps the clamp
  // A successful creation closes the dialog, so it is opened again for the second one.
  m->np_host_modal_open = 1;
  ASSERT_TRUE(np_host_create(m));
  EXPECT_EQ(net.calls("create_lobby").back().substr(net.calls("create_lobby").back().size() - 4), " 0 2");
}

TEST_F(NetplayHostFiles, CreationWithRealPortProbes) {
  HeldPort held(47300);
  if (!held.port) GTEST_SKIP() << "no pair of free ports near 47300";
  const std::string typed = std::to_string(held.port), next = std::to_string(held.port + 1);
  {
    FakeNet net;
    LauncherModel* m = host_over(&net, "host-online");
    // The typed port is the held one. An online lobby moves on to the next free port: with 47300
    // held, 47301 is sent to the client and written back into the port field.
    std::strcpy(m->np_host_port, typed.c_str());
    ASSERT_TRUE(np_host_create(m));
    EXPECT_EQ(net.calls("create_lobby").back(), "create_lobby Ann's Lobby " + std::string(m->np_host_address) + ":" +
                                                     next + "  0 2");
    EXPECT_EQ(std::string(m->np_host_port), next);
    EXPECT_FALSE(m->np_host_modal_open);
    EXPECT_FALSE(m->np_lan_room);  // online and connected
    EXPECT_EQ(m->np_room_max_players, 2);
  }
  {
    FakeNet net;
    LauncherModel* m = host_over(&net, "host-lan");
    std::strcpy(m->np_host_port, typed.c_str());
    // A LAN lobby does not move to another port. The same held port makes creation stop with a
    // message and nothing is sent.
    EXPECT_FALSE(np_host_create(m));
    EXPECT_EQ(std::string(host_create_status),
              "Port " + typed + " is already in use. Choose a different port for this LAN lobby.");
    EXPECT_TRUE(net.calls("create_lobby").empty());

    std::strcpy(m->np_host_port, next.c_str());
    // Here the port itself is free and the client's answer decides: -4 gives the same port message
    // as a failed probe, -1 the general one.
    net.create_result = -4;
    EXPECT_FALSE(np_host_create(m));
    EXPECT_EQ(std::string(host_create_status),
              "Port " + next + " is already in use. Choose a different port for this LAN lobby.");
    net.create_result = -1;
    EXPECT_FALSE(np_host_create(m));
    EXPECT_STREQ(host_create_status, "Could not create lobby.");

    // A rejected name stops before the media and port checks.
    host_create_status[0] = 0;
    net.rejected_names = {"Ann's Lobby"};
    // The held port is typed on purpose. If the port were probed before the name was checked,
    // host_create_status would carry the port message instead of staying empty.
    std::strcpy(m->np_host_port, typed.c_str());
    EXPECT_FALSE(np_host_create(m));
    EXPECT_STREQ(m->np_host_error, "That lobby name can't be used. Please rename the lobby.");
    EXPECT_STREQ(host_create_status, "");
    net.rejected_names.clear();
    net.create_result = 0;
    std::strcpy(m->np_host_port, next.c_str());
    ASSERT_TRUE(np_host_create(m));
    EXPECT_TRUE(m->np_lan_room);
    EXPECT_EQ(net.calls("create_lobby").back().substr(net.calls("create_lobby").back().size() - 4), " 1 2");
  }
}

TEST(NetplayHost, PlayersAndRollbackAnswers) {
  FakeNet net;
  LauncherModel* m = host_over(&net, "host-online");
  m->np_rollback = 1;
  // The three answers build on each other: -1 leaves the rollback flag at 1, 0 clears it, and 3
  // sets it again from the cleared state.
  net.set_max_players_answer = -1;
  np_host_pick_players(m, 2);
  EXPECT_EQ(m->np_rollback, 1);
  net.set_max_players_answer = 0;
  np_host_pick_players(m, 2);
  EXPECT_EQ(m->np_rollback, 0);
  net.set_max_players_answer = 3;
  np_host_pick_players(m, 2);
  EXPECT_EQ(m->np_rollback, 1);
}

class NetplayHostScreens : public ImguiContext {
 protected:
  void SetUp() override {
    ImguiContext::SetUp();
    screens_apply(&theme_, 1.0f);
  }
  // Asks inside a frame of its own because ImGui looks up a popup's name relative to the current
  // window. The title must therefore be queried at the level where the dialog was opened.
  bool open(const char* title) {
    bool is_open = false;
    frame([&] { is_open = ImGui::IsPopupOpen(title); });
    return is_open;
  }
};

TEST_F(NetplayHostScreens, LinkLobbyForcesFourPlayers) {
  FakeNet net;
  LauncherModel* m = host_over(&net, "host-online");
  net.lobby_kind = 1;
  // Two consoles of two players each, also for a 2-player game.
  ASSERT_EQ(np_host_room_limit(m), 2);
  for (int i = 0; i < 2; ++i) frame([&] { draw_netplay_host_modal(m, &theme_); });
  EXPECT_EQ(m->np_host_max_players, 4);
  net.lobby_kind = 0;
  // Drawing the dialog adjusts the model: back on a standard lobby, the 4 left by the link lobby
  // is brought down to the room limit of 2.
  frame([&] { draw_netplay_host_modal(m, &theme_); });
  EXPECT_EQ(m->np_host_max_players, 2);
  EXPECT_TRUE(open("Host Lobby"));
}

// Nothing in the dialog reaches past its edge: the lobby type's combo holds
// its longer choice, the seat note of a link lobby wraps below it.
TEST_F(NetplayHostScreens, TheDialogsContentFitsItsWidth) {
  FakeNet net;
  LauncherModel* m = host_over(&net, "host-online");
  for (int32_t kind : {0, 1}) {
    net.lobby_kind = kind;
    // ImGui measures a window's content in one frame and uses the result in the next, so the first
    // frame after a change of kind still has old sizes. Three frames let them settle.
    for (int i = 0; i < 3; ++i) frame([&] { draw_netplay_host_modal(m, &theme_); });
    ImGuiWindow* w = ImGui::FindWindowByName("Host Lobby");
    ASSERT_NE(w, nullptr);
    // The room for content is the window's width less the padding on both sides, with half a pixel
    // allowed for rounding. A window 500 wide with a padding of 16 could hold 468.5.
    EXPECT_LE(w->ContentSize.x, w->Size.x - 2.0f * w->WindowPadding.x + 0.5f) << "kind " << kind;
  }
}

TEST_F(NetplayHostScreens, MatchOfferKeepsOneDialogAcrossStates) {
  FakeNet net;
  LauncherModel* m = host_over(&net, "automatch");
  // host_over opened the host dialog, which has no part in this test.
  m->np_host_modal_open = 0;
  auto draw = [&] { frame([&] { draw_netplay_automatch_modal(m, &theme_); }); };
  // Draws and asks in the same frame, so the answer includes what the dialog did with the state
  // just set.
  auto shown = [&] {
    bool is_open = false;
    frame([&] {
      draw_netplay_automatch_modal(m, &theme_);
      is_open = ImGui::IsPopupOpen("Match found");
    });
    return is_open;
  };
  net.automatch_state = 2;
  EXPECT_TRUE(shown());
  EXPECT_TRUE(m->np_match_offer_seen);
  net.automatch_state = 3;
  EXPECT_TRUE(shown());
  // A second frame in state 3 shows that the dialog stays open and was not just left over from
  // state 2.
  EXPECT_TRUE(shown());
  net.automatch_state = 0;
  // One frame in state 0 closes the dialog and clears the seen flag. That flag must fall, so that
  // the next offer, in state 2 below, opens the dialog again.
  draw();
  EXPECT_FALSE(m->np_match_offer_seen);
  EXPECT_FALSE(shown());
  net.automatch_state = 2;
  EXPECT_TRUE(shown());

  // The addresses are compared because the function returns a reference into the theme. Six
  // seconds still use the text colour, five the warning colour.
  EXPECT_EQ(&np_countdown_colour(&theme_, 6), &theme_.text);
  EXPECT_EQ(&np_countdown_colour(&theme_, 5), &theme_.warn);

  net.join_queue_result = 1;
  // A failed join shows the client's own error if there is one and a fixed text if it is empty.
  // The success at the end clears the status.
  net.automatch_error = "cooling down";
  np_automatch_queue(m, "ranked");
  EXPECT_STREQ(m->np_status, "cooling down");
  net.automatch_error.clear();
  np_automatch_queue(m, "");
  EXPECT_STREQ(m->np_status, "Could not join the automatch queue.");
  EXPECT_EQ(net.calls("join_queue").back(), "join_queue ");
  net.join_queue_result = 0;
  np_automatch_queue(m, "ranked");
  EXPECT_STREQ(m->np_status, "");
}

}  // namespace
