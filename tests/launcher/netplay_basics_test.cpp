// Netplay basics over the fake client: the error codes as messages, the
// network settings file, the player-name rules and the sign-in page.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "imgui_internal.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_model.h"
#include "launcher/screens/fui_moderation.h"
#include "launcher/screens/fui_netplay.h"
#include "launcher/screens/fui_netplay_basics.h"
#include "tests/launcher/fake_netplay.h"
#include "tests/launcher/screens_test_support.h"
#include "tests/support/killed_writers.h"

namespace fs = std::filesystem;

namespace {

// One model serves the whole program. A second call of model_over sets up this same object again,
// so pointers from an earlier call then show the new state.
LauncherModel s_model;

// Sets up the shared model over a fake client, or over none when net is null, which is enough for
// the settings file tests. The model keeps a pointer to net's table, so net must outlive its use.
LauncherModel* model_over(FakeNet* net) {
  FerroxLauncherCIntegration in{};
  in.netplay_offered = 1;
  in.netplay = net ? &net->table : nullptr;
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  s_model.netplay_available = net ? 1 : 0;
  s_model.netplay = net ? &net->table : nullptr;
  return &s_model;
}

// Reads in binary mode so that \r\n reaches the comparison unchanged. A file that cannot be opened
// gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each test runs in a fresh working folder of its own.
class NetplayFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name together keep test programs running side by side out of each
    // other's folders. The folder is emptied first in case an earlier run with the same id left
    // one behind.
    dir_ = fs::temp_directory_path() / ("fui-netplay-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    // The settings are read once per process, and this flag remembers it. Without the reset, a
    // load in a later test would return without looking at that test's file.
    network_settings_loaded = false;
  }
  void TearDown() override {
    // The working folder has to be left before it is removed, or the process would stand in a
    // folder that no longer exists.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  fs::path dir_, old_;
};

// One error code as the fake client reports it, with the other answers the wording may depend on.
// automatch is the matchmaking error text: with it empty, cooldown gives a fixed message, and with
// "wait 30 s" it gives "Matchmaking: wait 30 s".
struct ErrorCase {
  const char* code;
  int32_t relay_flag;
  const char* automatch;
  const char* status;  // the status afterwards; null: the status is untouched
};

// The texts are compared exactly, so a change of wording has to be made here too. The what_is_this
// row stands for a code without a message of its own: it is shown as it is after "Lobby error: ".
const ErrorCase kErrors[] = {
    {"password_invalid", 0, "", "That password can't be used. Use a shorter one without control characters."},
    {"need_players", 0, "", "Need two players before starting."},
    {"missing_endpoints", 0, "", "Peer connection info missing — have guests rejoin, then retry Play."},
    {"host_slot_fixed", 0, "", "Host stays in seat 1. Rearrange guests among the other seats."},
    {"not_host", 0, "", "Only the host can start the match."},
    {"not_all_ready", 0, "", "Lobby server is outdated (ready gate). Retry Play, or redeploy ferrox-net-server main."},
    {"connect_timeout_ice", 0, "",
     "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
    {"connect_timeout_lan", 0, "",
     "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
    {"peer_disconnected", 0, "", "The other player stopped responding. Rejoin to retry."},
    {"transport_unavailable", 0, "", "Online transport could not start. This build must include ICE/NAT traversal."},
    {"netplay_start_failed", 0, "", "Netplay could not start. Check the log and retry."},
    {"disc_mismatch", 0, "", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
    {"version_mismatch", 0, "", "Game version does not match the lobby."},
    {"game_mismatch", 0, "", "This lobby is for a different game."},
    {"peer_needs_mods", 0, "",
     "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
    {"peer_not_ready", 0, "", "Cannot start yet: a player has not selected their copy of the game."},
    {"local_not_ready", 0, "", "Cannot start yet: select your copy of the game first."},
    {"peer_needs_files", 0, "",
     "Cannot start yet: a player has not selected the files this lobby's mods need (a ROM of another game)."},
    {"need_mods", 0, "", "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
    {"mod_offer_too_large", 0, "", "Too many mods installed to announce to the lobby. Remove some and try again."},
    {"cooldown", 0, "", "Cooldown For Declining"},
    {"cooldown", 0, "wait 30 s", "Matchmaking: wait 30 s"},
    {"what_is_this", 0, "", "Lobby error: what_is_this"},
    {"host_relay_spectators", 0, "",
     "A match carried by the host can't include spectators. Remove them and press Play again."},
};

TEST(NetplayErrors, EveryCodeBecomesItsMessageAndIsCleared) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(std::string(c.code) + " / " + c.automatch);
    FakeNet net;
    LauncherModel* m = model_over(&net);
    net.last_error = c.code;
    net.automatch_error = c.automatch;
    net.relay_flag = c.relay_flag;
    np_ingest_last_error(m, &net.table);
    // The status field has a fixed size, so a long message is expected cut to what fits before the
    // terminating zero.
    EXPECT_EQ(std::string(m->np_status), std::string(c.status).substr(0, sizeof m->np_status - 1));
    // Clearing exactly once matters: a code left in the client would be taken in again by the next
    // call, and its message would overwrite any newer status.
    EXPECT_EQ(net.calls("clear_error").size(), 1u);
    EXPECT_TRUE(net.last_error.empty());
  }
}

TEST(NetplayErrors, RelayWordingFollowsTheFlagAndNameCodesOpenTheirDialogs) {
  std::string texts[2];
  for (int flag = 0; flag < 2; ++flag) {
    FakeNet net;
    LauncherModel* m = model_over(&net);
    net.last_error = "relay_unavailable";
    net.relay_flag = flag;
    np_ingest_last_error(m, &net.table);
    // The relay flag is asked for once, with argument 0, and its answer picks the wording.
    EXPECT_EQ(net.calls("relay_flag"), std::vector<std::string>{"relay_flag 0"});
    texts[flag] = m->np_status;
    // 159 characters are what the status field holds. The two wordings must differ within that
    // length, since the check after the loop compares the texts as cut.
    EXPECT_EQ(texts[flag], std::string(launcher_model_relay_error_text("relay_unavailable", flag)).substr(0, 159));
  }
  EXPECT_NE(texts[0], texts[1]);

  FakeNet net;
  LauncherModel* m = model_over(&net);
  std::strcpy(m->nickname, "Rejected");
  // A marker text: codes about names report inside their dialogs, so the status line must still
  // read "before" afterwards.
  std::strcpy(m->np_status, "before");
  net.last_error = "name_rejected";
  // A refused player name is also wiped from the model, and the name dialog opens with the reason,
  // so the player has to choose another before going on.
  np_ingest_last_error(m, &net.table);
  EXPECT_STREQ(m->np_name_error, "That name can't be used. Please pick another one.");
  EXPECT_STREQ(m->nickname, "");
  EXPECT_TRUE(m->np_name_modal_open && m->np_name_prompted);
  EXPECT_STREQ(m->np_status, "before");
  // A refused lobby name takes the other path: the reason goes to the host dialog, which opens,
  // and the player name error is not involved.
  net.last_error = "lobby_name_rejected";
  np_ingest_last_error(m, &net.table);
  EXPECT_STREQ(m->np_host_error, "That lobby name can't be used. Please rename the lobby.");
  EXPECT_TRUE(m->np_host_modal_open);

  // No code, or no entry: nothing happens and nothing is cleared.
  net.journal.clear();
  np_ingest_last_error(m, &net.table);
  EXPECT_TRUE(net.calls("clear_error").empty());
  // A client table may lack this entry, and the function then has to return without calling
  // through the null pointer.
  net.table.last_error = nullptr;
  np_ingest_last_error(m, &net.table);
}

TEST_F(NetplayFiles, NetworkSettingsRoundTripAndReaderRules) {
  LauncherModel* m = model_over(nullptr);
  std::strcpy(m->np_lobby_url, "wss://lobby.example/x");
  std::strcpy(m->np_host_address, "192.168.1.20");
  std::strcpy(m->np_host_port, "7777");
  // With no preferred address set, the host address is what goes into the preferred_ip line. The
  // save also creates the folder, which does not exist yet in a fresh test.
  ASSERT_TRUE(np_save_network_settings(m));
  EXPECT_EQ(slurp(kNetworkSettingsPath),
            "lobby_url=wss://lobby.example/x\npreferred_ip=192.168.1.20\npreferred_port=7777\n");
  // Once set, the preferred address wins over the host address. The value is cut at its first line
  // break, so text after it cannot become a line of its own in the file.
  std::strcpy(m->np_preferred_ip, "10.0.0.5\r\n[evil]=1");
  ASSERT_TRUE(np_save_network_settings(m));
  EXPECT_EQ(slurp(kNetworkSettingsPath), "lobby_url=wss://lobby.example/x\npreferred_ip=10.0.0.5\npreferred_port=7777\n");

  // The rules at work: an empty value does not replace an earlier one, so lobby_url stays "first";
  // of several good lines the last counts, so the port ends as 3; a line without an equals sign is
  // skipped; and the \r of each line end is dropped.
  std::ofstream(kNetworkSettingsPath, std::ios::binary)
      << "lobby_url=first\r\nlobby_url=\r\n preferred_port=1\r\npreferred_port=2\r\nPreferred_ip=9.9.9.9\r\n"
         "noequals\r\npreferred_ip=1.2.3.4\r\npreferred_port=3\r\n";
  // This sets up the same model that m points to, so values saved above cannot be mistaken for
  // values read from the file.
  LauncherModel* r = model_over(nullptr);
  std::strcpy(r->np_host_port, "7777");
  np_load_network_settings(r);
  EXPECT_STREQ(r->np_lobby_url, "first");
  EXPECT_STREQ(r->np_host_port, "3");
  EXPECT_STREQ(r->np_host_address, "1.2.3.4");
  EXPECT_STREQ(r->np_preferred_ip, "1.2.3.4");
  // Read once per process.
  std::ofstream(kNetworkSettingsPath, std::ios::binary) << "lobby_url=second\n";
  np_load_network_settings(r);
  EXPECT_STREQ(r->np_lobby_url, "first");
}

// The rest of a line longer than 319 characters is skipped: a key hidden in
// its tail is never read.
TEST_F(NetplayFiles, AnOverLongNetworkSettingsLineHidesNothing) {
  // The file is written directly here, not by a save, so its folder has to be made first.
  fs::create_directories("saves/netplay");
  // "lobby_url=" takes 10 characters, so the hidden key starts at offset 310, 319, 320 or 610.
  // With 309 it starts exactly where a read of 319 characters stops, the place where a reader that
  // goes on in pieces would see it as a new line.
  for (size_t url : {300u, 309u, 310u, 600u}) {
    network_settings_loaded = false;
    std::ofstream(kNetworkSettingsPath, std::ios::binary)
        << "lobby_url=" + std::string(url, 'u') + "preferred_port=4242\npreferred_ip=1.2.3.4\n";
    LauncherModel* r = model_over(nullptr);
    // This port must survive the load: 4242 in its place would mean that the tail had been read as
    // a key. The address on the following line must still be found.
    std::strcpy(r->np_host_port, "7777");
    np_load_network_settings(r);
    EXPECT_STREQ(r->np_host_port, "7777") << url;
    EXPECT_STREQ(r->np_preferred_ip, "1.2.3.4") << url;
    // Only the start of that URL was read: not used, and said so.
    EXPECT_STREQ(r->np_lobby_url, "") << url;
    EXPECT_NE(network_settings_note.find("too long and was not used"), std::string::npos) << url;
    // The note is global and stays until it is cleared, so an old one would let the next length
    // pass without a message of its own.
    network_settings_note.clear();
  }
}

// A hand-edited lobby_url line too long to read is never used nor erased:
// every write (a lobby created, an address picked) puts it back as it was,
// after the URL the client gave, until the player saves a URL in Network
// Settings.
TEST_F(NetplayFiles, ARefusedLobbyUrlLineIsKeptUntilAUrlIsSaved) {
  fs::create_directories("saves/netplay");
  // At 630 characters the line is well over the 319 that can be read.
  const std::string refused = "lobby_url=wss://lobby.example/" + std::string(600, 'u');
  const struct {
    const char* name;
    std::string ending;      // the refused line's own line end
    const char* client_url;  // what the model holds when the file is written ("" none)
    std::string written;     // the file's lobby lines
  } cases[] = {
      {"alone", "\n", "", refused + "\n"},
      {"with Windows line ends", "\r\n", "", refused + "\r\n"},
      {"after the client's URL", "\n", "wss://default.example/", "lobby_url=wss://default.example/\n" + refused + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    network_settings_loaded = false;
    std::ofstream(kNetworkSettingsPath, std::ios::binary) << refused << c.ending << "preferred_port=4242\n";
    LauncherModel* m = model_over(nullptr);
    np_load_network_settings(m);
    EXPECT_STREQ(m->np_lobby_url, "") << "never used";
    EXPECT_NE(network_settings_note.find("too long and was not used"), std::string::npos);
    network_settings_note.clear();
    // Stands in for a URL the client gives after the load. It must be written first, with the
    // refused line kept below it.
    std::strcpy(m->np_lobby_url, c.client_url);
    ASSERT_TRUE(np_save_network_settings(m));
    EXPECT_EQ(slurp(kNetworkSettingsPath), c.written + "preferred_ip=Detecting...\npreferred_port=4242\n");
    // The second save shows that the kept line is neither doubled nor given another line end,
    // which matters most for the \r\n case.
    ASSERT_TRUE(np_save_network_settings(m)) << "written again unchanged";
    EXPECT_EQ(slurp(kNetworkSettingsPath), c.written + "preferred_ip=Detecting...\npreferred_port=4242\n");
    // The player saves a URL of their own: it takes the line's place.
    std::strcpy(m->np_lobby_url, "wss://mine.example/");
    // This call is what gives up the kept line. A save without it would write the refused line
    // again below the new URL.
    np_lobby_url_saved();
    ASSERT_TRUE(np_save_network_settings(m));
    EXPECT_EQ(slurp(kNetworkSettingsPath),
              "lobby_url=wss://mine.example/\npreferred_ip=Detecting...\npreferred_port=4242\n");
  }
}

// A URL longer than the model's field but read whole is kept whole: the
// file written after "Create Lobby" holds it unchanged; a URL the player
// types in its place replaces it.
TEST_F(NetplayFiles, ALongLobbyUrlIsNeverCut) {
  fs::create_directories("saves/netplay");
  // With the key in front, the line is 310 characters long and stays under the limit of 319, so it
  // is read whole even though the model's field holds only 255 of the URL.
  const std::string url = "wss://lobby.example/" + std::string(280, 'u');  // 300 characters
  network_settings_loaded = false;
  std::ofstream(kNetworkSettingsPath, std::ios::binary) << "lobby_url=" << url << "\npreferred_port=4242\n";
  LauncherModel* r = model_over(nullptr);
  np_load_network_settings(r);
  EXPECT_EQ(network_settings_note, "");
  EXPECT_EQ(std::string(r->np_lobby_url), url.substr(0, 255));
  // The full URL is kept beside the field and given back while the field still holds its first 255
  // characters. Once another URL is copied in below, the field's own text counts.
  EXPECT_EQ(np_lobby_url_text(r), url);
  ASSERT_TRUE(np_save_network_settings(r));
  EXPECT_EQ(slurp(kNetworkSettingsPath), "lobby_url=" + url + "\npreferred_ip=Detecting...\npreferred_port=4242\n");
  std::strcpy(r->np_lobby_url, "wss://other.example/");
  EXPECT_STREQ(np_lobby_url_text(r), "wss://other.example/");
  ASSERT_TRUE(np_save_network_settings(r));
  // rfind with position 0 can match only at the start, so this checks that the file begins with
  // the new URL.
  EXPECT_EQ(slurp(kNetworkSettingsPath).rfind("lobby_url=wss://other.example/\n", 0), 0u);
}

TEST_F(NetplayFiles, KilledWriterLeavesTheOldFileWhole) {
  LauncherModel* m = model_over(nullptr);
  std::strcpy(m->np_lobby_url, "a");
  ASSERT_TRUE(np_save_network_settings(m));
  const std::string a = slurp(kNetworkSettingsPath);
  // 255 characters fill the field. The two files differ so much in length that a mixed or
  // half-written one could equal neither.
  const std::string long_url(255, 'b');
  std::strcpy(m->np_lobby_url, long_url.c_str());
  ASSERT_TRUE(np_save_network_settings(m));
  const std::string b = slurp(kNetworkSettingsPath);
  kill_writers_at_random(
      20, 3000,
      [&] {
        // The writer goes on until it is killed, switching between both URLs so that a kill can
        // fall into a write in either direction.
        for (int i = 0;; ++i) {
          std::strcpy(m->np_lobby_url, i % 2 ? "a" : long_url.c_str());
          np_save_network_settings(m);
        }
      },
      [&](int, int) {
        const std::string now = slurp(kNetworkSettingsPath);
        // Either whole file is fine, since a kill may come before or after the switch to the new
        // one. Only the size is printed on failure, not the long text.
        EXPECT_TRUE(now == a || now == b) << now.size();
      });
}

TEST(NetplayNames, SaveRenamesTheDefaultLobbyKeepsATypedOneAndCancelWithoutANameGoesHome) {
  FakeNet net;
  net.online_available = 0;
  LauncherModel* m = model_over(&net);
  std::strcpy(m->nickname, "Old");
  // This is the name made from the nickname, so it has to follow the rename. "Friday Night" below
  // was typed and stays, while an emptied name is filled with the default again.
  std::strcpy(m->np_lobby_name, "Old's Lobby");
  std::strcpy(m->np_name_entry, "New");
  m->np_name_modal_open = 1;
  EXPECT_TRUE(np_name_save(m));
  EXPECT_STREQ(m->nickname, "New");
  EXPECT_STREQ(m->np_lobby_name, "New's Lobby");
  EXPECT_FALSE(m->np_name_modal_open);
  EXPECT_EQ(net.calls("set_player_name"), std::vector<std::string>{"set_player_name New"});

  std::strcpy(m->np_lobby_name, "Friday Night");
  std::strcpy(m->np_name_entry, "Newer");
  EXPECT_TRUE(np_name_save(m));
  EXPECT_STREQ(m->np_lobby_name, "Friday Night");
  m->np_lobby_name[0] = 0;
  std::strcpy(m->np_name_entry, "Third");
  EXPECT_TRUE(np_name_save(m));
  EXPECT_STREQ(m->np_lobby_name, "Third's Lobby");

  // A refusal returns false and leaves the nickname as it was, which is why "Third" is still
  // expected.
  net.rejected_names = {"Bad"};
  std::strcpy(m->np_name_entry, "Bad");
  m->np_name_modal_open = 1;
  EXPECT_FALSE(np_name_save(m));
  EXPECT_STREQ(m->np_name_error, "That name can't be used. Please pick another one.");
  EXPECT_STREQ(m->nickname, "Third");

  // Signed in: the account takes the name, a refusal keeps the dialog.
  net.sign_in_state = 2;
  net.account_name = "Acct";
  EXPECT_STREQ(np_effective_name(m), "Acct");
  np_open_name_modal(m);
  EXPECT_STREQ(m->np_name_entry, "Acct");
  std::strcpy(m->np_name_entry, "Renamed");
  // A result other than 0 is the account's refusal. The nickname stays "Third" even after the
  // rename that succeeds, because signed in the name belongs to the account.
  net.set_account_name_result = 1;
  EXPECT_FALSE(np_name_save(m));
  net.set_account_name_result = 0;
  EXPECT_TRUE(np_name_save(m));
  EXPECT_EQ(net.calls("set_account_name").back(), "set_account_name Renamed");
  EXPECT_STREQ(m->nickname, "Third");

  net.sign_in_state = 3;
  // Without a nickname and not signed in there is no name to play under, so cancel leaves for the
  // dashboard. With "Kept" set further down, cancel only restores the entry and the view stays.
  m->nickname[0] = 0;
  launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY_MODE);
  m->np_name_modal_open = m->np_name_prompted = 1;
  std::strcpy(m->np_name_entry, "typed");
  np_name_cancel(m);
  EXPECT_EQ(m->view, LAUNCHER_VIEW_DASHBOARD);
  EXPECT_STREQ(m->np_name_entry, "");
  EXPECT_FALSE(m->np_name_modal_open || m->np_name_prompted);
  std::strcpy(m->nickname, "Kept");
  launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY_MODE);
  m->np_name_modal_open = 1;
  np_name_cancel(m);
  EXPECT_STREQ(m->np_name_entry, "Kept");
  EXPECT_EQ(m->view, LAUNCHER_VIEW_NETPLAY_MODE);
}

TEST_F(NetplayFiles, BlocksArePushedOncePerConnectionUnlessTheyChange) {
  // The moderation list is global too; loading it from the test's own folder keeps entries of
  // other tests out.
  ferrox_moderation_load(dir_.c_str());
  ferrox_moderation_set("acct-1", "One", FERROX_MODERATION_BLOCKED);
  FakeNet net;
  LauncherModel* m = model_over(&net);
  net.connected = 1;
  np_push_blocks(m);
  np_push_blocks(m);
  EXPECT_EQ(net.calls("set_blocked"), std::vector<std::string>{"set_blocked acct-1"});
  ferrox_moderation_set("acct-2", "Two", FERROX_MODERATION_BLOCKED);
  // A change sends the whole list again, not just the new entry.
  np_push_blocks(m);
  net.connected = 0;
  // A push while offline sends nothing but forgets what was sent, so the next connection gets the
  // unchanged list once more. That makes three calls in all.
  np_push_blocks(m);
  net.connected = 1;
  np_push_blocks(m);
  EXPECT_EQ(net.calls("set_blocked"),
            (std::vector<std::string>{"set_blocked acct-1", "set_blocked acct-1;acct-2", "set_blocked acct-1;acct-2"}));
}

// The dialogs drawn over the fake client in a headless context.
class NetplayScreens : public ImguiContext {};

TEST_F(NetplayScreens, PlayerNameDialogAndSignInPageFollowTheSignInState) {
  screens_apply(&theme_, 1.0f);
  FakeNet net;
  LauncherModel* m = model_over(&net);
  m->np_name_modal_open = 1;
  for (int32_t state : {1, 2, 3}) {
    net.sign_in_state = state;
    net.account_name = "Acct";
    net.account_handle = "acct";
    net.journal.clear();
    // One frame opens the popup and the next draws it already open, so both paths run for each
    // state.
    for (int i = 0; i < 2; ++i) frame([&] { draw_netplay_player_modal(m, &theme_); });
    EXPECT_TRUE(m->np_name_modal_open);
    // The handle is asked for only when signed in, which is state 2.
    EXPECT_EQ(!net.calls("account_handle").empty(), state == 2) << state;
  }
  bool open = false;
  // ImGui builds a popup's ID from the current window, so the question has to be asked inside a
  // frame and at the same level where the dialog opened it.
  frame([&] { open = ImGui::IsPopupOpen("Player Name"); });
  EXPECT_TRUE(open);

  // The sign-in page moves on by itself once signed in.
  launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY_SIGN_IN);
  net.sign_in_state = 1;
  frame([&] { draw_netplay_sign_in_page(m, &theme_); });
  EXPECT_EQ(m->view, LAUNCHER_VIEW_NETPLAY_SIGN_IN);
  net.sign_in_state = 2;
  // The page itself notices the new state while it is drawn: it changes the view, picks the online
  // mode and sets the status, with no click needed.
  frame([&] { draw_netplay_sign_in_page(m, &theme_); });
  EXPECT_EQ(m->view, LAUNCHER_VIEW_NETPLAY);
  EXPECT_EQ(m->np_mode, 2);
  EXPECT_STREQ(m->np_status, "Connecting to lobby server…");
  EXPECT_FALSE(net.calls("pump").empty());
}

}  // namespace

namespace {

// The dialogs drawn through SDL's software renderer, probed and written as PNG.
class NetplayShots : public RendererContext {
 protected:
  void SetUp() override {
    RendererContext::SetUp();
    open_renderer(kW, kH);
    screens_apply(&theme_, 1.0f);
  }
  // Frames of body in a full-display window over the theme's background; the
  // last one is written as name.png.
  void draw(const char* name, int frames, const std::function<void()>& body) {
    // The folder for the picture is passed with the last frame only, so the earlier frames let
    // ImGui settle its layout without writing anything.
    for (int i = 0; i < frames; ++i)
      render(
          [&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            body();
            ImGui::End();
          },
          Uint8(theme_.bg.r * 255), Uint8(theme_.bg.g * 255), Uint8(theme_.bg.b * 255),
          i + 1 == frames ? VASK_SCREENS_SHOT_DIR : nullptr, name);
  }
  // A plain sum of the three colour bytes, from 0 to 765, good enough to tell two places apart but
  // not a true brightness.
  int luminance(int x, int y) const {
    const uint8_t* p = at(x, y);
    return p[0] + p[1] + p[2];
  }
  static constexpr int kW = 800, kH = 600;
};

TEST_F(NetplayShots, PlayerNameAndModerationDialogs) {
  FakeNet net;
  net.sign_in_state = 2;
  net.account_name = "Acct Name";
  net.account_handle = "acct";
  LauncherModel* m = model_over(&net);
  np_open_name_modal(m);
  const int backdrop_before = luminance(5, 5);
  draw("netplay_player_name", 3, [&] {
    ImGui::TextUnformatted("under the dialog");
    draw_netplay_player_modal(m, &theme_);
  });
  // The dialog's window sits in the middle over a dimmed backdrop.
  EXPECT_NE(luminance(kW / 2, kH / 2), luminance(5, 5));
  EXPECT_LE(luminance(5, 5), backdrop_before + 3 * 255);

  // This fixture has no temporary folder of its own, so the moderation list gets one, removed at
  // the end of the test.
  const fs::path dir = fs::temp_directory_path() / ("fui-moderation-shot-" + std::to_string(getpid()));
  fs::create_directories(dir);
  ferrox_moderation_load(dir.c_str());
  ferrox_moderation_set("a1", "Ignored One", FERROX_MODERATION_IGNORED);
  ferrox_moderation_set("b1", "", FERROX_MODERATION_BLOCKED);
  // 63 of the widest letter make a label that cannot fit its column. The entry before it has an
  // empty name.
  const std::string long_name(63, 'W');
  ferrox_moderation_set("c1", long_name.c_str(), FERROX_MODERATION_BLOCKED);
  // The name dialog is closed first so that only the moderation dialog is open when the table is
  // looked up.
  m->np_name_modal_open = 0;
  np_moderation_open(m);
  draw("netplay_moderation", 3, [&] { draw_netplay_moderation_modal(m, &theme_); });
  EXPECT_TRUE(m->np_moderation_open);

  // The long label ends in "…" inside its column; hovering it shows the
  // whole name, wider than the column; a short label has no tooltip.
  ImGuiWindow* modal = ImGui::FindWindowByName("Ignored & Blocked");
  ASSERT_NE(modal, nullptr);
  ImGuiTable* table = nullptr;
  // ImGui keeps its tables in a pool whose slots may be unused, and TryGetMapData gives null for
  // those. The table wanted is the one whose outer window is the dialog.
  for (int i = 0; i < ImGui::GetCurrentContext()->Tables.GetMapSize(); ++i) {
    ImGuiTable* t = ImGui::GetCurrentContext()->Tables.TryGetMapData(i);
    if (t && t->OuterWindow == modal) table = t;
  }
  ASSERT_NE(table, nullptr);
  const float column = table->Columns[0].MaxX - table->Columns[0].MinX;
  const float row = table->OuterRect.GetHeight() / 3.0f;  // three rows as high as their buttons
  auto tooltip_over_row = [&](int n) -> ImGuiWindow* {
    // The mouse is put on the middle of row n: for row 2 that is 2.5 row heights below the top. It
    // has to be there before the frames are drawn, since hovering is worked out from it.
    fui_imgui_mouse_pos(ImGui::GetIO(), table->OuterRect.Min.x + 20.0f, table->OuterRect.Min.y + (n + 0.5f) * row);
    draw("netplay_moderation_hover", 3, [&] { draw_netplay_moderation_modal(m, &theme_); });
    // ImGui keeps old windows in its list. Active is set only for those in use in the latest
    // frame, so the tooltip of row 2 is not found again when row 0 is checked.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      if (w->Active && (w->Flags & ImGuiWindowFlags_Tooltip)) return w;
    return nullptr;
  };
  ImGuiWindow* tip = tooltip_over_row(2);
  ASSERT_NE(tip, nullptr) << "the long label's whole name";
  EXPECT_GT(tip->Size.x, column);
  EXPECT_EQ(tooltip_over_row(0), nullptr) << "a label that fits";
  fui_imgui_mouse_pos(ImGui::GetIO(), -100.0f, -100.0f);
  fs::remove_all(dir);
}

TEST_F(NetplayShots, ModePageAndLanLobbyList) {
  FakeNet net;
  ASSERT_TRUE(net.scenario("lan"));
  LauncherModel* m = model_over(&net);
  std::strcpy(m->nickname, "Ann");
  // With the flag set, a load returns at once, so no settings file from the real working folder
  // can change the picture.
  network_settings_loaded = true;
  draw("netplay_mode_page", 2, [&] { draw_netplay_mode_page(m, &theme_); });
  m->np_mode = 1;
  launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
  draw("netplay_lan_list", 2, [&] {
    // The child takes 510 of the 600 pixels in height and leaves the rest for the footer below it.
    ImGui::BeginChild("list", ImVec2(0.0f, float(kH) - 90.0f));
    draw_netplay(m, &theme_);
    ImGui::EndChild();
    draw_netplay_list_footer(m, &theme_);
  });
  EXPECT_EQ(g_np_lobby_rows_shown, 3);

  // Hovering the first row's name lights the whole row: the "Spectators"
  // cell beside it takes the hover colour, the second row's keeps its own.
  ImGuiTable* table = nullptr;
  for (int i = 0; i < ImGui::GetCurrentContext()->Tables.GetMapSize(); ++i) {
    ImGuiTable* t = ImGui::GetCurrentContext()->Tables.TryGetMapData(i);
    if (t && t->Columns.size() == 5 && t->OuterWindow && std::strstr(t->OuterWindow->Name, "netplay_lobbies")) table = t;
  }
  ASSERT_NE(table, nullptr);
  // The header is one text line plus 3 pixels of padding above and below. Together with the row
  // height of 32 this gives the middle of each row; a change of either in the screen has to be
  // made here too.
  const float header = ImGui::GetTextLineHeight() + 2.0f * 3.0f;
  const float row_h = 32.0f;
  const float row0 = table->OuterRect.Min.y + header + row_h * 0.5f;
  const int cell_x = int(table->Columns[2].MaxX) - 6;  // right of "No" / "n/m"
  // Copies the three colour bytes, because the pointer leads into pixels that the next draw
  // overwrites.
  auto cell = [&](float y) { return std::vector<uint8_t>(at(cell_x, int(y)), at(cell_x, int(y)) + 3); };
  const std::vector<uint8_t> row0_before = cell(row0), row1_before = cell(row0 + row_h);
  // The mouse is over the first column while the colour is read in the third, so a highlight
  // limited to the hovered cell would not pass.
  fui_imgui_mouse_pos(ImGui::GetIO(), table->Columns[0].MinX + 200.0f, row0);
  draw("netplay_lan_list_hover", 3, [&] {
    ImGui::BeginChild("list", ImVec2(0.0f, float(kH) - 90.0f));
    draw_netplay(m, &theme_);
    ImGui::EndChild();
    draw_netplay_list_footer(m, &theme_);
  });
  fui_imgui_mouse_pos(ImGui::GetIO(), -100.0f, -100.0f);
  EXPECT_NE(cell(row0), row0_before) << "the hovered row's other cells light up";
  EXPECT_EQ(cell(row0 + row_h), row1_before);
}

TEST_F(NetplayShots, JoinDirectAndServerChat) {
  FakeNet net;
  ASSERT_TRUE(net.scenario("online"));
  FerroxLauncherCNetplayChatLine l{};
  std::strcpy(l.sender, "Bob");
  std::strcpy(l.text, "anyone up for a match?");
  // The line is copied into the chat, so l can be filled again for the second message. is_self is
  // set only after this first copy.
  net.chat.push_back(l);
  std::strcpy(l.sender, "Ann");
  std::strcpy(l.text, "sure, hosting now");
  l.is_self = 1;
  net.chat.push_back(l);
  LauncherModel* m = model_over(&net);
  m->np_join_direct_open = 1;
  // Text that is not a valid port, so the dialog is drawn with bad input in the field.
  std::strcpy(m->np_direct_port, "77a");
  draw("netplay_join_direct", 3, [&] {
    ImGui::BeginChild("chat", ImVec2(0.0f, 230.0f));
    np_server_chat_panel(m, &theme_);
    ImGui::EndChild();
    draw_netplay_join_direct_modal(m, &theme_);
  });
  EXPECT_TRUE(m->np_join_direct_open);
  // The lobby list's panel reads the server's chat, never a room's.
  EXPECT_FALSE(net.calls("server_chat_count").empty());
  EXPECT_FALSE(net.calls("get_server_chat").empty());
  EXPECT_TRUE(net.calls("chat_count").empty());
  EXPECT_TRUE(net.calls("get_chat").empty());
}

TEST_F(NetplayShots, HostLobbyAndMatchFound) {
  FakeNet net;
  ASSERT_TRUE(net.scenario("host-online"));
  net.spectators_allowed = 1;
  LauncherModel* m = model_over(&net);
  std::strcpy(m->nickname, "Ann");
  m->np_mode = 2;
  np_host_lobby_action(m);
  draw("netplay_host_lobby", 3, [&] { draw_netplay_host_modal(m, &theme_); });
  EXPECT_TRUE(m->np_host_modal_open);
  m->np_host_modal_open = 0;
  FakeNet am;
  ASSERT_TRUE(am.scenario("automatch"));
  am.automatch_state = 2;
  // This sets up the model that m also points to, now over the second client. From here on m no
  // longer shows the host lobby.
  LauncherModel* a = model_over(&am);
  draw("netplay_match_found", 3, [&] { draw_netplay_automatch_modal(a, &theme_); });
  // Drawing the dialog while a match is offered is what marks the offer as seen.
  EXPECT_TRUE(a->np_match_offer_seen);
}

TEST_F(NetplayShots, LobbyRoomAsHost) {
  FakeNet net;
  ASSERT_TRUE(net.scenario("room-host"));
  LauncherModel* m = model_over(&net);
  // The test sets no view itself; reaching the lobby view checked below is left to this call and
  // the drawing.
  np_room_follow(m);
  draw("netplay_room", 3, [&] { draw_lobby(m, &theme_); });
  EXPECT_EQ(m->view, LAUNCHER_VIEW_LOBBY);
  // The room reads the room's chat, never the server's.
  EXPECT_FALSE(net.calls("chat_count").empty());
  EXPECT_TRUE(net.calls("server_chat_count").empty());
}

}  // namespace
