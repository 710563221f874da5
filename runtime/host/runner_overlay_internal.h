// What only the runner's overlays and their tests need.
#pragma once

#include <SDL.h>

#include <cstdint>

enum : int {
  LOCAL_STATES_OVERLAY_W = 640,  // the save-slot module's picture
  LOCAL_STATES_OVERLAY_H = 448,
  LOCAL_STATES_WAIT_MS = 16,  // an empty pass of the modal
  LOCAL_STATES_REPEAT_FIRST_MS = 350,
  LOCAL_STATES_REPEAT_MS = 90,
};

// The hold panel's rectangle in a reference area of width x height; 0 when
// the area is too small for it (width or height 16 or less).
int load_hold_panel_rect(int width, int height, SDL_Rect* out);
// The save-slot picture's rectangle in a renderer output of out_w x out_h
// pixels: the largest whole multiple of its size that fits, centred (at the
// bottom when bottom is set: the rewind view's panel); in an output smaller
// than the picture, fitted keeping its shape, with *filtered set (the
// picture is then drawn with linear filtering), else *filtered cleared.
SDL_Rect local_states_overlay_output_rect(int out_w, int out_h, int overlay_w, int overlay_h, int bottom,
                                          int* filtered);
// The window's size while the modal shows (window units): with the
// renderer's output out_w x out_h pixels for a window of window_w x
// window_h, the least size of the window's shape whose output holds the
// picture (pic_w x pic_h) at its own size, so that no column of its font is
// dropped. 1 with *w, *h; 0 when the output holds it already, a size is not
// positive, or the grown window would not fit room_w x room_h (the display's
// usable area less the window's frame; a side of 0 or less: no limit).
int local_states_grown_window(int window_w, int window_h, int out_w, int out_h, int pic_w, int pic_h, int room_w,
                              int room_h, int* w, int* h);
// The modal's 32-bit millisecond clock for the pad repeat (null: SDL_GetTicks).
void local_states_modal_set_clock(uint32_t (*ticks)(void));
