// The in-game menu's 5 x 7 font: one 35-bit cell per character 32..95, row r
// in bits 5r..5r+4 with bit 4 the leftmost column.
#pragma once

#include <cstdint>

extern const uint64_t menu_font[64];

// The cell for characters without one of their own.
inline constexpr uint64_t MENU_FONT_REPLACEMENT = 0x100420A2Eull;

// The cell that draws c: lower case as upper case, anything else outside
// 32..95 the replacement cell.
uint64_t menu_font_cell(unsigned char c);
