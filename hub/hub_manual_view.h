// The manual viewer's state and the open book, without the window: each
// game's page list loaded once, the spread's pictures, paging and painting.
#pragma once

#include <cstdint>
#include <string>

#include "hub/hub_canvas.h"
#include "hub/hub_home.h"
#include "hub/hub_manual_book.h"
#include "launcher/core/menu_controls.h"

extern int32_t manuals_game;            // -1 when no manual is open, else 0 or 1
extern int32_t manuals_page;            // the first page of the shown spread
extern bool manuals_show_translation;
extern HubPicture manual_page_image;    // the spread's first page
extern HubPicture manual_page_image2;   // its second page
extern VaskMenuControls manuals_controls;  // the viewer's pad
extern ManualBook manual_books[2];
extern bool manual_books_loaded[2];     // a failed load is not tried again

// The page list of a game (0 or 1) below the hub's folder.
std::string manual_list_path(const std::string& hub_dir, int32_t game);
// Loads game's book the first time it is asked for; true when it has pages.
bool manual_book_load_once(const std::string& hub_dir, int32_t game);
// Shows the spread of page (clamped) and loads its pictures; nothing
// without an open manual or pages. Spreads run in book order: the cover
// alone, then a scan wider than tall alone or two pages. A page whose
// picture path would leave the hub's folder stays blank.
void manual_view_set_page(const std::string& hub_dir, int32_t page);
// The pages "< Prev" and "Next >" ask for: the spread before the shown one;
// the page after the shown spread (so a page after a lone one is never
// skipped).
int32_t manual_prev_page(const std::string& hub_dir);
int32_t manual_next_page();
// The page count of game 0 or 1's loaded book.
int32_t manuals_page_count(int game);
// Paints the open book (or the background alone) into the client rectangle.
void paint_manual_view(HubHome* home, HubCanvas* c, const HubRect& client);
// One sheet of the book.
void paint_book_leaf(HubCanvas* c, const HubRect& r, int32_t scale_milli);
// Releases the pictures and both books (the window is going away).
void manuals_release();
