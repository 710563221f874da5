// The runner's overlays between frames: the hold-to-load state with its event
// filter and its panel on the window, and the modal loop of the save-slot
// menu and the rewind view (whose state and picture belong to the save-slot
// and rewind module). The hold record and the panel's pixels are
// load_hold.h. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/host/load_hold.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;
typedef union SDL_Event SDL_Event;

// The one hold; whether the game window has the input focus (start-up takes
// it from the window, load_hold_event keeps it); the SDL key code of the F
// key of a keyboard hold, 0 when none.
extern GenesisLoadHold s_load_hold;
extern int32_t s_load_hold_focused;
extern int32_t s_load_key;

// Every SDL event the frame loop or a modal reads, before its own rules: the
// releases, controller events and window events that end a hold, the focus
// flag, then the controllers module (gamepad_handle_event); a controller's
// load request made while the window is in the background is dropped.
void load_hold_event(const SDL_Event* event, SDL_Window* window);
// Just before a present: the panel of a visible hold at the bottom of the
// renderer's logical area (its output when it has none). The panel's
// texture is made on first use; on failure nothing is drawn this time.
void draw_load_hold(SDL_Renderer* renderer);
// Drops the panel's texture (render targets reset, shutdown); made again when
// next needed.
void genesis_load_hold_destroy_texture(void);
// Runs the slot menu or the rewind view the save-slot module has open until
// it closes, over the last frame (texture: the frame texture), then waits
// until the keys and buttons that could have closed it are up. A window too
// small for the picture at its own size is grown meanwhile and put back. A quit event
// clears *running. Playback is off meanwhile and afterwards as turbo and the
// command server want it.
void local_states_modal(SDL_Renderer* renderer, SDL_Texture* texture, int* running, int turbo);
