// The frame loop's event source: without a pump fiber, SDL's poll.
#include "runtime/host/window_pump.h"

#include <SDL.h>

int window_poll_event(SDL_Event* event) { return SDL_PollEvent(event); }
