// The runner's overlays: the hold-to-load event filter and panel, and the
// save-state modal.
//
// Sections: hold state and the event filter; the panel on the window; the
// modal's geometry and the window grown for it; the modal's passes (events,
// pad edges and repeat, the picture); the modal and its release wait.
#include "runtime/host/runner_overlay.h"

#include <SDL.h>

#include "runtime/host/gamepad.h"
#include "runtime/host/input_map.h"
#include "runtime/host/runner_notice.h"
#include "runtime/host/runner_overlay_internal.h"
#include "runtime/host/runner_present.h"
#include "runtime/sound/audio.h"
#include "runtime/state/cmd_server.h"
#include "runtime/state/local_states.h"

// ---- Hold state and the event filter -------------------------------------------

GenesisLoadHold s_load_hold;
int32_t s_load_hold_focused;
int32_t s_load_key;

namespace {

SDL_Texture* s_load_hold_texture;
uint32_t s_panel_pixels[LOAD_HOLD_PANEL_W * LOAD_HOLD_PANEL_H];

void end_hold(void) {
  genesis_load_hold_cancel(&s_load_hold);
  s_load_key = 0;
}

}  // namespace

void load_hold_event(const SDL_Event* event, SDL_Window* window) {
  if (event) {
    const GenesisLoadHold& hold = s_load_hold;
    if (event->type == SDL_KEYUP) {
      if (hold.source == LOAD_HOLD_KEYBOARD && event->key.keysym.sym == s_load_key)
        end_hold();
      else if (hold.source == LOAD_HOLD_CONTROLLER && gamepad_cancels_quickload(event))
        end_hold();
    } else if (hold.source == LOAD_HOLD_CONTROLLER && gamepad_cancels_quickload(event)) {
      end_hold();
    }
    if (event->type == SDL_WINDOWEVENT && window && event->window.windowID == SDL_GetWindowID(window)) {
      switch (event->window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: s_load_hold_focused = 1; break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          s_load_hold_focused = 0;
          end_hold();
          break;
        default: break;
      }
    }
  }
  gamepad_handle_event(event);
  // A controller's load request made in the background never starts a hold.
  if (!s_load_hold_focused) gamepad_consume_quickload();
}

// ---- The panel on the window -----------------------------------------------------

int load_hold_panel_rect(int width, int height, SDL_Rect* out) {
  int w = width - 16;
  if (w > int(LOAD_HOLD_PANEL_W)) w = LOAD_HOLD_PANEL_W;
  if (w < 1 || height <= 16) return 0;
  if (out) *out = SDL_Rect{(width - w) / 2, height - w / 6 - 8, w, w / 6};
  return 1;
}

void draw_load_hold(SDL_Renderer* renderer) {
  if (!renderer || !genesis_load_hold_visible(&s_load_hold)) return;
  if (!s_load_hold_texture) {
    s_load_hold_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                            LOAD_HOLD_PANEL_W, LOAD_HOLD_PANEL_H);
    if (!s_load_hold_texture) return;  // tried again at the next present
    SDL_SetTextureBlendMode(s_load_hold_texture, SDL_BLENDMODE_BLEND);
  }
  genesis_load_hold_draw(&s_load_hold, SDL_GetTicks64(), s_panel_pixels);
  SDL_UpdateTexture(s_load_hold_texture, nullptr, s_panel_pixels, LOAD_HOLD_PANEL_W * 4);
  // Laid out with the notices, so that it grows with the picture.
  const RunnerPanelArea area = runner_panel_area(renderer, runner_picture_scale());
  SDL_Rect at;
  if (!load_hold_panel_rect(area.w, area.h, &at)) return;
  const SDL_Rect dest = runner_panel_place(area, at);
  SDL_RenderCopy(renderer, s_load_hold_texture, nullptr, &dest);
}

void genesis_load_hold_destroy_texture(void) {
  if (s_load_hold_texture) SDL_DestroyTexture(s_load_hold_texture);
  s_load_hold_texture = nullptr;
}

// ---- The modal's geometry and the window grown for it ------------------------------

