// What the launcher bridge's tests reach beyond launcher_bridge.h.
#pragma once

struct GameLayout;
struct GameSpec;

// The size the window-scale hook last asked the window for (0 x 0: none
// since the test cleared it).
extern int32_t s_window_resize_request[2];

// The descriptor and game layout the bridge, the hooks and the menu controls
// read from now on; null restores the program's g_game_spec / g_game_layout.
void launcher_bridge_use(const GameSpec* spec, const GameLayout* layout);
