// Stand-in until the display option module lands: no options file is read,
// no key is a display key, nothing is applied to the producer and the mod
// table passes as it is.
#include "games/features/visor_options_stub.h"

void vask_visor_settings_load(const char*, int32_t) {}

void vask_visor_settings_bind(VaskVisorOffsetSetter) {}

void vask_free_hud_bind(VaskFreeHudSetter) {}

int vask_visor_runtime_get(const char*, int32_t*) { return 0; }

int vask_visor_runtime_set(const char*, int32_t) { return 0; }

const FerroxLauncherCModProvider* vask_visor_mods(const FerroxLauncherCModProvider* provider) { return provider; }
