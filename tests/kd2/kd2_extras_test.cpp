// Extras in the game-2 program on the real machine: "vask.extras" through the
// descriptor opens the screen over the running game, the descriptor's input
// and render entries drive and draw it, and back closes it again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/features/extras_ui.h"
#include "games/kd2/kd2_internal.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/host/game_spec.h"
#include "tests/cart/e2e_cart.h"
#include "tests/host/host_test_files.h"
#include "tests/support/image_file.h"

namespace {

TEST(Kd2Extras, VaskExtrasOpensAWorkingScreen) {
  TempDir dir;
  const std::string settings = dir.file("settings.ini");
  g_game_spec.settings(settings.c_str());
  const std::vector<uint8_t> image = read_image_file(VASK_KD2_SYNTH_IMAGE);
  ASSERT_EQ(e2e_start_image(image.data(), image.size()), 1);
  for (int i = 0; i < 3; ++i) e2e_run_frame(0);

  EXPECT_EQ(g_game_spec.game_ui_active(), 0);
  ASSERT_EQ(g_game_spec.game_ui_action("vask.extras"), 1);
  EXPECT_EQ(vask_extras_ui_is_open(), 1);
  EXPECT_EQ(g_game_spec.game_ui_active(), 1);

  // Home, down to the guide, open its sections.
  g_game_spec.game_ui_input(FERROX_UI_DOWN, 1, 0);
  g_game_spec.game_ui_input(FERROX_UI_ACCEPT, 1, 0);
  ExtrasUiState s;
  vask_extras_ui_state(&s);
  EXPECT_EQ(s.page_kind, 2u);

  const uint32_t game = 0xFF102030;
  std::vector<uint32_t> frame(320 * 224, game);
  g_game_spec.game_ui_render(frame.data(), 320, 224, 320 * 4);
  EXPECT_EQ(frame[2 * 320 + 2], game);              // game 2 draws over the game picture
  EXPECT_EQ(frame[100 * 320 + 8 + 7], 0xFF006644u);  // inside the ringed panel

  g_game_spec.game_ui_input(FERROX_UI_BACK, 1, 0);
  g_game_spec.game_ui_input(FERROX_UI_BACK, 1, 0);
  EXPECT_EQ(vask_extras_ui_is_open(), 0);
}

}  // namespace
