// Game 2's mode-menu labels drawn by the host: the menu's four word graphics
// in plane A are found once per frame and, row by row, their visible pixels
// are repainted with the English words in the entries' own colours.
#pragma once

#include <cstdint>

struct GenesisVdp;

// 1: the labels are drawn in English; 0: none are drawn. Answers which.
int kd2_menu_labels_set_english(int english);
// Finds the frame's labels in plane A's name table (before its rows); with
// English off there are none.
void kd2_menu_labels_frame(const GenesisVdp* machine);
// Repaints the labels on one output row of width ARGB pixels; screen x lies
// at row position x + x_offset. Only pixels still showing an entry change.
void kd2_menu_labels_row(const GenesisVdp* machine, int32_t line, uint32_t* row, int32_t width, int32_t x_offset);
