// Stand-in for the host-drawn menu labels' language setter, which the entry
// calls; the menu-label module replaces this header and its .cpp.
#pragma once

// 1: the labels are drawn in English; 0: none are drawn.
void kd2_menu_labels_set_english(int english);
