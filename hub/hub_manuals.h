// The manual viewer inside the hub's window: each game's page list loaded
// once, shown as an open book (the cover alone, then two pages side by
// side, a wide scan alone), with a page's translation in place of its
// picture, paged by the viewer's buttons and the pad.
#pragma once

#include <cstdint>

#include "hub/hub_canvas.h"
#include "hub/hub_home.h"
#include "hub/hub_manual_book.h"
#include "launcher/core/menu_controls.h"

extern int32_t manuals_game;            // -1 when no manual is open, else 0 or 1
extern int32_t manuals_page;            // the first page of the shown spread
extern bool manuals_show_translation;
extern HubPicture manual_page_image;    // the spread's first page
extern HubPicture manual_page_image2;   // its second page
extern VaskMenuControls manuals_controls;
extern ManualBook manual_books[2];
extern bool manual_books_loaded[2];     // a failed load is not tried again

// The page list of a game (0 or 1) below the hub's folder.
std::string manual_list_path(const std::string& hub_dir, int32_t game);
// The spread a page belongs to: 0 alone, then 1-2, 3-4, ...
int32_t manual_spread_start(int32_t page);

// Opens game's manual: loads its book once, swaps the home controls for
// the viewer's, tells the player when the book has no pages, goes to page 0
// and lays the window out at client_w x client_h.
void manuals_open(HubHome* home, int32_t game, int32_t client_w, int32_t client_h);
// Closes the viewer and brings the home controls back, focus on card 1.
void manuals_close(HubHome* home, int32_t client_w, int32_t client_h);
// Shows the spread of page (clamped) and loads its pictures; nothing
// without an open manual or pages. Marks canvas (when given) for repainting.
void manuals_set_page(HubHome* home, int32_t page, HubCanvas* canvas);
// A viewer button (401-404) or a pad action (FerroxRuntimeUiAction: left,
// right, accept, back); true when it was one of the viewer's.
bool manuals_button(HubHome* home, int32_t control_id, int32_t client_w, int32_t client_h, HubCanvas* canvas);
bool manuals_pad_action(HubHome* home, int32_t action, int32_t client_w, int32_t client_h, HubCanvas* canvas);
// Paints the viewer below its buttons into the client rectangle.
void paint_manuals(HubHome* home, HubCanvas* c, const HubRect& client);
// One sheet of the book.
void paint_book_leaf(HubCanvas* c, const HubRect& r, int32_t scale_milli);
// Releases the pictures and both books (the window is going away).
void manuals_release();
