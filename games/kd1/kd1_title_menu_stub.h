// Stand-in for the host title menu's self-test, which the entry and the UI
// hooks call; the title-menu module replaces this header and its .cpp.
#pragma once

#include <cstdint>

// Armed at the entry; drawn last over the finished frame (pitch in bytes).
void kd1_title_menu_smoke_init(void);
void kd1_title_menu_smoke_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);
