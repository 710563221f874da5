// The window system's own view of a window.
#pragma once

struct SDL_Window;

// The size in pixels the window system gives the window's drawable, which
// differs from SDL's when SDL took a fullscreen request the desktop did not
// grant (an X server without a window manager keeps the window as it was,
// while SDL reports the whole display). 1 with the size; 0 when the window
// system cannot be asked (the caller then has only SDL's size).
int platform_window_pixel_size(SDL_Window* window, int* width, int* height);
