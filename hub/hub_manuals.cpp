/*
 * Switches the hub's window between the home view and the manual viewer. The viewer's state is the
 * globals of hub_manual_view: opening loads the book, swaps the control sets and shows the first
 * spread, and closing undoes this. Page changes pass through one function that also marks the
 * window dirty, and painting hands the whole canvas to the view.
 */
#include "hub/hub_manuals.h"

#include "hub/hub_box.h"
#include "hub/hub_window.h"

void manuals_open(HubWindow* hub, int game) {
  if (game < 0 || game > 1) return;
  manuals_controls = VaskMenuControls{};
  const bool has_pages = manual_book_load_once(hub->home.dir, game);
  // Set before manuals_set_page below, which does nothing while no manual is open.
  manuals_game = game;
  manuals_show_translation = false;
  hub_show_home_controls(hub, false);
  hub_show_viewer_controls(hub, true);
  // Without pages only Close can do anything.
  for (int32_t id : {kHubPrev, kHubLanguage, kHubNext})
    if (HubControl* c = hub->home.controls.find(id)) c->enabled = has_pages;
  hub_set_focus(hub, has_pages ? kHubNext : kHubClose);
  manuals_page = 0;
  manual_page_image = HubPicture{};
  manual_page_image2 = HubPicture{};
  manuals_set_page(hub, 0);
  hub_relayout(hub);
  if (!has_pages) {
    // The (empty) viewer behind the box, not the home view just left.
    hub->canvas.dirty = true;
    hub_present(hub);
    hub_message_box(hub, "This game's manual pages were not found alongside the launcher.", PLATFORM_MESSAGE_INFO);
  }
}

void manuals_close(HubWindow* hub) {
  // Kept before the reset, since the focus at the end depends on which game was open.
  const int game = manuals_game;
  manuals_game = -1;
  manual_page_image = HubPicture{};
  manual_page_image2 = HubPicture{};
  hub_show_viewer_controls(hub, false);
  // Undoes the disabling that opening a book without pages leaves on these three.
  for (int32_t id : {kHubPrev, kHubLanguage, kHubNext})
    if (HubControl* c = hub->home.controls.find(id)) c->enabled = true;
  hub_show_home_controls(hub, true);
  hub_relayout(hub);
  // Back to the button that opened the viewer.
  hub_set_focus(hub, game == 1 ? kHubManual2 : kHubManual1);
}

void manuals_set_page(HubWindow* hub, int32_t page) {
  manual_view_set_page(hub->home.dir, page);
  hub->dirty = true;
}

void paint_manuals(HubWindow* hub, HubCanvas* canvas) {
  paint_manual_view(&hub->home, canvas, HubRect{0, 0, canvas->w, canvas->h});
}
