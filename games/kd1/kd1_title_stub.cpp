// Stand-in until the title logo overlay and the title menu land: no logo, no
// self-test.
#include "games/kd1/kd1_title_stub.h"

int kd1_original_title_render(const GenesisVdp*, uint32_t*, int32_t, int32_t, int32_t, int, int) { return 0; }

int kd1_original_title_active(const GenesisVdp*, int, int) { return 0; }

void kd1_title_menu_smoke_init(void) {}

void kd1_title_menu_smoke_render(uint32_t*, int32_t, int32_t, int32_t) {}
