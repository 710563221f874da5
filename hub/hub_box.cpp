// The hub's message box in its own window: geometry, painting, the answer to
// events and pad ticks, and the box's own small loop.
#include "hub/hub_box.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hub/hub_manual_view.h"
#include "hub/hub_window.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace {

constexpr uint32_t kCream = hub_rgb(255, 249, 214), kSoft = hub_rgb(191, 219, 174);

}  // namespace

// Painting and the click test both call this, so the drawn OK button and the clickable one agree
// for the same text and client size. Unscaled, a 640 x 480 client with text 20 high gives a frame
// at (40, 165) of 560 x 150, OK at (250, 261) and a text area 20 high at y 223.
HubBoxGeometry hub_box_geometry(HubHome* home, const std::string& text, int32_t client_w, int32_t client_h) {
  auto S = [home](int32_t n) { return hub_scaled(n, home->ui_scale_milli); };
  HubBoxGeometry g;
  const int32_t w = std::max(1, std::min(S(560), client_w - 2 * S(20)));
  const int32_t text_w = std::max(1, w - 2 * S(24));
  const int32_t text_h = std::max(S(20), hub_text_wrapped_height(home->body_font, text, text_w));
  const int32_t title_h = S(34), ok_h = S(38);
  // When the text is too tall for the client, the frame stops 10 scaled units from the top and
  // bottom. Title and OK keep their heights, so the text area takes the whole loss, down to 1
  // pixel.
  const int32_t h = std::min(client_h - 2 * S(10), S(16) + title_h + S(8) + text_h + S(18) + ok_h + S(16));
  g.frame = HubRect{(client_w - w) / 2, (client_h - h) / 2, w, std::max(1, h)};
  g.title = HubRect{g.frame.x + S(24), g.frame.y + S(16), text_w, title_h};
  g.ok = HubRect{g.frame.x + (w - S(140)) / 2, g.frame.bottom() - S(16) - ok_h, S(140), ok_h};
  g.text = HubRect{g.frame.x + S(24), g.title.bottom() + S(8), text_w, std::max(1, g.ok.y - S(18) - g.title.bottom() - S(8))};
  return g;
}

void hub_box_paint(HubHome* home, HubCanvas* c, const std::string& text, bool ok_pressed) {
  auto S = [home](int32_t n) { return hub_scaled(n, home->ui_scale_milli); };
  const HubBoxGeometry g = hub_box_geometry(home, text, c->w, c->h);
  hub_canvas_round_rect(c, g.frame, S(18), hub_rgb(22, 58, 46), hub_rgb(255, 221, 94), S(2));
  hub_canvas_text_line(c, home->card_font, "Vaskorin", g.title, kCream, kHubAlignLeft);
  hub_canvas_text_wrapped(c, home->body_font, text, g.text, kSoft, kHubAlignLeft);
  // OK has the focus: the wide pen.
  hub_canvas_round_rect(c, g.ok, S(18), ok_pressed ? hub_rgb(42, 91, 65) : hub_rgb(48, 100, 65),
                        hub_rgb(238, 213, 100), S(2));
  hub_canvas_text_line(c, home->body_font, "OK", g.ok, kCream);
}

// Maps one event to an answer and changes nothing itself. A close request counts only for the
// given window, while SDL_QUIT counts whatever the window.
HubBoxAnswer hub_box_event(const SDL_Event& e, const HubRect& ok, uint32_t window_id) {
  switch (e.type) {
    case SDL_QUIT: return kHubBoxQuit;
    case SDL_WINDOWEVENT:
      return e.window.windowID == window_id && e.window.event == SDL_WINDOWEVENT_CLOSE ? kHubBoxQuit : kHubBoxStays;
    case SDL_KEYDOWN:
      // Auto-repeat is ignored, so a key still held from before the box opened does not dismiss
      // it.
      if (e.key.repeat) return kHubBoxStays;
      switch (e.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
        case SDLK_ESCAPE: return kHubBoxDismissed;
        default: return kHubBoxStays;
      }
    case SDL_MOUSEBUTTONUP:
      return e.button.button == SDL_BUTTON_LEFT && e.button.x >= ok.x && e.button.x < ok.right() &&
                     e.button.y >= ok.y && e.button.y < ok.bottom()
                 ? kHubBoxDismissed
                 : kHubBoxStays;
    default: return kHubBoxStays;
  }
}

