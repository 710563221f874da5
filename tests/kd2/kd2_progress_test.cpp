// Saved progress in the game-2 program on the real machine: the synthetic
// program's password screen (PASSWORD_SCENARIO) shows mode 1 stage 3's
// password, "vask.save" through the descriptor stores it (a 105-byte file
// named by the image's SHA-256, as sha256sum gives it), Extras lists the
// level and launching it lets the replay enter it on the program's own
// screen until the stage starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/features/extras_ui.h"
#include "games/features/progress_runtime.h"
#include "games/features/progress_runtime_internal.h"
#include "games/kd2/kd2_internal.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/host/game_spec.h"
#include "tests/cart/e2e_cart.h"
#include "tests/host/host_test_files.h"
#include "tests/support/image_file.h"
#include "tests/support/sha256sum.h"

namespace {

enum : uint32_t {
  PASSWORD_SCENARIO = 0xFF0032,  // word: 1 show mode 1 stage 3's password, 2 read an entered one
  SHOW = 1,
  ENTER = 2,
};

TEST(Kd2Progress, SaveListAndReplayOnTheProgramsOwnScreen) {
  TempDir dir;
  const std::string settings = dir.file("settings.ini");
  g_game_spec.settings(settings.c_str());
  const std::vector<uint8_t> image = read_image_file(VASK_KD2_SYNTH_IMAGE);
  ASSERT_EQ(e2e_start_image(image.data(), image.size()), 1);
  for (int i = 0; i < 3; ++i) e2e_run_frame(0);
  ASSERT_EQ(vask_progress_runtime::state().ready, 1);  // the entry started it

  // Nothing shown yet: nothing to save.
  ASSERT_EQ(g_game_spec.game_ui_action("vask.save"), 1);
  EXPECT_STREQ(vask_progress_runtime_status(), "SAVE AT A PASSWORD SCREEN");
  vask_extras_ui_reset();

  e2e_poke16(PASSWORD_SCENARIO, SHOW);
  for (int i = 0; i < 2; ++i) e2e_run_frame(0);
  EXPECT_EQ(e2e_peek16(PASSWORD_SCENARIO), 0) << "the scene ran";
  ASSERT_EQ(g_game_spec.game_ui_action("vask.save"), 1);
  EXPECT_STREQ(vask_progress_runtime_status(), "PROGRESS SAVED");
  const std::string file = dir.file("vask2-progress-" + sha256sum_file(VASK_KD2_SYNTH_IMAGE).substr(0, 16) + ".bin");
  ASSERT_TRUE(file_exists(file));
  EXPECT_EQ(read_file(file).size(), 105u);
  EXPECT_EQ(vask_extras_ui_is_open(), 1);

  // Extras: the level list, its row, and the launch (Extras stays open).
  vask_extras_ui_reset();
  vask_extras_ui_open();
  g_game_spec.game_ui_input(FERROX_UI_ACCEPT, 1, 0);
  ExtrasUiState page;
  vask_extras_ui_state(&page);
  ASSERT_EQ(page.page_kind, 1u);
  ExtrasLevelRow row{};
  ASSERT_EQ(vask_progress_runtime::level_item(nullptr, 2, 0, &row), 1);
  EXPECT_STREQ(row.title, "MODE 1 / STAGE 3");
  EXPECT_EQ(vask_progress_runtime::level_count(nullptr, 2), 1u);
  g_game_spec.game_ui_input(FERROX_UI_ACCEPT, 1, 0);
  EXPECT_EQ(vask_extras_ui_is_open(), 1);
  EXPECT_EQ(vask_progress_runtime::state().replay.state, PROGRESS_REPLAY_REQUESTED);
  vask_extras_ui_reset();

  // The program's password screen reads the entered password: the replay
  // writes it, the program takes it and starts the stage.
  e2e_poke16(PASSWORD_SCENARIO, ENTER);
  for (int i = 0; i < 2; ++i) e2e_run_frame(0);
  EXPECT_EQ(e2e_peek16(PASSWORD_SCENARIO), 0);
  EXPECT_EQ(vask_progress_runtime::state().replay.state, PROGRESS_REPLAY_STARTED);
}

}  // namespace
