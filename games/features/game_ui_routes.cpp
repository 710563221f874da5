// Both games' game-UI entries: thin routes to Extras, saved progress and the
// achievements, in the order that decides which wins.
#include "games/features/game_ui_routes.h"

#include <cstring>

#include "games/features/achievement_session.h"
#include "games/features/achievement_ui.h"
#include "games/features/extras_ui.h"
#include "games/features/progress_runtime.h"

namespace vask {

int game_ui_action(const char* action_id) {
  if (action_id && strcmp(action_id, "vask.extras") == 0) {
    vask_extras_ui_open();
    return 1;
  }
  if (vask_progress_runtime_action(action_id)) return 1;
  return vask_achievement_session_action(action_id);
}

int game_ui_open(void) {
  if (vask_extras_ui_is_open()) return 1;
  return vask_achievement_ui_is_open();
}

void game_ui_input(int32_t action, int32_t pressed, int32_t repeat) {
  if (vask_extras_ui_is_open())
    vask_extras_ui_input(action, pressed, repeat);
  else
    vask_achievement_ui_input(action, pressed, repeat);
}

}  // namespace vask
