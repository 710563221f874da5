// The hub's window: creation, the event loop, the routing of its events,
// the keyboard focus over the controls and the painting.
#include "hub/hub_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "hub/hub_box.h"
#include "hub/hub_manuals.h"
#include "hub/hub_settings_run.h"
#include "platform/process.h"

namespace {

// The dialog-style focus order over the controls.
constexpr int32_t kFocusOrder[] = {kHubCard1,    kHubCard2, kHubSettings1, kHubSettings2, kHubManual1,
                                   kHubManual2,  kHubPrev,  kHubLanguage,  kHubNext,      kHubClose};
// The pad navigation's positions: row * 2 + column.
constexpr int32_t kPositionIds[6] = {kHubCard1, kHubCard2, kHubSettings1, kHubSettings2, kHubManual1, kHubManual2};

// Accepts null, so a lookup that found nothing can be passed straight in. It asks for tab_stop,
// which hub_set_focus does not: a click can focus a control that Tab and the arrow keys skip.
bool focusable(const HubControl* c) { return c && c->visible && c->enabled && c->tab_stop; }

// During a settings run: a close of the hub window ends the launcher's run
// on the same event (the launcher sees it too) and then the hub.
int close_watch(void* user, SDL_Event* e) {
  HubWindow* hub = static_cast<HubWindow*>(user);
  // Outside a settings run the close reaches hub_event through the loop, so the watch has nothing
  // to record.
  if (!hub->settings_open) return 1;
  if (e->type == SDL_QUIT ||
      (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE && e->window.windowID == hub->window_id))
    hub->closing_hub = true;
  // SDL ignores what an event watch returns. The event stays in the queue, where the launcher's
  // own loop finds it.
  return 1;
}

// The frame a window manager draws around the window: left, top, right,
// bottom. SDL knows it only once the window is shown; zero without one.
struct Frame {
  // Widths of the four borders, not coordinates; w() and h() are what the frame adds to a client
  // size.
  int left = 0, top = 0, right = 0, bottom = 0;
  int w() const { return left + right; }
  int h() const { return top + bottom; }
};

// A failed query gives a zero frame, which place_in_frame reads as "not known yet". Negative
// borders are raised to 0 so that they cannot enlarge the client.
Frame frame_of(SDL_Window* window) {
  Frame f;
  // SDL's order here is top, left, bottom, right, unlike the order of Frame's fields.
  if (SDL_GetWindowBordersSize(window, &f.top, &f.left, &f.bottom, &f.right) != 0) return Frame{};
  f.left = std::max(f.left, 0);
  f.top = std::max(f.top, 0);
  f.right = std::max(f.right, 0);
  f.bottom = std::max(f.bottom, 0);
  return f;
}

// The minimum size: the compact bounds with the frame at the DPI on the
// window's display, less the frame (SDL's sizes are the client's).
void apply_minimum_size(HubWindow* hub) {
  const HubRect work = work_area(hub->window);
  const Frame f = frame_of(hub->window);
  HubRect r;
  vask_hub_window_bounds(work.x, work.y, work.w, work.h, hub->home.dpi, f.w(), f.h(), true, &r);
  // Bounds 800 wide with borders of 8 and 8 give a client minimum of 784. The floor of 1 is there
  // because SDL refuses a minimum size of zero or less.
  SDL_SetWindowMinimumSize(hub->window, std::max(r.w - f.w(), 1), std::max(r.h - f.h(), 1));
}

// The window is made at the bounds without a frame. A window manager's
// frame, which SDL learns of only some events after the window is first
// shown, would run past the work area: once it is known (timer 2 looks),
// the bounds once more with it, the client inside the frame; once only, so
// a window the player moved stays. Without a window manager nothing changes.
void place_in_frame(HubWindow* hub) {
  if (hub->placed_in_frame || !hub->window || !(SDL_GetWindowFlags(hub->window) & SDL_WINDOW_SHOWN)) return;
  const Frame f = frame_of(hub->window);
  // Returns without setting placed_in_frame, so a later tick of timer 2 looks again.
  if (f.w() == 0 && f.h() == 0) return;
  hub->placed_in_frame = true;
  const HubRect work = work_area(hub->window);
  HubRect r;
  vask_hub_window_bounds(work.x, work.y, work.w, work.h, hub->home.dpi, f.w(), f.h(), false, &r);
  // Comes before the new size: SDL raises a requested size to the minimum it holds, and the one
  // from hub_create may have been worked out without the frame.
  apply_minimum_size(hub);
  SDL_SetWindowSize(hub->window, std::max(r.w - f.w(), 1), std::max(r.h - f.h(), 1));
  // SDL places the client area, so the borders are added: bounds at x 100 with a left border of 8
  // put the client at 108.
  SDL_SetWindowPosition(hub->window, r.x + f.left, r.y + f.top);
  hub_relayout(hub);
}

// Derives the drawing flags from the ids kept in HubWindow. Those ids are the state to change;
// flags written elsewhere are overwritten at the next call.
void sync_control_flags(HubWindow* hub) {
  for (HubControl& c : hub->home.controls.items) {
    c.focused = c.id == hub->focus;
    c.hovered = c.id == hub->hovered;
    // A button pressed by the mouse looks released while the pointer is off it, and pressed again
    // when the pointer returns, since mouse_pressed lasts until the button goes up.
    c.pressed = c.id == hub->mouse_pressed && c.id == hub->hovered;
    c.pressed = c.pressed || (c.id == hub->key_pressed && c.id == hub->focus);
  }
}

// Steps through kFocusOrder from the current control, wrapping at the ends, and stops at the first
// focusable one. When none is, the focus stays as it was.
void move_focus(HubWindow* hub, bool forward) {
  const int n = int(sizeof kFocusOrder / sizeof kFocusOrder[0]);
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (kFocusOrder[i] == hub->focus) at = i;
  for (int step = 1; step <= n; ++step) {
    // The added n keeps the index from going negative: with 10 entries, one step back from 0 gives
    // (-1 % 10 + 10) % 10 = 9. Without a current entry, forward starts at 0 and backward at 9.
    const int i = at < 0 ? (forward ? step - 1 : n - step) : ((at + (forward ? step : -step)) % n + n) % n;
    if (focusable(hub->home.controls.find(kFocusOrder[i]))) {
      hub_set_focus(hub, kFocusOrder[i]);
      return;
    }
  }
}

// Asks for a repaint only when the hovered control changes, so plain mouse movement costs no
// painting. With inside false the coordinates are ignored.
void update_hover(HubWindow* hub, int32_t x, int32_t y, bool inside) {
  const int32_t id = inside ? hub_controls_hit(hub->home.controls, x, y) : 0;
  if (id != hub->hovered) {
    hub->hovered = id;
    hub->dirty = true;
  }
}

// The manual viewer's keys: Left / Page Up and Right / Page Down turn the
// spreads (held down they repeat), Escape closes. true when the key was one.
bool viewer_key(HubWindow* hub, const SDL_KeyboardEvent& k) {
  if (manuals_game < 0) return false;
  switch (k.keysym.sym) {
    case SDLK_LEFT:
    case SDLK_PAGEUP: hub_command(hub, kHubPrev); return true;
    case SDLK_RIGHT:
    case SDLK_PAGEDOWN: hub_command(hub, kHubNext); return true;
    case SDLK_ESCAPE:
      // Repeats of a held Escape are consumed without a command, so one press gives one close.
      if (!k.repeat) hub_command(hub, kHubClose);
      return true;
    default: return false;
  }
}

void key_down(HubWindow* hub, const SDL_KeyboardEvent& k) {
  // Comes before the repeat test because page turning accepts repeats, and before the switch
  // because Left and Right would otherwise move the focus.
  if (viewer_key(hub, k)) return;
  // A held Enter therefore gives one command, and a held arrow moves the focus one control.
  if (k.repeat) return;
  switch (k.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: {
      // The shortcut on cards and Settings, the dialog key on every other
      // button: the focused button acts.
      const HubControl* c = hub->home.controls.find(hub->focus);
      if (c && c->visible && c->enabled) hub_command(hub, hub->focus);
      break;
    }
    case SDLK_TAB: move_focus(hub, (k.keysym.mod & KMOD_SHIFT) == 0); break;
    case SDLK_RIGHT:
    case SDLK_DOWN: move_focus(hub, true); break;
    case SDLK_LEFT:
    case SDLK_UP: move_focus(hub, false); break;
    case SDLK_SPACE:
      // Space only arms the control here; key_up gives the command. Moving the focus in between
      // disarms it, because hub_set_focus clears key_pressed.
      if (hub->focus) {
        hub->key_pressed = hub->focus;
        hub->dirty = true;
      }
      break;
    default: break;
  }
}

void key_up(HubWindow* hub, const SDL_KeyboardEvent& k) {
  if (k.keysym.sym != SDLK_SPACE || !hub->key_pressed) return;
  const int32_t id = hub->key_pressed;
  // Cleared before the command, which may run a whole settings run or destroy the window before it
  // returns.
  hub->key_pressed = 0;
  hub->dirty = true;
  const HubControl* c = hub->home.controls.find(id);
  // The control is checked again because it may have been hidden or disabled while Space was down.
  if (id == hub->focus && c && c->visible && c->enabled) hub_command(hub, id);
}

void mouse_down(HubWindow* hub, const SDL_MouseButtonEvent& b) {
  if (b.button != SDL_BUTTON_LEFT) return;
  const int32_t id = hub_controls_hit(hub->home.controls, b.x, b.y);
  hub->hovered = id;
  hub->mouse_pressed = id;
  // A click beside the controls hits 0 and leaves the keyboard focus where it was.
  if (id) hub_set_focus(hub, id);
  hub->dirty = true;
}

void mouse_up(HubWindow* hub, const SDL_MouseButtonEvent& b) {
  if (b.button != SDL_BUTTON_LEFT || !hub->mouse_pressed) return;
  const int32_t id = hub->mouse_pressed;
  // Disarmed before the command runs, for the same reason as key_pressed in key_up.
  hub->mouse_pressed = 0;
  hub->dirty = true;
  // The command needs the release on the control that was pressed; dragging off before letting go
  // cancels it.
  if (hub_controls_hit(hub->home.controls, b.x, b.y) == id) hub_command(hub, id);
}

// A move to another display: its DPI, the window kept inside its work area,
// and the layout again.
void display_changed(HubWindow* hub) {
  const int display = SDL_GetWindowDisplayIndex(hub->window);
  // SDL gives a negative index on failure; display 0 then stands in.
  hub->home.dpi = hub_display_dpi(display < 0 ? 0 : display);
  const HubRect work = work_area(hub->window);
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(hub->window, &x, &y);
  SDL_GetWindowSize(hub->window, &w, &h);
  // With an empty work area the window keeps its size and place, but the minimum size and the
  // layout still follow the new DPI.
  if (work.w > 0 && work.h > 0) {
    w = std::min(w, work.w);
    h = std::min(h, work.h);
    // The size is cut first, so that the position can fit. In a work area from 0 to 1920, a width
    // of 800 at x 1500 moves to 1120. The outer max lets the left and top edges win.
    x = std::max(work.x, std::min(x, work.right() - w));
    y = std::max(work.y, std::min(y, work.bottom() - h));
    SDL_SetWindowSize(hub->window, w, h);
    SDL_SetWindowPosition(hub->window, x, y);
  }
  apply_minimum_size(hub);
  hub_relayout(hub);
}

void window_event(HubWindow* hub, const SDL_WindowEvent& w) {
  // The launcher or SDL may have other windows; their events must not close or lay out the hub.
  if (w.windowID != hub->window_id) return;
  switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE: hub_destroy(hub); break;
    // SDL sends this for sizes set by the program as well as for those set by the player, so both
    // lead to a new layout.
    case SDL_WINDOWEVENT_SIZE_CHANGED: hub_relayout(hub); break;
    case SDL_WINDOWEVENT_EXPOSED: hub->dirty = true; break;
    // No motion event follows once the pointer has left, so the hover has to be cleared here.
    case SDL_WINDOWEVENT_LEAVE: update_hover(hub, 0, 0, false); break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: display_changed(hub); break;
    default: break;
  }
}