SDL_Rect local_states_overlay_output_rect(int out_w, int out_h, int overlay_w, int overlay_h, int bottom,
                                          int* filtered) {
  const int k = overlay_w > 0 && overlay_h > 0 ? SDL_min(out_w / overlay_w, out_h / overlay_h) : 0;
  int64_t w = 0, h = 0;
  if (k >= 1) {
    w = int64_t(overlay_w) * k;
    h = int64_t(overlay_h) * k;
  } else if (overlay_w > 0 && overlay_h > 0 && out_w > 0 && out_h > 0) {
    // Below its own size no whole scale keeps every column of the font:
    // shrunk and filtered, a stroke blends into its neighbours instead of
    // dropping out.
    h = out_h;
    w = int64_t(overlay_w) * out_h / overlay_h;
    if (w > out_w) {
      w = out_w;
      h = int64_t(overlay_h) * out_w / overlay_w;
    }
  }
  if (filtered) *filtered = k < 1;
  const int x = int((out_w - w) / 2), y = int(bottom ? out_h - h : (out_h - h) / 2);
  return SDL_Rect{x, y, int(w), int(h)};
}

int local_states_grown_window(int window_w, int window_h, int out_w, int out_h, int pic_w, int pic_h, int room_w,
                              int room_h, int* w, int* h) {
  if (window_w <= 0 || window_h <= 0 || out_w <= 0 || out_h <= 0 || pic_w <= 0 || pic_h <= 0) return 0;
  if (out_w >= pic_w && out_h >= pic_h) return 0;
  // The side that needs the larger factor sets it; rounded up, so that the
  // output reaches the picture's size on both sides.
  int64_t num = pic_w, den = out_w;
  if (int64_t(pic_h) * out_w > int64_t(pic_w) * out_h) {
    num = pic_h;
    den = out_h;
  }
  const int64_t gw = (int64_t(window_w) * num + den - 1) / den, gh = (int64_t(window_h) * num + den - 1) / den;
  if ((room_w > 0 && gw > room_w) || (room_h > 0 && gh > room_h) || gw > 65535 || gh > 65535) return 0;
  if (w) *w = int(gw);
  if (h) *h = int(gh);
  return 1;
}

