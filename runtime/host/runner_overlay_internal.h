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
// The modal's reference size: the renderer's logical size, else one made
// from the picture (s_screen_width, s_screen_height, the integer canvas, the
// interlace display mode and the descriptor's aspect). renderer may be null.
void local_states_reference_size(SDL_Renderer* renderer, int* width, int* height);
// The overlay's rectangle in that area: its full height, its width scaled to
// match (at most the area's), centred, at the top.
SDL_Rect local_states_overlay_rect(int ref_width, int ref_height, int overlay_width, int overlay_height);
// The modal's 32-bit millisecond clock for the pad repeat (null: SDL_GetTicks).
void local_states_modal_set_clock(uint32_t (*ticks)(void));