// Timer 2: the pad's focus navigation on the home view, the manual's pad,
// and always the placement in a frame once known and the card reveal.
void timer2(HubWindow* hub, uint64_t now) {
  // Pad state does not depend on window focus, so without this test a pad used in another program
  // would steer the hub.
  const bool foreground = (SDL_GetWindowFlags(hub->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
  const bool home_nav = !hub->settings_open && manuals_game < 0 && !hub->game_process && foreground;
  const bool manual_nav = !hub->settings_open && manuals_game >= 0 && foreground;
  const uint32_t buttons = home_nav || manual_nav ? vask_hub_controls_poll() : 0;
  if (home_nav) {
    for (int p = 0; p < 6; ++p)
      if (kPositionIds[p] == hub->focus) hub_navigation.position = p;
    const int32_t before = hub_navigation.position;
    const int32_t id = vask_hub_navigation_tick(&hub_navigation, buttons, now);
    const int32_t after = hub_navigation.position;
    // The focus follows only when the tick moved the position; otherwise a focus on another
    // control would be pulled back to a card. The range test guards the index into kPositionIds.
    if (after != before && after >= 0 && after < 6) hub_set_focus(hub, kPositionIds[after]);
    if (id) hub_command(hub, id);
  }
  if (manual_nav && manuals_game >= 0) {
    switch (vask_menu_controls_tick(&manuals_controls, buttons, 1, now)) {
      case 4: hub_command(hub, kHubPrev); break;      // left
      case 5: hub_command(hub, kHubNext); break;      // right
      case 6: hub_command(hub, kHubLanguage); break;  // accept
      case 1: hub_command(hub, kHubClose); break;     // back
      default: break;
    }
  }
  // A command given above may have destroyed the window.
  if (hub->destroyed) return;
  place_in_frame(hub);
  // Brings the flags up to date before the reveal tick, even on ticks that no paint follows.
  sync_control_flags(hub);
  if (hub_home_reveal_tick(&hub->home)) hub->dirty = true;
}

}  // namespace

HubWindow& hub_window(void) {
  static HubWindow hub;
  return hub;
}

bool hub_env_flag(const char* name) { return platform_env_flag(name) != 0; }

int32_t hub_display_dpi(int display) {
  float h = 0;
  // Written as !(h >= 1) so that a NaN is refused too. Accepted values are rounded: 143.6 gives
  // 144.
  if (SDL_GetDisplayDPI(display, nullptr, &h, nullptr) != 0 || !(h >= 1.0f) || h > 10000.0f) return 96;
  return int32_t(std::lround(h));
}

bool hub_create(HubWindow* hub) {
  // A click that activates the window also presses the button under it.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // There is no window yet to ask for its display, so display 0 is assumed; display_changed takes
  // the DPI again after a move.
  hub->home.dpi = hub_display_dpi(0);
  const HubRect work = work_area(nullptr);
  HubRect r;
  vask_hub_window_bounds(work.x, work.y, work.w, work.h, hub->home.dpi, 0, 0, false, &r);
  // Stays hidden at creation, so no empty window shows while fonts and pictures load. The frame
  // was passed as 0 because it is not known before the window is shown.
  hub->window = SDL_CreateWindow(kHubWindowTitle, r.x, r.y, r.w > 0 ? r.w : 1, r.h > 0 ? r.h : 1,
                                 SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (!hub->window) return false;
  hub->window_id = SDL_GetWindowID(hub->window);
  hub->renderer = SDL_CreateRenderer(hub->window, -1, SDL_RENDERER_ACCELERATED);
  if (!hub->renderer) hub->renderer = SDL_CreateRenderer(hub->window, -1, SDL_RENDERER_SOFTWARE);
  if (!hub->renderer) {
    SDL_DestroyWindow(hub->window);
    hub->window = nullptr;
    return false;
  }
  apply_minimum_size(hub);
  // Registered once window and renderer exist, so the failure returns above leave no watch behind.
  // hub_destroy removes it with the same function and pointer.
  SDL_AddEventWatch(close_watch, hub);

  // The fonts, the pictures and the controls.
  hub->home.dir = hub->files.exe_dir;
  // One switch serves both games, so it is on only when both can be patched.
  hub->home.english = vask_hub_english_offered(1) && vask_hub_english_offered(2);
  fonts(&hub->home);
  hub_home_load_pictures(&hub->home);
  if (hub_env_flag("VASK_HUB_ASSET_DEBUG"))
    for (int g = 0; g < 2; ++g)
      std::fprintf(stderr, "[hub-asset] box%d=%p cart%d=%p\n", g + 1,
                   hub->home.box_art[g].empty() ? nullptr : static_cast<const void*>(hub->home.box_art[g].px.data()),
                   g + 1,
                   hub->home.cart_art[g].empty() ? nullptr : static_cast<const void*>(hub->home.cart_art[g].px.data()));
  hub_home_controls(&hub->home);
  if (HubControl* c = hub->home.controls.find(kHubCard1)) c->caption = "Vaskorin";
  if (HubControl* c = hub->home.controls.find(kHubCard2)) c->caption = "Vaskorin 2 Special";
  if (HubControl* c = hub->home.controls.find(kHubLanguage)) c->caption = "Japanese / English";
  hub->status = kHubChooseGame;
  hub->status_visible = true;

  char utf8[8192];
  // A config path that is not valid UTF-8 or does not fit leaves the pads unstarted; the hub still
  // opens.
  if (ld_wide_to_utf8(hub->config_path, utf8, sizeof utf8)) vask_hub_controls_start(utf8);

  hub_relayout(hub);
  hub_refresh(hub, true);
  hub->timer2_due = SDL_GetTicks64() + 16;
  // Has to follow hub_home_controls: hub_set_focus ignores an id whose control does not exist or
  // is not visible and enabled.
  hub_set_focus(hub, kHubCard1);
  return true;
}

void hub_destroy(HubWindow* hub) {
  if (hub->destroyed) return;
  // Set before anything is released, so a second call returns at once, and hub_relayout and
  // hub_present do nothing from here on.
  hub->destroyed = true;
  SDL_DelEventWatch(close_watch, hub);
  manuals_release();
  // Texture, renderer, window: destroying a renderer also frees its textures, so the reverse order
  // would leave a dangling pointer to destroy.
  if (hub->texture) SDL_DestroyTexture(hub->texture);
  if (hub->renderer) SDL_DestroyRenderer(hub->renderer);
  if (hub->window) SDL_DestroyWindow(hub->window);
  hub->texture = nullptr;
  hub->renderer = nullptr;
  hub->window = nullptr;
  hub->window_id = 0;
  // hub_run tests timer1 after timer 2 has run, so clearing it keeps the game watch from running
  // on a destroyed hub.
  hub->timer1 = false;
}

void hub_client_size(HubWindow* hub, int32_t* w, int32_t* h) {
  int cw = 0, ch = 0;
  // The output size is in pixels and may differ from the window size on scaled displays; the
  // window size is the fallback. With neither renderer nor window the result is 0 by 0.
  if (hub->renderer && SDL_GetRendererOutputSize(hub->renderer, &cw, &ch) != 0) cw = ch = 0;
  if ((cw <= 0 || ch <= 0) && hub->window) SDL_GetWindowSize(hub->window, &cw, &ch);
  *w = cw;
  *h = ch;
}

void hub_relayout(HubWindow* hub) {
  if (hub->destroyed) return;
  int32_t w = 0, h = 0;
  hub_client_size(hub, &w, &h);
  // Set before layout, which receives the view to arrange through hub->home.
  hub->home.manual_open = manuals_game >= 0;
  layout(&hub->home, w, h);
  hub->dirty = true;
}

void hub_show_home_controls(HubWindow* hub, bool show) {
  for (int32_t id : {kHubCard1, kHubCard2, kHubSettings1, kHubSettings2, kHubManual1, kHubManual2})
    if (HubControl* c = hub->home.controls.find(id)) c->visible = show;
  hub->status_visible = show;
  // Hiding the focused control drops the focus to none. Showing the controls again does not bring
  // it back; the caller sets it.
  if (!focusable(hub->home.controls.find(hub->focus)) && !show) hub_set_focus(hub, 0);
  hub->dirty = true;
}

void hub_show_viewer_controls(HubWindow* hub, bool show) {
  // Tab reaches the viewer's buttons while they are shown.
  for (int32_t id : {kHubPrev, kHubNext, kHubLanguage, kHubClose})
    if (HubControl* c = hub->home.controls.find(id)) c->visible = c->tab_stop = show;
  const HubControl* f = hub->home.controls.find(hub->focus);
  if (f && !f->visible) hub_set_focus(hub, 0);
  hub->dirty = true;
}

void hub_set_focus(HubWindow* hub, int32_t id) {
  const HubControl* c = id ? hub->home.controls.find(id) : nullptr;
  // A request for a hidden, disabled or unknown control is ignored and the old focus stays. Id 0
  // passes and clears the focus.
  if (id && (!c || !c->visible || !c->enabled)) return;
  if (hub->focus != id) {
    hub->focus = id;
    // Disarms a held Space, so its release does not act on a control the focus has left. Setting
    // the same id again keeps it armed.
    hub->key_pressed = 0;
    hub->dirty = true;
  }
}

void hub_command(HubWindow* hub, int32_t id) {
  // A disabled button does nothing, whichever hand pressed it.
  if (const HubControl* c = hub->home.controls.find(id); c && !c->enabled) return;
  // Keyboard, mouse and pad all end here. Subtracting the first id of a pair gives the game index
  // 0 or 1, so the two ids of a pair must stay consecutive.
  switch (id) {
    case kHubCard1:
    case kHubCard2: launch(hub, id - kHubCard1); break;
    case kHubSettings1:
    case kHubSettings2: {
      const int game = id - kHubSettings1;
      // Result 0 means the player chose to play, so the game starts straight from the settings
      // screens; other results return to the hub.
      if (configure_game(hub, game) == 0) {
        hub->options.setup = 0;
        launch(hub, game);
      }
      break;
    }
    case kHubManual1:
    case kHubManual2: manuals_open(hub, id - kHubManual1); break;
    case kHubPrev: manuals_set_page(hub, manual_prev_page(hub->home.dir)); break;
    case kHubNext: manuals_set_page(hub, manual_next_page()); break;
    case kHubLanguage:
      if (manuals_game >= 0) {
        manuals_show_translation = !manuals_show_translation;
        hub->dirty = true;
      }
      break;
    case kHubClose:
      if (manuals_game >= 0) manuals_close(hub);
      break;
    default: break;
  }
}

void hub_refresh(HubWindow* hub, bool repaint) {
  char status[256];
  // Copied at each refresh because options.rom can be cleared after a settings run; discovery then
  // no longer sees the old path.
  hub->files.command_rom = hub->options.rom;
  find_files(&hub->files, status, sizeof status);
  hub->status = status;
  if (repaint) hub->dirty = true;
}

// The order is the stacking: view, status line, controls, then the message box over them. It works
// on the canvas alone, without the renderer.
void hub_paint(HubWindow* hub, HubCanvas* c) {
  int32_t w = 0, h = 0;
  hub_client_size(hub, &w, &h);
  if (c->w != w || c->h != h) c->resize(w, h);
  sync_control_flags(hub);
  if (manuals_game >= 0)
    paint_manuals(hub, c);
  else
    paint_home(&hub->home, c);
  if (hub->status_visible) paint_status(&hub->home, c, hub->status, hub->status_name, hub->status_head);
  HubHome* home = &hub->home;
  hub_controls_paint(&home->controls, c,
                     [home](const HubControl& ctl, HubCanvas* item) { return draw_item_direct(home, ctl, item) == 1; });
  if (!hub->box_text.empty()) hub_box_paint(home, c, hub->box_text, hub->box_ok_pressed);
}

void hub_present(HubWindow* hub) {
  // During a settings run the launcher draws with this renderer. dirty is left set, so the hub
  // repaints once the run is over.
  if (hub->destroyed || hub->settings_open || !hub->renderer) return;
  if (!hub->dirty) return;
  // Cleared before painting, so a repaint asked for while painting is kept for the next round.
  hub->dirty = false;
  hub_paint(hub, &hub->canvas);
  if (hub->canvas.w < 1 || hub->canvas.h < 1) return;
  if (!hub_canvas_upload(&hub->canvas, hub->renderer, &hub->texture)) return;
  SDL_RenderClear(hub->renderer);
  SDL_RenderCopy(hub->renderer, hub->texture, nullptr, nullptr);
  SDL_RenderPresent(hub->renderer);
}

void hub_event(HubWindow* hub, const SDL_Event& e) {
  if (hub->destroyed) return;
  // self_test_event is 0 while no type is registered; the second test keeps an event of type 0
  // from starting the self test.
  if (e.type == hub->self_test_event && e.type != 0) {
    hub_self_test(hub);
    return;
  }
  switch (e.type) {
    case SDL_QUIT: hub_quit(hub); break;
    case SDL_WINDOWEVENT: window_event(hub, e.window); break;
    case SDL_KEYDOWN: key_down(hub, e.key); break;
    case SDL_KEYUP: key_up(hub, e.key); break;
    case SDL_MOUSEBUTTONDOWN: mouse_down(hub, e.button); break;
    case SDL_MOUSEBUTTONUP: mouse_up(hub, e.button); break;
    case SDL_MOUSEMOTION: update_hover(hub, e.motion.x, e.motion.y, true); break;
    default: vask_hub_controls_event(&e); break;
  }
}

void hub_run(HubWindow* hub) {
  while (!hub->destroyed) {
    hub_present(hub);
    uint64_t now = SDL_GetTicks64();
    uint64_t due = hub->timer2_due;
    // Sleeps until the nearer deadline: at 1000, with timer 2 due at 1010 and timer 1 at 1004, the
    // wait is at most 4 ms. A deadline already past gives 0, which just polls.
    if (hub->timer1 && hub->timer1_due < due) due = hub->timer1_due;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, due > now ? int(due - now) : 0)) hub_event(hub, e);
    if (hub->destroyed) break;
    // Read again because the event may have taken long; a settings run happens inside hub_event.
    now = SDL_GetTicks64();
    if (now >= hub->timer2_due) {
      // Counted from now, not from the missed deadline, so a long pause is followed by one tick
      // and not by a burst of overdue ones.
      hub->timer2_due = now + 16;
      timer2(hub, now);
    }
    if (hub->timer1 && now >= hub->timer1_due) {
      hub->timer1_due = now + 250;
      hub_watch_game(hub);
    }
  }
}
