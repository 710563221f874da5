// The controller configuration view.
#pragma once

// The player whose "Auto Map All" runs and the next button it captures;
// -1 while no automatic mapping runs.
extern int s_automap_player;
extern int s_automap_i;