// Only a button that was up on the previous call counts: with A in *held and A and B now down,
// fresh is B alone and the box is dismissed.
HubBoxAnswer hub_box_pad(uint32_t* held, uint32_t buttons) {
  const uint32_t fresh = buttons & ~*held;
  *held = buttons;
  return fresh & (VASK_MENU_A | VASK_MENU_B) ? kHubBoxDismissed : kHubBoxStays;
}

// Blocks until the box is answered or the hub is destroyed, running its own event loop meanwhile.
// Without a visible hub window, or with settings open, the platform's message box takes over.
void hub_message_box(HubWindow* hub, const char* text, PlatformMessageKind kind) {
  if (!text) text = "";
  const bool shown = hub && !hub->destroyed && hub->window && !hub->settings_open &&
                     (SDL_GetWindowFlags(hub->window) & SDL_WINDOW_SHOWN) &&
                     !(SDL_GetWindowFlags(hub->window) & SDL_WINDOW_HIDDEN);
  if (!shown) {
    platform_message_box("Vaskorin", text, kind);
    return;
  }
  const size_t n = std::strlen(text);
  std::fputs(text, stderr);
  // The n == 0 test comes first, so text[n - 1] is never read before the start of an empty string.
  if (n == 0 || text[n - 1] != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
  // After a stop request the hub is ending: no box waits for a click.
  if (platform_message_boxes_off() || platform_stop_requested()) return;
  hub->box_text = text;
  while (!hub->box_text.empty() && hub->box_text.back() == '\n') hub->box_text.pop_back();
  if (hub->box_text.empty()) return;  // nothing to show
  hub->box_ok_pressed = false;
  hub->dirty = true;
  // Buttons already down at opening count as held, so the press that led here cannot dismiss the
  // box.
  uint32_t held = vask_hub_controls_poll();
  HubBoxAnswer answer = kHubBoxStays;
  while (answer == kHubBoxStays && !hub->destroyed) {
    hub_present(hub);
    SDL_Event e;
    // The 16 ms limit lets the pad be polled and the window presented even when no events arrive.
    if (SDL_WaitEventTimeout(&e, 16)) {
      // Drains the queue until an answer comes; later events stay queued for whoever polls next.
      do {
        int32_t w = 0, h = 0;
        hub_client_size(hub, &w, &h);
        const HubRect ok = hub_box_geometry(&hub->home, hub->box_text, w, h).ok;
        answer = hub_box_event(e, ok, hub->window_id);
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) hub_relayout(hub);
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) hub->dirty = true;
        if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
          hub->box_ok_pressed = e.type == SDL_MOUSEBUTTONDOWN && e.button.x >= ok.x && e.button.x < ok.right() &&
                                e.button.y >= ok.y && e.button.y < ok.bottom();
          hub->dirty = true;
        }
        if (e.type >= SDL_CONTROLLERDEVICEADDED && e.type <= SDL_CONTROLLERDEVICEREMAPPED) vask_hub_controls_event(&e);
      } while (answer == kHubBoxStays && SDL_PollEvent(&e));
    }
    if (answer == kHubBoxStays) answer = hub_box_pad(&held, vask_hub_controls_poll());
  }
  hub->box_text.clear();
  hub->dirty = true;
  // The press that dismissed the box is not a press of what lies under it.
  hub_navigation.controls.prev_buttons = held;
  hub_navigation.prev_buttons = held;
  manuals_controls.prev_buttons = held;
  hub->key_pressed = 0;
  hub->mouse_pressed = 0;
  // Destruction comes last because the lines above still write to the hub.
  if (answer == kHubBoxQuit) hub_destroy(hub);
}
