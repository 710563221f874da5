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
// The modal's 32-bit millisecond clock for the pad repeat (null: SDL_GetTicks).
void local_states_modal_set_clock(uint32_t (*ticks)(void));
