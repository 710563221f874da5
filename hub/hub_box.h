// The hub's message box inside its own window: the view it stands over is
// painted underneath it every frame (moving it leaves nothing behind, there
// is no separate window to move), and it is dismissed by Return, Space,
// Escape, a click on its OK button or a pad's A or B. A quit request (a stop
// request: SIGTERM, SIGINT, SIGHUP; the window's close) ends it and the hub. While the window is hidden the
// platform's own box is shown instead.
#pragma once

#include <cstdint>
#include <string>

#include "hub/hub_layout.h"
#include "platform/message_box.h"

struct HubWindow;
struct HubHome;
struct HubCanvas;
union SDL_Event;

// What one event or pad tick does to an open box.
enum HubBoxAnswer { kHubBoxStays, kHubBoxDismissed, kHubBoxQuit };

// The box's frame and its OK button for a client of w x h at the home
// view's scale, with the text wrapped into it.
struct HubBoxGeometry {
  HubRect frame, title, text, ok;
};
HubBoxGeometry hub_box_geometry(HubHome* home, const std::string& text, int32_t client_w, int32_t client_h);
// Paints the box over the canvas (the view is already painted).
void hub_box_paint(HubHome* home, HubCanvas* c, const std::string& text, bool ok_pressed);
// The answer to one window event: keys, a click released on ok, a quit or
// the close of window window_id.
HubBoxAnswer hub_box_event(const SDL_Event& e, const HubRect& ok, uint32_t window_id);
// The answer to a pad tick: a new press of A or B (bits of *held, updated,
// were down before) dismisses.
HubBoxAnswer hub_box_pad(uint32_t* held, uint32_t buttons);

// Shows text in the box over the hub's current view and returns once it is
// dismissed (the text always goes to standard error first; VASK_NO_MESSAGE_BOX
// keeps the box closed, as for the platform's). The pads' previous buttons
// are set to what is held then, so the press that dismissed it acts no more.
void hub_message_box(HubWindow* hub, const char* text, PlatformMessageKind kind);
