// The game manuals in the hub's window: the viewer's state, opening and
// closing, paging and painting.
#pragma once

#include <cstdint>

#include "launcher/core/menu_controls.h"

struct HubWindow;
struct HubCanvas;

extern int32_t manuals_game;  // -1 when no manual is open, else 0 or 1
extern int32_t manuals_page;  // the first page of the shown spread
extern bool manuals_show_translation;
extern VaskMenuControls manuals_controls;  // the viewer's pad

// Opens game 0 or 1's manual in place of the home view.
void manuals_open(HubWindow* hub, int game);
// Back to the home view, the focus on the first card.
void manuals_close(HubWindow* hub);
// Shows the spread of the requested page (clamped); nothing without a manual.
void manuals_set_page(HubWindow* hub, int32_t page);
// The viewer below its buttons, over the whole canvas.
void paint_manuals(HubWindow* hub, HubCanvas* canvas);
// The page count of game 0 or 1's loaded manual.
int32_t manuals_page_count(int game);
