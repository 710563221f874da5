// Match settings and start over the fake client: the automatic delay and
// prediction, the settings' sync, PLAY's reasons and the launch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/screens/fui_netplay.h"
#include "tests/launcher/fake_netplay.h"
#include "tests/launcher/screens_test_support.h"

namespace {

// Checks the automatic delay and prediction, what a match start sends to the client, and which
// status text or result_request a launch leaves behind. Tests build their own FakeNet, hand its
// table to the one static model through match_over, call the np_ functions and then read the
// fake's journal and the model's fields. Since the model outlives the tests and only points at the
// table, match_over has to run again before a new test uses it. The last test draws the settings
// modal instead, to see when client values reach the model.
LauncherModel s_match;

// The returned model points into net, so net must stay alive while the model is used. The scenario
// check is an EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
LauncherModel* match_over(FakeNet* net, const char* scenario) {
  EXPECT_TRUE(net->scenario(scenario));
  FerroxLauncherCIntegration in{};
  in.netplay_offered = 1;
  in.netplay = &net->table;
  launcher_model_init(&s_match, nullptr, &in, nullptr);
  s_match.netplay_available = 1;
  s_match.netplay = &net->table;
  return &s_match;
}

TEST(NetplayMatch, DelayAndPredictionTable) {
  // The rollback rows sit on both sides of each step: 79 still gives 5, while 80 gives 7 and skips
  // 6. A negative latency counts like 0.
  struct Row {
    int32_t latency;
    bool rollback;
    int32_t delay;
  } rows[] = {{0, false, 4},   {100, false, 7}, {700, false, 20}, {-5, false, 4}, {49, true, 4}, {50, true, 5},
              {79, true, 5},   {80, true, 7},   {119, true, 7},   {120, true, 8}, {159, true, 8}, {160, true, 9},
              {199, true, 9},  {200, true, 10}};
  for (const Row& r : rows) EXPECT_EQ(np_auto_input_delay(r.latency, r.rollback), r.delay) << r.latency;
  // The results fit delay plus 4, held to 6..16: 8 gives 12, 20 would give 24 but stops at 16, and
  // 0 would give 4 but rises to 6.
  EXPECT_EQ(np_auto_prediction(8), 12);
  EXPECT_EQ(np_auto_prediction(20), 16);
  EXPECT_EQ(np_auto_prediction(0), 6);
}

TEST(NetplayMatch, PlayPushesTheSettingsAndLaunches) {
  FakeNet net;
  LauncherModel* m = match_over(&net, "room-ready");
  m->np_rollback = 1;  // as the client reports it
  // Without verified media the launch is refused and the client told.
  np_start_match(m);
  EXPECT_EQ(net.calls("set_input_delay").back(), "set_input_delay 7");
  EXPECT_EQ(net.calls("set_prediction").back(), "set_prediction 11");
  EXPECT_EQ(net.calls("set_mods_ready").back(), "set_mods_ready 1");
  EXPECT_STREQ(m->np_status, "Cannot start: select your ROM first.");
  EXPECT_EQ(net.calls("after_settle").size(), 1u);
  EXPECT_EQ(m->result_request, 0);

  // Manual values are left as they are.
  m->np_input_delay_manual = m->np_prediction_manual = 1;
  m->np_input_delay = 20;
  m->np_prediction = 3;
  // Without this the calls of the first start would still be in the journal and the two empty
  // checks would fail.
  net.journal.clear();
  np_start_match(m);
  EXPECT_TRUE(net.calls("set_input_delay").empty());
  EXPECT_TRUE(net.calls("set_prediction").empty());
  EXPECT_EQ(m->np_input_delay, 20u);

  net.start_result = 1;
  np_start_match(m);
  EXPECT_STREQ(m->np_status, "Could not start lobby (need at least two players, or server rejected start).");
}

// A provider whose clear_for_match refuses.
int32_t refuse_clear(void*, const char*) { return 0; }
const char* refusal(void*) { return "mods still loading"; }

TEST(NetplayMatch, TheLaunchCopiesTheRecordOrStopsForTheMods) {
  FakeNet net;
  LauncherModel* m = match_over(&net, "room-ready");
  // A chosen, readable ROM without a fingerprint to check: launchable.
  const std::string rom = ::testing::TempDir() + "netplay_match_game.bin";
  FILE* f = std::fopen(rom.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite("SEGA GENESIS    ", 1, 16, f);
  std::fclose(f);
  launcher_model_set_rom(m, rom.c_str());
  // If the ROM were not launchable, the refusal below could come from the ROM and would prove
  // nothing about the mods.
  ASSERT_TRUE(launcher_model_can_launch(m)) << m->rom_size_text;
  FerroxLauncherCModProvider provider{};
  provider.clear_for_match = refuse_clear;
  provider.last_error = refusal;
  m->mods = &provider;
  net.settled = 1;
  np_try_launch(m);
  EXPECT_EQ(m->result_request, 0);
  EXPECT_EQ(std::string(m->np_status), std::string("Cannot start: ") + m->mod_status);
  // Unlike the missing ROM, a mods refusal does not reach after_settle, so the single call counted
  // at the end belongs to the second attempt.
  EXPECT_TRUE(net.calls("after_settle").empty());
  m->mods = nullptr;
  np_try_launch(m);
  EXPECT_EQ(m->result_request, 1);
  EXPECT_EQ(std::memcmp(m->settings.netplay_match, &net.match, sizeof net.match), 0);
  EXPECT_EQ(net.calls("after_settle").size(), 1u);
}

TEST(NetplayMatch, PlayReasonsInOrder) {
  LobbySnapshot s{};
  // Two reasons hold at once here, and the missing player is named first. The steps below remove
  // the reported reason to uncover the next.
  s.seated = 1;
  s.local_not_ready = true;
  EXPECT_STREQ(np_play_blocked(s), "Waiting for another player to join");
  s.seated = 2;
  EXPECT_STREQ(np_play_blocked(s), "Select your copy of the game first");
  s.local_not_ready = false;
  s.local_missing_count = 1;
  EXPECT_STREQ(np_play_blocked(s), "Select the files this lobby's mods need first");
  s.local_missing_count = 0;
  s.not_ready_count = 1;
  s.needs_files_count = 1;
  EXPECT_STREQ(np_play_blocked(s), "Waiting for every player to be ready (their copy of the game, or this lobby's mods)");
  s.not_ready_count = 0;
  EXPECT_STREQ(np_play_blocked(s), "Waiting for every player to select the files this lobby's mods need");
  s.needs_files_count = 0;
  EXPECT_EQ(np_play_blocked(s), nullptr);
}

class NetplayMatchScreens : public ImguiContext {
 protected:
  void SetUp() override {
    ImguiContext::SetUp();
    screens_apply(&theme_, 1.0f);
  }
};

TEST_F(NetplayMatchScreens, GuestsFollowTheHostEveryFrameTheHostOncePerOpening) {
  FakeNet net;
  LauncherModel* m = match_over(&net, "room-ready");
  m->np_room_info_open = 1;
  // The flag is a global that outlives a test; false stands for a freshly opened modal.
  g_lobby_settings_synced = false;
  net.input_delay = 9;
  frame([&] { draw_netplay_lobby_settings_modal(m, &theme_); });
  EXPECT_EQ(m->np_input_delay, 9u);
  net.input_delay = 12;
  frame([&] { draw_netplay_lobby_settings_modal(m, &theme_); });
  EXPECT_EQ(m->np_input_delay, 9u);  // the host: once per opening
  net.is_host = 0;
  frame([&] { draw_netplay_lobby_settings_modal(m, &theme_); });
  EXPECT_EQ(m->np_input_delay, 12u);  // a guest: every frame
  // Both values are out of range: the sync cuts a delay of 30 to 20 and lifts a prediction of 1 to
  // 2.
  net.input_delay = 30;
  net.prediction = 1;
  frame([&] { draw_netplay_lobby_settings_modal(m, &theme_); });
  EXPECT_EQ(m->np_input_delay, 20u);
  EXPECT_EQ(m->np_prediction, 2u);
}

}  // namespace
