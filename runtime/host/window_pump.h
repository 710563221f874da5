// The frame loop's event source. On a Windows window a second fiber pumps
// the events so that frames keep coming during the system's modal move and
// resize loops; this platform's windows have no such loops, so no pump fiber
// is installed and polling is SDL's own. Main thread only.
#pragma once

typedef union SDL_Event SDL_Event;

// The loop's replacement for SDL_PollEvent (here SDL_PollEvent itself): 1
// when *event was filled.
int window_poll_event(SDL_Event* event);
