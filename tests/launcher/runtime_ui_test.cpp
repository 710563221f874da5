/*
 * Drives the standard menu through its C interface and checks when it opens, closes, confirms and
 * refuses to be built. make() creates a closed menu over two rows whose capture callback records
 * into two globals, which a test must reset before counting calls. Time in the menu is counted in
 * render calls, so a test lets 180 ticks pass by rendering that often. Each menu a test gets is
 * destroyed at its end.
 */
#include <gtest/gtest.h>

#include "launcher/core/ferrox_runtime_ui.h"

namespace {

int s_capture_calls;
int32_t s_capture_value = -1;
void capture(void*, int32_t capturing) {
  ++s_capture_calls;
  s_capture_value = capturing;
}

const FerroxRuntimeUiItem kRows[] = {
    {"vask.quit_game", "System", "Quit Game", "Close this game.", FERROX_RUNTIME_UI_ACTION, 0, 0, 1, nullptr, 0, nullptr},
    {"system.quit", "System", "Quit to Desktop", "Close the game and the launcher.", FERROX_RUNTIME_UI_ACTION, 0, 0, 1,
     nullptr, 0, nullptr},
};

FerroxRuntimeUi* make(void) {
  FerroxRuntimeUiStandard standard = {};
  standard.capture_changed = capture;
  standard.items = kRows;
  standard.item_count = 2;
  return ferrox_runtime_ui_create_standard(&standard);
}

TEST(RuntimeUi, OpensOnTogglePressAndClosesWithBack) {
  FerroxRuntimeUi* menu = make();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(ferrox_runtime_ui_is_open(menu), 0);
  EXPECT_EQ(ferrox_runtime_ui_handle_input(menu, FERROX_UI_ACCEPT, 1, 0), 0) << "closed: only toggle opens";
  EXPECT_EQ(ferrox_runtime_ui_handle_input(menu, FERROX_UI_TOGGLE_MENU, 0, 0), 0) << "a release does not";
  EXPECT_EQ(ferrox_runtime_ui_handle_input(menu, FERROX_UI_TOGGLE_MENU, 1, 0), 1);
  EXPECT_EQ(ferrox_runtime_ui_is_open(menu), 1);
  // Set back here because opening may have called the callback too; the count below is for closing
  // alone.
  s_capture_calls = 0;
  EXPECT_EQ(ferrox_runtime_ui_handle_input(menu, FERROX_UI_BACK, 1, 0), 1);
  EXPECT_EQ(ferrox_runtime_ui_is_open(menu), 0);
  EXPECT_EQ(s_capture_calls, 1);
  EXPECT_EQ(s_capture_value, 0) << "closing tells the capture callback 0";
  ferrox_runtime_ui_destroy(menu);
}

TEST(RuntimeUi, ConfirmationNeedsTheSameItemTwiceWithin180Ticks) {
  FerroxRuntimeUi* menu = make();
  ferrox_runtime_ui_open(menu);
  EXPECT_EQ(ferrox_runtime_ui_confirm(menu, &kRows[0], "Press again to quit"), 0);
  // The refusal of another item makes that item the pending one, so the next call with it
  // succeeds.
  EXPECT_EQ(ferrox_runtime_ui_confirm(menu, &kRows[1], nullptr), 0) << "another item starts over";
  EXPECT_EQ(ferrox_runtime_ui_confirm(menu, &kRows[1], nullptr), 1);
  EXPECT_EQ(ferrox_runtime_ui_confirm(menu, &kRows[1], nullptr), 0) << "a confirmation is used once";
  // A render into a null buffer of size 0 draws nothing but still counts as a tick.
  for (int i = 0; i < 180; ++i) ferrox_runtime_ui_render_argb8888(menu, nullptr, 0, 0, 0);
  EXPECT_EQ(ferrox_runtime_ui_confirm(menu, &kRows[1], nullptr), 0) << "the message ran out";
  EXPECT_EQ(ferrox_runtime_ui_confirm(menu, &kRows[1], nullptr), 1);
  EXPECT_EQ(ferrox_runtime_ui_confirm(menu, &kRows[0], nullptr), 0);
  ferrox_runtime_ui_close(menu);
  EXPECT_EQ(ferrox_runtime_ui_confirm(menu, &kRows[0], nullptr), 0) << "closing dropped the pending one";
  ferrox_runtime_ui_destroy(menu);
}

TEST(RuntimeUi, RefusesMoreRowsThanTheMenuTakes) {
  // The rows are empty: the count alone decides, with FERROX_UI_MAX_ROWS accepted and one more
  // refused.
  FerroxRuntimeUiItem rows[FERROX_UI_MAX_ROWS + 1] = {};
  FerroxRuntimeUiStandard standard = {};
  standard.items = rows;
  standard.item_count = FERROX_UI_MAX_ROWS + 1;
  EXPECT_EQ(ferrox_runtime_ui_create_standard(&standard), nullptr);
  standard.item_count = FERROX_UI_MAX_ROWS;
  FerroxRuntimeUi* menu = ferrox_runtime_ui_create_standard(&standard);
  EXPECT_NE(menu, nullptr);
  ferrox_runtime_ui_destroy(menu);
}

}  // namespace
