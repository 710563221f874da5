// Stand-in until the hub's pad input exists: no controllers, no buttons, no
// navigation.
#include "hub/hub_pad.h"

void vask_hub_controls_start(const char*) {}

uint32_t vask_hub_controls_poll(void) { return 0; }

int32_t vask_hub_navigation_tick(HubNavigation*, uint32_t, uint64_t) { return 0; }
