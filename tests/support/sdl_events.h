// SDL events made by hand, for the tests that hand them to an event handler
// or push them into SDL's queue. Fields not named stay zero.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace sdl_events {

// An event of type with nothing else set (SDL_QUIT, SDL_MOUSEMOTION at 0,0).
inline SDL_Event plain(uint32_t type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

// A key event: SDL_KEYDOWN unless type says otherwise; repeat 1 for a key held.
inline SDL_Event key(SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN, uint8_t repeat = 0,
                     uint32_t type = SDL_KEYDOWN) {
  SDL_Event e = plain(type);
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scancode;
  e.key.repeat = repeat;
  return e;
}

// A mouse button event (SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP) at x, y.
inline SDL_Event button(uint32_t type, uint8_t button, int32_t x = 0, int32_t y = 0) {
  SDL_Event e = plain(type);
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// A wheel turn of y steps (positive: away from the user unless flipped).
inline SDL_Event wheel(int32_t y, uint32_t direction = SDL_MOUSEWHEEL_NORMAL) {
  SDL_Event e = plain(SDL_MOUSEWHEEL);
  e.wheel.y = y;
  e.wheel.direction = direction;
  return e;
}

// A window event (SDL_WINDOWEVENT_CLOSE, ...) for the window with id.
inline SDL_Event window(uint32_t id, uint8_t event) {
  SDL_Event e = plain(SDL_WINDOWEVENT);
  e.window.windowID = id;
  e.window.event = event;
  return e;
}

}  // namespace sdl_events
