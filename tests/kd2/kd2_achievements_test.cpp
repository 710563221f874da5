// Game-2 achievements on the real machine: the synthetic game-2 program plays
// the battle a poked work-RAM word chooses, through the adapter's retire hook
// and the session; the unlock reaches the profile through the frame-end hook
// and its toast shows in the frame game_ui_render draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "games/features/achievement_session.h"
#include "games/features/achievement_ui_internal.h"
#include "games/features/achievements.h"
#include "games/kd2/kd2_internal.h"
#include "runtime/host/game_spec.h"
#include "tests/cart/e2e_cart.h"
#include "tests/host/host_test_files.h"
#include "tests/support/image_file.h"

namespace {

enum : uint32_t {
  SCENARIO = 0xFF0030,  // word: 1 a won Story stage 12, 2 the same in mode 2
  WON_STORY_12 = 1,
  MODE_2 = 2,
};

uint64_t unlock_time(uint32_t id) {
  for (uint32_t i = 0; i < vask_achievements_count(); ++i)
    if (vask_achievements_item(i)->id == id) return vask_achievements_item(i)->unlock_time;
  return 0;
}

uint32_t s_frame;
void run_frames(int n) {
  for (int i = 0; i < n; ++i) {
    e2e_run_frame(0);
    g_game_spec.frame_end(s_frame++);
  }
}

TEST(Kd2Achievements, AWonStoryStageUnlocksAndToastsAndModeTwoUnlocksNothing) {
  TempDir dir;
  const std::string settings = dir.file("settings.ini");
  vask_achievement_session_init(settings.c_str(), 1);
  ASSERT_EQ(vask_achievement_tracking, 1);
  const std::vector<uint8_t> image = read_image_file(VASK_KD2_SYNTH_IMAGE);
  ASSERT_EQ(image.size(), kd2::ROM_SIZE);
  ASSERT_EQ(e2e_start_image(image.data(), image.size()), 1);
  run_frames(5);

  e2e_poke16(SCENARIO, MODE_2);
  run_frames(2);
  EXPECT_EQ(e2e_peek16(SCENARIO), 0) << "the battle ran";
  EXPECT_EQ(vask_achievements_last_unlock().id, 0u);
  EXPECT_FALSE(file_exists(dir.file("vaskorin-achievements-kd2.txt")));

  e2e_poke16(SCENARIO, WON_STORY_12);
  run_frames(2);
  EXPECT_EQ(e2e_peek16(SCENARIO), 0);
  EXPECT_EQ(vask_achievements_last_unlock().id, 2000112u);
  EXPECT_NE(unlock_time(2000112), 0u);
  EXPECT_NE(read_file(dir.file("vaskorin-achievements-kd2.txt")).find("\n2000112 "), std::string::npos);

  // The frame as the runner hands it to the game UI: a copy of the native
  // picture, rows of 512 pixels.
  int width = 0, height = 0;
  const uint32_t* native = e2e_frame_argb(&width, &height);
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 224);
  std::vector<uint32_t> frame(native, native + size_t(E2E_FRAME_MAX_W) * size_t(height));
  const uint32_t backdrop = frame[size_t(35) * E2E_FRAME_MAX_W + 8];
  ASSERT_NE(backdrop, uint32_t(vask_achievement_ui::BORDER));
  EXPECT_EQ(g_game_spec.game_ui_active(), 1);
  g_game_spec.game_ui_render(frame.data(), width, height, int32_t(E2E_FRAME_MAX_W * 4));
  EXPECT_EQ(frame[size_t(35) * E2E_FRAME_MAX_W + 8], uint32_t(vask_achievement_ui::BORDER));
  EXPECT_EQ(frame[size_t(35) * E2E_FRAME_MAX_W + 10], uint32_t(vask_achievement_ui::TOAST_FILL));
  EXPECT_EQ(vask_achievement_ui::state().toast_id, 2000112u);
  EXPECT_EQ(frame[size_t(80) * E2E_FRAME_MAX_W + 8], native[size_t(80) * E2E_FRAME_MAX_W + 8]) << "below the toast";
}

}  // namespace
