/*
 * Wires one set of shared handlers into a game's descriptor by plain assignment, so the host later
 * reaches them through its function pointers. Only the language rows depend on the argument.
 */
#include "games/features/shared_slots.h"

#include "games/common/game_entries.h"
#include "games/features/achievement_session.h"
#include "games/features/game_ui_routes.h"
#include "runtime/host/controller_profiles.h"
#include "runtime/host/game_spec.h"

namespace vask {

// Overwrites whatever these slots held, so a game that needs its own handler in one must assign it
// afterwards.
void fill_shared_slots(GameSpec* s, int english_available) {
  s->game_mods = game_mods;
  s->snapshot_reason = snapshot_reason;
  s->runtime_items = language_items(english_available);
  s->runtime_item_count = LANGUAGE_ITEM_COUNT;
  s->game_runtime_get = game_runtime_get;
  s->game_runtime_set = game_runtime_set;
  s->game_ui_action = game_ui_action;
  s->game_ui_open = game_ui_open;
  s->game_ui_input = game_ui_input;
  s->diagnostic_session = vask_achievement_session_diagnostic;
  s->controller_prepare = vask_controller_prepare;
  s->controller_mask = vask_controller_mask;
  s->controller_removed = vask_controller_removed;
  s->frame_end = vask_achievement_session_frame;
  s->menu_tick = menu_tick;
}

}  // namespace vask
