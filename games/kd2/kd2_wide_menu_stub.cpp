// Stand-in until the widened-menu module lands: nothing is drawn beyond the
// native picture, so the margins keep the producer's background.
#include "games/kd2/kd2_wide_menu_stub.h"

void kd2_wide_menu_set_sprite_gate(int) {}

void kd2_wide_menu_frame(const GenesisVdp*) {}

int kd2_wide_menu_row(const GenesisVdp*, int32_t, uint32_t*, int32_t, int32_t, int) { return 0; }
