// Stand-in until the title logo overlay lands: no logo.
#include "games/kd1/kd1_title_art_stub.h"

int kd1_original_title_render(const GenesisVdp*, uint32_t*, int32_t, int32_t, int32_t, int, int) { return 0; }

int kd1_original_title_active(const GenesisVdp*, int, int) { return 0; }
