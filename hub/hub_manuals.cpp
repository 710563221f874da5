// Stand-in until the manuals' page lists and book viewer exist: every manual
// is an empty book, so the viewer opens with its "not found" message and
// shows only the background and its buttons.
#include "hub/hub_manuals.h"

#include "hub/hub_window.h"
#include "platform/message_box.h"

int32_t manuals_game = -1;
int32_t manuals_page = 0;
bool manuals_show_translation = false;
VaskMenuControls manuals_controls{};

void manuals_open(HubWindow* hub, int game) {
  manuals_controls = VaskMenuControls{};
  manuals_game = game;
  manuals_show_translation = false;
  hub_show_home_controls(hub, false);
  hub_show_viewer_controls(hub, true);
  platform_message_box("Vaskorin", "This game's manual pages were not found alongside the launcher.",
                       PLATFORM_MESSAGE_PLAIN);
  manuals_page = 0;
  hub_relayout(hub);
}

void manuals_close(HubWindow* hub) {
  manuals_game = -1;
  hub_show_viewer_controls(hub, false);
  hub_show_home_controls(hub, true);
  hub_relayout(hub);
  hub_set_focus(hub, 101);
}

void manuals_set_page(HubWindow*, int32_t) {}

void paint_manuals(HubWindow*, HubCanvas* canvas) { hub_canvas_fill(canvas, HubRect{0, 0, canvas->w, canvas->h}, kHubBackground); }

int32_t manuals_page_count(int) { return 0; }
