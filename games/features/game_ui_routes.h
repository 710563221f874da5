// The descriptor's game-UI entries both games share: a menu action routed to
// Extras, saved progress or the achievements; whether a game modal is open;
// a menu action given to the open one. Main thread only.
#pragma once

#include <cstdint>

namespace vask {

// "vask.extras" opens Extras (even over a saved-progress prompt); else saved
// progress, then the achievements. 1 when one of them took the action.
int game_ui_action(const char* action_id);
// 1 while Extras or the achievement list is open.
int game_ui_open(void);
// One menu action (FerroxRuntimeUiAction): Extras takes it over an open
// achievement list.
void game_ui_input(int32_t action, int32_t pressed, int32_t repeat);

}  // namespace vask
