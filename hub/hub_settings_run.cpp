// Stand-in until the settings run over the launcher's screens exists: the
// screens count as closed at once.
#include "hub/hub_settings_run.h"

int vask_hub_settings_run(SDL_Window*, SDL_Renderer*, int, const char*, const char*, const char*, char* out,
                          size_t out_cap, const DiscoveryResult*) {
  if (out && out_cap) out[0] = 0;
  return 1;
}
