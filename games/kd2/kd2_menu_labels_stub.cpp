// Stand-in until the menu-label module lands: no labels are drawn.
#include "games/kd2/kd2_menu_labels_stub.h"

int kd2_menu_labels_set_english(int english) { return english != 0 ? 1 : 0; }

void kd2_menu_labels_frame(const GenesisVdp*) {}

void kd2_menu_labels_row(const GenesisVdp*, int32_t, uint32_t*, int32_t, int32_t) {}
