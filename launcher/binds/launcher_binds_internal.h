// What the binding model shares with its controller-profile operations.
#pragma once

struct LauncherModel;

// The controller mapping files in use, computed again into the module's
// path buffers on each call.
const char* launcher_binds_psx_pad_file();
const char* launcher_binds_n64_pad_file();
// Player p's (1..8) shown texts again.
void launcher_binds_reload_player(LauncherModel* model, int p);
