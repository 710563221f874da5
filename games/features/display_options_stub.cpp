// Stand-in until the display option store lands: no file is read and the
// bound callback is never called.
#include "games/features/display_options_stub.h"

void vask_visor_settings_bind(VaskVisorCallback) {}

void vask_visor_settings_load(const char*, int32_t) {}
