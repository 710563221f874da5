// Stand-in until the host title menu lands: no self-test.
#include "games/kd1/kd1_title_menu_stub.h"

void kd1_title_menu_smoke_init(void) {}

void kd1_title_menu_smoke_render(uint32_t*, int32_t, int32_t, int32_t) {}
