// Stand-in until the menu-label module lands: no labels are drawn.
#include "games/kd2/kd2_menu_labels_stub.h"

void kd2_menu_labels_set_english(int) {}
