// The hub's pad input outside the settings run: the controllers opened over
// the shared settings, player 1's menu buttons per tick, and the focus
// navigation over the home view's six controls.
#pragma once

#include <cstdint>

#include "launcher/core/menu_controls.h"

struct HubNavigation {
  VaskMenuControls controls;
  int32_t position;       // row * 2 + column: cards, Settings, Manual; game 1, game 2
  uint32_t prev_buttons;  // the previous tick's buttons
};

// Resets the shared settings and controller stores, loads settings.ini
// (settings_path may be null) and the controller profiles and opens the
// controllers for two players.
void vask_hub_controls_start(const char* settings_path);
// Player 1's menu buttons of this tick (VASK_MENU_* bits).
uint32_t vask_hub_controls_poll(void);
// One navigation step: the control id to press, or 0; navigation->position
// holds the new focus position.
int32_t vask_hub_navigation_tick(HubNavigation* navigation, uint32_t buttons, uint64_t ticks_ms);
