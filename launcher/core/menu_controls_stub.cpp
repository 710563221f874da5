// Stand-in for the menu controls until the launcher library exists: the pad
// drives no menu action, and the pad input is kept from the game exactly
// while a menu is open.
#include "launcher/core/menu_controls.h"

int32_t vask_menu_controls_tick(VaskMenuControls*, uint32_t, int32_t, uint64_t) { return -1; }

int vask_menu_controls_blocks(const VaskMenuControls*, int32_t menu_open) { return menu_open ? 1 : 0; }
