// Stand-in for the host title menu: its self-test, which the entry and the UI
// hooks call, and its art, which the wide producer calls; the title-menu
// module replaces this header and its .cpp.
#pragma once

#include <cstdint>

struct GenesisVdp;

// Armed at the entry; drawn last over the finished frame (pitch in bytes).
void kd1_title_menu_smoke_init(void);
void kd1_title_menu_smoke_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);

// The title background at (x from native column 0, native line y), as ARGB.
typedef uint32_t (*Kd1TitleBackgroundFn)(const GenesisVdp* vdp, int32_t x, int32_t y);
// Draws the host item and hides the game's cursor in one canvas row.
void kd1_title_menu_art_row(const GenesisVdp* vdp, int32_t line, uint32_t* out, int32_t width, int32_t left,
                            int32_t selection, int modal, Kd1TitleBackgroundFn background_pixel);