namespace {

// The window as the modal found it, when it grew it.
struct WindowBefore {
  int grown;
  int x, y, w, h;
};

// A window whose output is smaller than the picture (Window scale 1: 320 x
// 240 for 640 x 448) grows while the modal shows, as the in-game launcher's
// does, so that the picture goes on at its own size: shrunk, its font would
// lose columns ("S" reading as "5", "B" as "8"). Not in fullscreen or
// maximised, and only when it fits the display, where it is kept.
WindowBefore grow_window(SDL_Renderer* renderer, SDL_Window* window) {
  WindowBefore before = {};
  if (!renderer || !window) return before;
  if (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return before;
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  if (SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0) return before;
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_Rect area = {};
  const int bounded = SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &area) == 0 && area.w > 0 && area.h > 0;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  int w = 0, h = 0;
  if (!local_states_grown_window(ww, wh, ow, oh, LOCAL_STATES_OVERLAY_W, LOCAL_STATES_OVERLAY_H,
                                 bounded ? area.w - left - right : 0, bounded ? area.h - top - bottom : 0, &w, &h))
    return before;
  before.grown = 1;
  before.w = ww;
  before.h = wh;
  SDL_GetWindowPosition(window, &before.x, &before.y);
  SDL_SetWindowSize(window, w, h);
  if (bounded) {
    const int x = SDL_max(SDL_min(before.x, area.x + area.w - right - w), area.x + left);
    const int y = SDL_max(SDL_min(before.y, area.y + area.h - bottom - h), area.y + top);
    if (x != before.x || y != before.y) SDL_SetWindowPosition(window, x, y);
  }
  return before;
}

void put_window_back(SDL_Window* window, const WindowBefore& before) {
  if (!window || !before.grown) return;
  SDL_SetWindowSize(window, before.w, before.h);
  SDL_SetWindowPosition(window, before.x, before.y);
}

// ---- The modal's passes ---------------------------------------------------------------

enum : int { MODE_REWIND = 1, MODE_MENU = 2 };

uint32_t (*s_modal_ticks)(void) = SDL_GetTicks;

struct Modal {
  SDL_Renderer* renderer;
  SDL_Texture* frame;
  SDL_Texture* overlay;
  SDL_Window* window;
  int* running;
  uint32_t previous_mask;
  uint32_t previous_held;
  uint32_t repeat_at;
};

void accept(int mode) {
  // The rewind view changed the machine: what was queued belongs to the past.
  const double back = genesis_local_states_rewind_seconds_back();
  if (genesis_local_states_accept() && mode == MODE_REWIND) {
    audio_discard_playback();
    runner_notice_showf(0, "Rewound %.1f seconds", back);
  }
}

// One event's rule; the filter has seen it.
void modal_event(Modal* m, const SDL_Event& e) {
  if (e.type == SDL_QUIT) {
    *m->running = 0;
    return;
  }
  if (e.type != SDL_KEYDOWN) return;
  const int mode = genesis_local_states_is_open();
  const SDL_Keycode key = e.key.keysym.sym;
  const int repeat = e.key.repeat != 0;
  if (!repeat && (key == SDLK_ESCAPE || key == SDLK_F7 || key == SDLK_F8)) genesis_local_states_cancel();
  if (key == SDLK_LEFT) genesis_local_states_move(-1);
  if (key == SDLK_RIGHT) genesis_local_states_move(+1);
  if (mode == MODE_MENU && key == SDLK_UP) genesis_local_states_move(-3);
  if (mode == MODE_MENU && key == SDLK_DOWN) genesis_local_states_move(+3);
  if (!repeat && (key == SDLK_RETURN || key == SDLK_SPACE)) accept(mode);
  if (!repeat && mode == MODE_MENU && key == SDLK_s) genesis_local_states_save();
}

// Step 1 of a pass: waits up to 16 ms for an event, then takes every pending
// one. Each goes through the hold filter first.
void modal_events(Modal* m) {
  SDL_Event e;
  if (!SDL_WaitEventTimeout(&e, LOCAL_STATES_WAIT_MS)) return;
  do {
    load_hold_event(&e, m->window);
    modal_event(m, e);
    if (!*m->running) return;
  } while (SDL_PollEvent(&e));
}

// The first of the newly pressed buttons that means something in this mode.
void pad_edges(uint32_t pressed) {
  const int mode = genesis_local_states_is_open();
  if (pressed & GAMEPAD_OVERLAY_B) {
    genesis_local_states_cancel();
  } else if (pressed & GAMEPAD_OVERLAY_A) {
    accept(mode);
  } else if (mode == MODE_MENU) {
    if (pressed & GAMEPAD_OVERLAY_X)
      genesis_local_states_save();
    else if (pressed & GAMEPAD_OVERLAY_LEFT)
      genesis_local_states_move(-1);
    else if (pressed & GAMEPAD_OVERLAY_RIGHT)
      genesis_local_states_move(+1);
    else if (pressed & GAMEPAD_OVERLAY_UP)
      genesis_local_states_move(-3);
    else if (pressed & GAMEPAD_OVERLAY_DOWN)
      genesis_local_states_move(+3);
  } else if (mode == MODE_REWIND) {
    if (pressed & GAMEPAD_OVERLAY_LEFT)
      genesis_local_states_move(-1);
    else if (pressed & GAMEPAD_OVERLAY_RIGHT)
      genesis_local_states_move(+1);
  }
}

// A held direction moves again 350 ms after it was pressed, then every 90 ms.
void pad_repeat(Modal* m, uint32_t held) {
  const uint32_t now = s_modal_ticks();
  if (held != m->previous_held) {
    m->repeat_at = now + LOCAL_STATES_REPEAT_FIRST_MS;
    return;
  }
  // The 32-bit clock wraps after 49 days: compared by signed difference.
  if (!held || int32_t(now - m->repeat_at) < 0) return;
  const int mode = genesis_local_states_is_open();
  if (held & GAMEPAD_OVERLAY_LEFT)
    genesis_local_states_move(-1);
  else if (held & GAMEPAD_OVERLAY_RIGHT)
    genesis_local_states_move(+1);
  else if (mode == MODE_MENU && (held & GAMEPAD_OVERLAY_UP))
    genesis_local_states_move(-3);
  else if (mode == MODE_MENU && (held & GAMEPAD_OVERLAY_DOWN))
    genesis_local_states_move(+3);
  m->repeat_at = now + LOCAL_STATES_REPEAT_MS;
}

// The last native frame over the whole target and the module's picture in its
// rectangle of the output. 0 when the module has no picture (the modal closes).
int modal_picture(Modal* m) {
  const int bottom = genesis_local_states_is_open() == MODE_REWIND;
  const uint32_t* pixels = nullptr;
  int w = 0, h = 0;
  if (!genesis_local_states_overlay(&pixels, &w, &h) || !pixels) return 0;
  const SDL_Rect part = {0, 0, w < LOCAL_STATES_OVERLAY_W ? w : LOCAL_STATES_OVERLAY_W,
                         h < LOCAL_STATES_OVERLAY_H ? h : LOCAL_STATES_OVERLAY_H};
  SDL_UpdateTexture(m->overlay, &part, pixels, w * 4);
  SDL_Renderer* r = m->renderer;
  const SDL_Rect native = {0, 0, s_screen_width, s_screen_height};
  SDL_RenderClear(r);
  if (m->frame) SDL_RenderCopy(r, m->frame, &native, nullptr);
  // The picture goes on in output pixels: squeezed into the logical area it
  // would lose columns of the font. The logical size is put back as it was.
  int lw = 0, lh = 0;
  SDL_RenderGetLogicalSize(r, &lw, &lh);
  const SDL_bool integer = SDL_RenderGetIntegerScale(r);
  if (lw > 0 && lh > 0) SDL_RenderSetLogicalSize(r, 0, 0);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(r, &ow, &oh);
  int filtered = 0;
  const SDL_Rect dest = local_states_overlay_output_rect(ow, oh, part.w, part.h, bottom, &filtered);
  SDL_SetTextureScaleMode(m->overlay, filtered ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_RenderCopy(r, m->overlay, &part, &dest);
  if (lw > 0 && lh > 0) {
    SDL_RenderSetIntegerScale(r, integer);
    SDL_RenderSetLogicalSize(r, lw, lh);
  }
  // A save made in the slot menu says so, below its grid, clear of the title;
  // the rewind view's panel is at the bottom, so there the notice stays on top.
  if (bottom)
    runner_notice_draw(r, runner_picture_scale());
  else
    runner_notice_draw_at_bottom(r, runner_picture_scale());
  SDL_RenderPresent(r);
  return 1;
}

// ---- The modal and its release wait -----------------------------------------------

// The keys and buttons that act in the modal and in the game alike: Return,
// Space, S, F7, F8; Back, the right-stick click, the right shoulder, A, B.
int closing_input_held(void) {
  static const SDL_Scancode kKeys[] = {SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE, SDL_SCANCODE_S, SDL_SCANCODE_F7,
                                       SDL_SCANCODE_F8};
  int count = 0;
  const uint8_t* keys = input_keyboard_state(&count);
  for (const SDL_Scancode k : kKeys)
    if (keys && int(k) < count && keys[k]) return 1;
  const uint32_t buttons = GAMEPAD_OVERLAY_BACK | GAMEPAD_OVERLAY_RIGHT_STICK | GAMEPAD_OVERLAY_RIGHT_SHOULDER |
                           GAMEPAD_OVERLAY_A | GAMEPAD_OVERLAY_B;
  return (gamepad_overlay_mask() & buttons) != 0;
}

// Until the key or button that closed the modal is up, so that it does not
// act again in the game; a quit ends the wait.
void release_wait(Modal* m) {
  while (*m->running && closing_input_held()) {
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, LOCAL_STATES_WAIT_MS)) continue;
    load_hold_event(&e, m->window);
    if (e.type == SDL_QUIT) *m->running = 0;
  }
}

}  // namespace

