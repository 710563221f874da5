// Stand-in until the host title menu lands: no self-test, no item drawn.
#include "games/kd1/kd1_title_menu_stub.h"

void kd1_title_menu_smoke_init(void) {}

void kd1_title_menu_smoke_render(uint32_t*, int32_t, int32_t, int32_t) {}

void kd1_title_menu_art_row(const GenesisVdp*, int32_t, uint32_t*, int32_t, int32_t, int32_t, int,
                            Kd1TitleBackgroundFn) {}
