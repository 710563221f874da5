// Saved progress in the game-1 program on the real machine: the synthetic
// program's password screen (PASSWORD_SCENE) shows a level's code, the
// prompt takes the pad through the descriptor's input filter and Down then
// A saves it; a level launched from Extras is entered through the program's
// own entry routine (the code at $FF0036, D4.w 4, A on three frames) until
// the level starts; a level launched from Extras is reached through the
// program's title menu by the level navigation (or refused off it); and the
// save self-test passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "games/features/extras_ui.h"
#include "games/features/progress_runtime.h"
#include "games/features/progress_runtime_internal.h"
#include "games/kd1/kd1_internal.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/host/game_spec.h"
#include "tests/cart/e2e_cart.h"
#include "tests/host/host_test_files.h"
#include "tests/support/image_file.h"

namespace {

enum : uint32_t {
  PASSWORD_SCENE = 0xFF001A,  // word: 1 show PASSWORD_INDEX's code, 2 enter a code
  PASSWORD_INDEX = 0xFF001C,
  SCREEN_STATE = 0xFF001E,
  NORMAL_7 = 26,
  TITLE_SCENE = 0xFF0040,   // word: on to the program's title menu
  TITLE_CURSOR = 0xFF00FE,  // word: its item
  PAD_DOWN = 0x002,
  PAD_UP = 0x001,
  PAD_A = 0x040,
};

namespace rt = vask_progress_runtime;

// One frame with the pad through the descriptor's filter, as the runner does.
uint16_t frame(uint16_t pad) {
  const uint16_t seen = g_game_spec.game_input_filter(0, pad);
  e2e_run_frame(seen);
  return seen;
}

class Kd1Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("VASK_KD1_SAVE_TEST");
    g_game_spec.settings(dir_.file("settings.ini").c_str());
  }
  void TearDown() override { unsetenv("VASK_KD1_SAVE_TEST"); }
  void boot() {
    ASSERT_EQ(e2e_start_image(image_.data(), image_.size()), 1);
    for (int i = 0; i < 3; ++i) frame(0);
    ASSERT_EQ(rt::state().ready, 1);
  }
  void show(uint16_t index) {
    e2e_poke16(PASSWORD_INDEX, index);
    e2e_poke16(PASSWORD_SCENE, 1);
    frame(0);
    frame(0);
  }
  // Normal 7's code saved from the password screen, which CONTINUE leaves: a
  // level for Extras to launch.
  void save_a_level() {
    show(NORMAL_7);
    frame(PAD_DOWN);
    frame(0);
    frame(PAD_A);
    ASSERT_STREQ(vask_progress_runtime_status(), "PROGRESS SAVED");
    frame(0);
    frame(PAD_UP);
    frame(0);
    frame(PAD_A);
    for (int i = 0; i < 3; ++i) frame(0);
    ASSERT_EQ(e2e_peek16(SCREEN_STATE), 0);
    ASSERT_GE(rt::level_count(nullptr, 1), 1u);
  }
  TempDir dir_;
  std::vector<uint8_t> image_ = read_image_file(VASK_KD1_SYNTH_IMAGE);
};

TEST_F(Kd1Progress, PromptSavesAndAnExtrasLevelIsEntered) {
  boot();
  show(NORMAL_7);
  ASSERT_EQ(e2e_peek16(SCREEN_STATE), 1);
  ASSERT_EQ(vask_progress_runtime_prompt(nullptr, nullptr), 1);
  EXPECT_EQ(vask_progress_runtime_prompt_kind(), 1);
  EXPECT_EQ(g_game_spec.game_ui_active(), 1);

  EXPECT_EQ(frame(PAD_DOWN), 0);  // the game sees nothing while the prompt is up
  EXPECT_EQ(frame(0), 0);
  EXPECT_EQ(frame(PAD_A), 0);
  EXPECT_STREQ(vask_progress_runtime_status(), "PROGRESS SAVED");
  const char* text = nullptr;
  int32_t choice = -1;
  ASSERT_EQ(vask_progress_runtime_prompt(&choice, &text), 1);
  EXPECT_EQ(choice, 1);
  EXPECT_STREQ(text, "PROGRESS SAVED");
  EXPECT_EQ(read_file(rt::state().path).size(), 105u);

  // Extras offers Normal 2-7; Normal 7 is launched.
  EXPECT_EQ(rt::level_count(nullptr, 1), 6u);
  vask_extras_ui_reset();
  vask_extras_ui_open();
  vask_extras_ui_input(FERROX_UI_ACCEPT, 1, 0);
  vask_extras_ui_input(FERROX_UI_RIGHT, 1, 0);
  vask_extras_ui_input(FERROX_UI_ACCEPT, 1, 0);
  EXPECT_EQ(vask_extras_ui_is_open(), 0);
  EXPECT_STREQ(vask_progress_runtime_status(), "LOADING SELECTED LEVEL");
  EXPECT_EQ(vask_progress_runtime_take_navigation_request(), 1);
  ASSERT_EQ(rt::state().replay.state, PROGRESS_REPLAY_REQUESTED);

  // CONTINUE leaves the screen: the game gets Start.
  frame(0);
  frame(PAD_UP);
  frame(0);
  EXPECT_EQ(frame(PAD_A), 0x080);
  frame(0);
  frame(0);
  frame(0);
  EXPECT_EQ(e2e_peek16(SCREEN_STATE), 0);
  EXPECT_EQ(vask_progress_runtime_prompt(nullptr, nullptr), 0);  // cleared at $001950

  // The entry screen: the replay writes the code and presses A for it.
  e2e_poke16(PASSWORD_SCENE, 2);
  for (int i = 0; i < 14 && rt::state().replay.state != PROGRESS_REPLAY_STARTED; ++i) frame(0);
  EXPECT_EQ(rt::state().replay.state, PROGRESS_REPLAY_STARTED);
  EXPECT_EQ(e2e_peek16(0xFF0034), NORMAL_7);
  EXPECT_EQ(e2e_peek16(SCREEN_STATE), 0);
}

