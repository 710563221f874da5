// The hub's pad input outside the settings run: the controllers opened over
// the shared settings, player 1's menu buttons per tick, and the focus
// navigation over the home view's six controls.
#pragma once

#include <cstdint>

#include "launcher/core/menu_controls.h"

union SDL_Event;

struct HubNavigation {
  VaskMenuControls controls;
  int32_t position;       // row * 2 + column: cards, Settings, Manual; game 1, game 2
  uint32_t prev_buttons;  // the previous tick's buttons
};

// The home view's navigation record.
extern HubNavigation hub_navigation;

// The video-mod default aspect "16:9", then g_app_config, g_input_map and the
// controller profiles to their defaults: the start of every store
// preparation in the hub.
void vask_hub_store_defaults(void);
// Sets the video-mod default aspect "16:9", resets the shared settings, the
// input map and the controller profiles to their defaults, loads
// settings.ini (settings_path may be null) and the controller profiles and
// opens the controllers for two players.
void vask_hub_controls_start(const char* settings_path);
// Pumps SDL's events, hands the pending controller arrivals and removals to
// the pad handler (other events stay queued for the window) and returns
// player 1's menu buttons of this tick (VASK_MENU_* bits, gamepad_menu_mask).
uint32_t vask_hub_controls_poll(void);
// A controller arrival or removal the window's own loop took from the queue,
// for the pad handler; other events are ignored.
void vask_hub_controls_event(const SDL_Event* event);
// One navigation step: the control id to press (101, 102, 201, 202, 301,
// 302), or 0; navigation->position holds the new focus position. With Start
// held (without Back) the directions move the focus and a new Start press
// (or an accept) presses the control there; otherwise left and right choose
// the column, up and down the row, and A presses the focused control.
int32_t vask_hub_navigation_tick(HubNavigation* navigation, uint32_t buttons, uint64_t ticks_ms);
