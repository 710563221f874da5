// Stand-in for the host-drawn menu labels' entries: the language setter the
// entry calls and the frame and row entries of the video producer; the
// menu-label module replaces this header and its .cpp.
#pragma once

#include <cstdint>

struct GenesisVdp;

// 1: the labels are drawn in English; 0: none are drawn. Answers which.
int kd2_menu_labels_set_english(int english);
// Finds the frame's labels (before its rows).
void kd2_menu_labels_frame(const GenesisVdp* machine);
// Repaints the labels on one output row; screen x lies at x + x_offset.
void kd2_menu_labels_row(const GenesisVdp* machine, int32_t line, uint32_t* row, int32_t width, int32_t x_offset);