TEST_F(Kd1Progress, ReplaySelfTestQueuesItsLevelAndCancelsWhenTold) {
  for (const char* cancel : {"", "2"}) {
    SCOPED_TRACE(cancel);
    setenv("VASK_KD1_REPLAY_TEST_INDEX", "26", 1);
    setenv("VASK_KD1_REPLAY_TEST_CANCEL_AFTER", cancel, 1);
    boot();
    testing::internal::CaptureStderr();
    e2e_poke16(PASSWORD_SCENE, 2);
    for (int i = 0; i < 14; ++i) frame(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[progress-test] pc=01D7B6 status=1 elapsed=0 pulse=0\n"), std::string::npos) << err;
    if (cancel[0]) {
      EXPECT_EQ(rt::state().replay.state, PROGRESS_REPLAY_CANCELED);
      EXPECT_NE(err.find("[progress-test] pc=000000 status=7 elapsed=2"), std::string::npos) << err;
    } else {
      EXPECT_EQ(rt::state().replay.state, PROGRESS_REPLAY_STARTED);
      EXPECT_NE(err.find("[progress-test] override=1 buttons=1\n"), std::string::npos) << err;
      EXPECT_NE(err.find("d4=00000004 code="), std::string::npos) << err;
    }
  }
  unsetenv("VASK_KD1_REPLAY_TEST_INDEX");
  unsetenv("VASK_KD1_REPLAY_TEST_CANCEL_AFTER");
}

TEST_F(Kd1Progress, SaveSelfTestPasses) {
  setenv("VASK_KD1_SAVE_TEST", "save", 1);
  boot();
  testing::internal::CaptureStderr();
  show(NORMAL_7);
  frame(0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[progress-save-test] PASS mode=1 count=1 source=01BECC target=1/7 persisted="), std::string::npos)
      << err;
  EXPECT_TRUE(file_exists(dir_.file("progress-save-levels.ppm")));
  EXPECT_EQ(read_file(dir_.file("progress-save-levels.ppm")).substr(0, 15), "P6\n640 360\n255\n");
}

// ---- Levels through the program's title menu -----------------------------------------


// A level launched from Extras while the title menu is settled: the
// navigation drives the game's own menu to item 3 and on to the code entry
// screen, whose code the replay then types.
TEST_F(Kd1Progress, AnExtrasLevelIsReachedThroughTheTitleMenu) {
  boot();
  save_a_level();
  e2e_poke16(TITLE_SCENE, 1);
  for (int i = 0; i < 4; ++i) frame(0);
  ASSERT_EQ(kd1::native_title_mature, 1u) << "the menu runs its cursor routine";
  EXPECT_EQ(g_game_spec.title_active(), 1);
  frame(PAD_DOWN);
  frame(0);
  ASSERT_EQ(e2e_peek16(TITLE_CURSOR), 1);

  ::testing::internal::CaptureStderr();
  ASSERT_EQ(rt::level_launch(nullptr, 1, 0), 1);
  std::vector<uint16_t> pads;
  for (int i = 0; i < 80 && e2e_peek16(SCREEN_STATE) != 2; ++i) pads.push_back(frame(0));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(e2e_peek16(SCREEN_STATE), 2) << "the code entry screen is up";
  EXPECT_NE(err.find("[level-nav] state=1 native=1 owns=1\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[level-nav] state=5 native=3 owns=0\n"), std::string::npos) << err;
  EXPECT_EQ(std::count(pads.begin(), pads.end(), PAD_DOWN), 6) << "two Down presses";
  EXPECT_EQ(kd1::password_nav.state, KD1_NAV_REACHED);
}

TEST_F(Kd1Progress, AKeyDuringTheRunCancelsIt) {
  boot();
  save_a_level();
  e2e_poke16(TITLE_SCENE, 1);
  for (int i = 0; i < 4; ++i) frame(0);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(rt::level_launch(nullptr, 1, 0), 1);
  EXPECT_EQ(frame(0), 0);  // taken; the first move starts
  EXPECT_EQ(frame(PAD_A), 0);
  EXPECT_EQ(frame(PAD_A), 0) << "held until released";
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[level-nav] state=6 native=0 owns=1\n"), std::string::npos) << err;
  EXPECT_STREQ(vask_progress_runtime_status(), "Level loading canceled");
  EXPECT_EQ(frame(0), 0);
  EXPECT_EQ(e2e_peek16(TITLE_CURSOR), 0) << "the game's cursor never moved";
}

// Off the settled title menu the request is refused and Extras opens.
TEST_F(Kd1Progress, ARequestOffTheTitleMenuIsRefused) {
  boot();
  save_a_level();
  vask_extras_ui_reset();
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(rt::level_launch(nullptr, 1, 0), 1);
  EXPECT_EQ(frame(PAD_A), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[level-nav] state=8"), std::string::npos) << err;
  EXPECT_EQ(vask_extras_ui_is_open(), 1);
  EXPECT_STREQ(vask_progress_runtime_status(), "Return to the title menu to load this level");
  vask_extras_ui_reset();
}

}  // namespace
