// The hub's pads over the shared settings, input and controller-profile
// code, and the home view's pad navigation.
#include "hub/hub_pad.h"

#include <SDL.h>

#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/host/app_config.h"
#include "runtime/host/controller_profiles.h"
#include "runtime/host/gamepad.h"
#include "runtime/host/input_map.h"

HubNavigation hub_navigation;

namespace {

// Three rows of two columns; a control id is 101 plus 100 for each row down, plus the column.
enum : int32_t { kRows = 3, kPositions = 6, kFirstId = 101, kRowStep = 100 };

bool device_event(uint32_t type) {
  return type == SDL_JOYDEVICEADDED || type == SDL_JOYDEVICEREMOVED || type == SDL_CONTROLLERDEVICEADDED ||
         type == SDL_CONTROLLERDEVICEREMOVED;
}

// The newly pressed direction, vertical first as the menu controls take it;
// -1 for none.
int32_t pressed_direction(uint32_t pressed) {
  if (pressed & VASK_MENU_UP) return FERROX_UI_UP;
  if (pressed & VASK_MENU_DOWN) return FERROX_UI_DOWN;
  if (pressed & VASK_MENU_LEFT) return FERROX_UI_LEFT;
  if (pressed & VASK_MENU_RIGHT) return FERROX_UI_RIGHT;
  return -1;
}

bool is_direction(int32_t action) { return action >= FERROX_UI_UP && action <= FERROX_UI_RIGHT; }

// Stops at the edges instead of wrapping; any other action, including -1, leaves row and column
// alone.
void move(int32_t action, int32_t* row, int32_t* column) {
  switch (action) {
    case FERROX_UI_LEFT: *column = 0; break;
    case FERROX_UI_RIGHT: *column = 1; break;
    case FERROX_UI_UP:
      if (*row > 0) --*row;
      break;
    case FERROX_UI_DOWN:
      if (*row < kRows - 1) ++*row;
      break;
    default: break;
  }
}

// Position 3 is row 1, column 1: 101 + 100 + 1 = 202.
int32_t control_id(int32_t position) { return kFirstId + (position / 2) * kRowStep + position % 2; }

}  // namespace

void vask_hub_store_defaults(void) {
  app_config_set_video_default("16:9");
  app_config_defaults();
  input_map_init_defaults();
  vask_controller_defaults();
}

// The defaults come first so that whatever the file does not set keeps a known value. Without a
// path the settings load is skipped, but the profile loader is still called with null.
void vask_hub_controls_start(const char* settings_path) {
  vask_hub_store_defaults();
  if (settings_path) app_config_load(settings_path);
  vask_controllers_load(settings_path);
  gamepad_init_players(2);
}

uint32_t vask_hub_controls_poll(void) {
  // PeepEvents does not gather device input itself, so the queue is filled first. The two loops
  // then take out only the joystick and the controller device ranges.
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED) == 1) gamepad_handle_event(&e);
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_CONTROLLERDEVICEADDED, SDL_CONTROLLERDEVICEREMOVED) == 1)
    gamepad_handle_event(&e);
  // Refreshes the controller state before the mask is read, after new arrivals have been handled.
  SDL_GameControllerUpdate();
  return gamepad_menu_mask();
}

void vask_hub_controls_event(const SDL_Event* event) {
  if (event && device_event(event->type)) gamepad_handle_event(event);
}

int32_t vask_hub_navigation_tick(HubNavigation* n, uint32_t buttons, uint64_t ticks_ms) {
  if (!n) return 0;
  // An out-of-range position falls back to the first control, so that the row, column and id
  // derived from it stay valid.
  if (n->position < 0 || n->position >= kPositions) n->position = 0;
  const int32_t action = vask_menu_controls_tick(&n->controls, buttons, 1, ticks_ms);
  // Buttons down now that were up on the last tick. This and start_before must be taken before
  // prev_buttons is overwritten.
  const uint32_t pressed = buttons & ~n->prev_buttons;
  const bool start_before = (n->prev_buttons & VASK_MENU_START) != 0;
  n->prev_buttons = buttons;
  int32_t row = n->position / 2, column = n->position % 2;

  // With Start held from an earlier tick, position 0 and no action from the menu step, a new Down
  // moves to row 1, so position becomes 2 and the result is 0. The move comes before the press, so
  // a new Start presses the control it lands on.
  if ((buttons & VASK_MENU_START) && !(buttons & VASK_MENU_BACK)) {
    // The menu step holds everything back after Start's own accept until all
    // buttons are up, so a direction pressed while Start stays down is taken
    // from the new presses.
    const int32_t direction = is_direction(action) ? action : action < 0 ? pressed_direction(pressed) : -1;
    move(direction, &row, &column);
    n->position = row * 2 + column;
    return !start_before || action == FERROX_UI_ACCEPT ? control_id(n->position) : 0;
  }
  // Without Start a direction only moves the focus; it takes an accept on a later tick to press
  // the control.
  if (is_direction(action)) {
    move(action, &row, &column);
    n->position = row * 2 + column;
    return 0;
  }
  return action == FERROX_UI_ACCEPT ? control_id(n->position) : 0;
}