void local_states_modal_set_clock(uint32_t (*ticks)(void)) { s_modal_ticks = ticks ? ticks : SDL_GetTicks; }

void local_states_modal(SDL_Renderer* renderer, SDL_Texture* texture, int* running, int turbo) {
  if (!running) return;
  end_hold();
  Modal m = {};
  m.renderer = renderer;
  m.frame = texture;
  m.running = running;
  m.overlay = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           LOCAL_STATES_OVERLAY_W, LOCAL_STATES_OVERLAY_H)
                       : nullptr;
  if (!m.overlay) {
    genesis_local_states_cancel();
    return;
  }
  SDL_SetTextureBlendMode(m.overlay, SDL_BLENDMODE_BLEND);
  m.window = SDL_RenderGetWindow(renderer);
  const WindowBefore before = grow_window(renderer, m.window);
  audio_set_playback_enabled(0);
  m.previous_mask = gamepad_overlay_mask();
  while (*running && genesis_local_states_is_open()) {
    modal_events(&m);
    if (!*running || !genesis_local_states_is_open()) break;
    const uint32_t mask = gamepad_overlay_mask();
    pad_edges(mask & ~m.previous_mask);
    const uint32_t held =
        mask & (GAMEPAD_OVERLAY_UP | GAMEPAD_OVERLAY_DOWN | GAMEPAD_OVERLAY_LEFT | GAMEPAD_OVERLAY_RIGHT);
    pad_repeat(&m, held);
    if (!modal_picture(&m)) break;
    m.previous_mask = mask;
    m.previous_held = held;
  }
  SDL_DestroyTexture(m.overlay);
  put_window_back(m.window, before);
  // Requests made while the modal ran are not for the game.
  gamepad_consume_quicksave();
  gamepad_consume_quickload();
  if (*running) release_wait(&m);
  audio_set_playback_enabled(!turbo && !cmd_server_is_paused());
}
