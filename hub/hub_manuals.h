// The game manuals in the hub's window: opening and closing the viewer,
// paging and painting it (the book itself is hub_manual_view's).
#pragma once

#include <cstdint>

#include "hub/hub_manual_view.h"

struct HubWindow;
struct HubCanvas;

// Opens game 0 or 1's manual in place of the home view, the focus on
// "Next >"; an empty book is reported once per opening (over the empty
// viewer, already painted) and the empty viewer stays open.
void manuals_open(HubWindow* hub, int game);
// Back to the home view, the focus on the Manual button of that game.
void manuals_close(HubWindow* hub);
// Shows the spread of the requested page (clamped); nothing without a manual.
void manuals_set_page(HubWindow* hub, int32_t page);
// The viewer below its buttons, over the whole canvas.
void paint_manuals(HubWindow* hub, HubCanvas* canvas);
